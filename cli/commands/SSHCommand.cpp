// The ssh command: the typed-ssh invocation and the exec.
#include "cli/commands/SSHCommand.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "OmbryLibrary/ssh/RemoteShellBootstrap.h"
#include "OmbryLibrary/ssh/SSHCommandLine.h"

namespace OmbryCLI {

// Builds the ssh argument vector and then replaces the process with ssh. The remote bootstrap is
// passed along only when the wrapper variable is set and its scripts load; otherwise
// SSHCommandLine gets none.
std::vector<std::string> SSHCommand::invocation(const std::vector<std::string>& arguments,
                                                const ToolContext& context) {
    std::optional<std::string> bootstrap;
    if (!context.variable("OMBRY_SSH_WRAPPER").empty())
        if (const auto scripts = OmbryLibrary::RemoteShellBootstrap::Scripts::load())
            bootstrap = OmbryLibrary::RemoteShellBootstrap::command(*scripts);
    return OmbryLibrary::SSHCommandLine::invocation(arguments, bootstrap);
}

int SSHCommand::run(const std::vector<std::string>& arguments, ToolContext& context) {
    const auto words = invocation(arguments, context);
    std::vector<char*> argv;
    // These pointers lead into words, which must stay alive and unchanged until the exec.
    for (const auto& word : words) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    // A successful exec discards whatever is still buffered in the stream, so it is written out
    // first.
    context.output.flush();
    ::execvp(program, argv.data());
    context.errors << "ombry ssh: cannot start ssh: " << std::strerror(errno) << ".\n";
    return ExitStatus::failed;
}

}  // namespace OmbryCLI
