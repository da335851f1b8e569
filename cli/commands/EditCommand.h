// `ombry edit [-w|--wait] [+N] file[:line[:column]]...`: one request per file on the editor
// socket named by OMBRY_SOCKET, with the token of OMBRY_TOKEN. Exit 0 when every file was
// opened, saved or left unchanged; 1 with the reason on standard error otherwise.
#pragma once

#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace OmbryCLI {

struct EditCommand {
    static constexpr int succeeded = 0;
    static constexpr int failed = 1;
    static constexpr int usage = 2;

    // arguments: those after "edit".
    static int run(const std::vector<std::string>& arguments,
                   const std::map<std::string, std::string>& environment,
                   const std::string& currentDirectory, std::ostream& errors);
};

}  // namespace OmbryCLI
