// ombry: Ombry's command-line tool for programs in its panes.
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "cli/EditCommand.h"

extern char** environ;

int main(int argc, char** argv) {
    ::signal(SIGPIPE, SIG_IGN);
    std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments.empty() || arguments.front() != "edit") {
        std::cerr << "usage: ombry edit [-w|--wait] [+line] file[:line[:column]]...\n";
        return OmbryCLI::EditCommand::usage;
    }
    std::map<std::string, std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const auto equals = text.find('=');
        if (equals != std::string::npos)
            environment.emplace(text.substr(0, equals), text.substr(equals + 1));
    }
    std::string directory = "/";
    if (char* current = ::getcwd(nullptr, 0)) {
        directory = current;
        ::free(current);
    }
    arguments.erase(arguments.begin());
    return OmbryCLI::EditCommand::run(arguments, environment, directory, std::cerr);
}
