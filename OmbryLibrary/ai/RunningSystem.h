// The system and shell a model is told it works in: the distribution's name from os-release and
// the file name of the pane's shell, so that proposed commands fit the machine they run on.
//
// Invariants: a plain value; `system` and `shell` are never empty ("Linux" and "sh" when nothing
// better is known).
#pragma once

#include <string>
#include <string_view>

namespace OmbryLibrary {

struct RunningSystem {
    std::string system;  // "Debian GNU/Linux 12 (bookworm)"
    std::string shell;   // "bash"

    // This computer: /etc/os-release (else /usr/lib/os-release) and the account's login shell,
    // which local panes run.
    static RunningSystem current();
    // The name an os-release text gives: PRETTY_NAME, else NAME, else "Linux". Values may be
    // quoted with single or double quotes; backslash escapes are honoured.
    static std::string systemName(std::string_view osRelease);
    // The file name of a shell path ("/usr/bin/fish" gives "fish"); "sh" for an empty one.
    static std::string shellName(std::string_view shellPath);

    // "bash command on Debian GNU/Linux 12 (bookworm)", the words every prompt names a command by.
    std::string command() const;
};

}  // namespace OmbryLibrary
