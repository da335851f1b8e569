// The shell integration carried to an SSH host without installing anything there: a POSIX
// command that decodes a Base64 payload and evaluates it; the payload writes the scripts into a
// private temporary folder, points zsh or bash at them and starts the login shell, whose startup
// files delete the folder again. Also the remote command of tmux persistence.
//
// Invariants: every remote command is built from fixed texts and validated names; the payload
// travels as Base64 inside single quotes, so it needs no escaping; a script that holds the
// here-document terminator gives no payload at all.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace OmbryLibrary::RemoteShellBootstrap {

inline constexpr std::string_view terminator = "OMBRY_EOF_8C1D";

// The three integration scripts shipped with the application, as text.
struct Scripts {
    std::string zshIntegration;  // zsh/ombry-integration.zsh
    std::string zshKeys;         // zsh/ombry-keys.zsh
    std::string bash;            // bash/ombry.bash

    // From the installed shell-integration folder; nothing when it or a script is missing.
    static std::optional<Scripts> load();
    // Nothing when a script cannot be read or is not UTF-8.
    static std::optional<Scripts> fromDirectory(const std::filesystem::path& directory);

    friend bool operator==(const Scripts&, const Scripts&) = default;
};

// The payload; nothing when a script holds the terminator.
std::optional<std::string> script(const Scripts& scripts);
// "exec sh -c '...'" carrying the payload; nothing when there is no payload.
std::optional<std::string> command(const Scripts& scripts);
// One block writing "$_n_d/<path>" from a quoted here-document.
std::string heredoc(std::string_view path, std::string_view contents);
// Attaches to or creates the session; without tmux a notice and a plain login shell. The
// session name must already pass the tmux session rule of host profiles.
std::string tmuxCommand(std::string_view session);

}  // namespace OmbryLibrary::RemoteShellBootstrap
