// ombry: Ombry's command-line tool for programs in its panes.
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>

#include "cli/ProcessEnvironment.h"
#include "cli/commands/ToolCommands.h"

// Gathers the environment, folder and standard streams into the context the commands share and
// returns the chosen command's status. SIGPIPE is ignored so that writing to a closed socket or
// pipe fails with an error instead of ending the process.
int main(int argc, char** argv) {
    ::signal(SIGPIPE, SIG_IGN);
    // Stays in use when getcwd fails.
    std::string directory = "/";
    if (char* current = ::getcwd(nullptr, 0)) {
        directory = current;
        ::free(current);
    }
    OmbryCLI::ToolContext context{OmbryCLI::processEnvironment(), directory, std::cin, std::cout,
                                  std::cerr};
    const int status = OmbryCLI::ToolCommands::run({argv + 1, argv + argc}, context);
    std::cout.flush();
    return status;
}
