/*
 * Sorts a command line by its first word and its opening text, and turns the host current at its
 * start into a target only when neither marks a connection command.
 */
#include "app/session/RemoteCommandTarget.h"

namespace Ombry {

namespace {

constexpr std::string_view wrapperPrefix = "ombry ssh";

// Leading spaces are skipped, so "  ssh -p 22 box" gives "ssh"; a blank line gives an empty view.
std::string_view programWord(std::string_view commandLine) {
    const auto start = commandLine.find_first_not_of(' ');
    if (start == std::string_view::npos) return {};
    commandLine.remove_prefix(start);
    return commandLine.substr(0, commandLine.find(' '));
}

}  // namespace

std::optional<OmbryLibrary::SSHTarget> remoteTarget(
    std::string_view commandLine, const std::optional<std::string>& hostAtCommandStart) {
    const std::string_view program = programWord(commandLine);
    if (program == "ssh" || program == "mosh" || program == "et") return std::nullopt;
    if (commandLine.starts_with(wrapperPrefix)) return std::nullopt;
    if (!hostAtCommandStart) return std::nullopt;
    return OmbryLibrary::SSHTarget::make(*hostAtCommandStart, std::nullopt, std::nullopt);
}

}  // namespace Ombry
