// What every command of the tool runs with: its environment, the folder it was started in and
// its three standard streams (replaceable in tests).
#pragma once

#include <istream>
#include <map>
#include <ostream>
#include <string>

namespace OmbryCLI {

struct ToolContext {
    std::map<std::string, std::string> environment;
    std::string currentDirectory;
    std::istream& input;
    std::ostream& output;
    std::ostream& errors;

    // The variable's value; empty when unset.
    std::string variable(const std::string& name) const {
        const auto found = environment.find(name);
        return found == environment.end() ? std::string() : found->second;
    }
};

// Exit statuses shared by every command.
struct ExitStatus {
    static constexpr int succeeded = 0;
    static constexpr int failed = 1;
    static constexpr int usage = 2;
};

}  // namespace OmbryCLI
