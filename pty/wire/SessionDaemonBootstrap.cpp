/*
 * Holds the limits a session request must meet, the environment names a daemon accepts, and the
 * printed forms of failures and requests. A sender can pass its environment through
 * filterEnvironment, whose result already meets the environment limits of Request::validate;
 * validate then judges the request as a whole. Both rest on the same small helpers, so filtering
 * and checking apply the same rules. No state changes between calls: the set of names is built on
 * first use and only read afterwards.
 */
#include "pty/wire/SessionDaemonBootstrap.h"

#include <algorithm>
#include <ostream>

namespace TermPTY::SessionDaemonBootstrap {

namespace {

bool containsNul(std::string_view text) {
    return text.find('\0') != std::string_view::npos;
}

// Absolute, at most maximumLength bytes, no NUL.
bool isAcceptablePath(std::string_view path, std::size_t maximumLength) {
    return !path.empty() && path.front() == '/' && path.size() <= maximumLength &&
           !containsNul(path);
}

bool isAcceptableValue(std::string_view value) {
    return value.size() <= maximumEnvironmentValueLength && !containsNul(value);
}

// The minimum length of 4 guarantees a character after the three-byte prefix, so begin() + 3 stays
// in range and all_of never passes on an empty tail. "LC_ALL" passes, while "LC_" and "LC_all" do
// not.
bool isLocaleName(std::string_view name) {
    if (name.size() < minimumLocaleNameLength || name.size() > maximumLocaleNameLength ||
        !name.starts_with("LC_")) {
        return false;
    }
    return std::all_of(name.begin() + 3, name.end(),
                       [](char c) { return (c >= 'A' && c <= 'Z') || c == '_'; });
}

}  // namespace

const char* Failure::what() const noexcept {
    switch (failureCase()) {
        case Case::malformed:
            return "session daemon bootstrap: malformed";
        case Case::tooLarge:
            return "session daemon bootstrap: too large";
        case Case::invalidLaunch:
            return "session daemon bootstrap: invalid launch";
        case Case::invalidPipe:
            return "session daemon bootstrap: invalid pipe";
        case Case::unavailable:
            return "session daemon bootstrap: unavailable";
    }
    // Reached only when the stored value is none of the enumerators; a noexcept function must
    // still return a text then.
    return "session daemon bootstrap: failure";
}

std::ostream& operator<<(std::ostream& out, const Failure& failure) {
    return out << failure.what();
}

std::ostream& operator<<(std::ostream& out, const Request&) {
    return out << "<session daemon bootstrap>";
}

const std::set<std::string>& allowedEnvironmentNames() {
    // The login session's names, and on Linux those of the desktop session, so a persistent
    // shell reaches the display, the session bus and the ssh agent as a local one does.
    static const std::set<std::string> names = {
        "HOME",    "USER",           "LOGNAME",         "SHELL",
        "PATH",    "LANG",           "TMPDIR",          "DISPLAY",
        "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR", "SSH_AUTH_SOCK"};
    return names;
}

bool isAllowedEnvironmentName(std::string_view name) {
    // The set looks up std::string keys, so the view is copied into one first.
    return allowedEnvironmentNames().contains(std::string(name)) || isLocaleName(name);
}

std::map<std::string, std::string> filterEnvironment(
    const std::map<std::string, std::string>& environment) {
    std::map<std::string, std::string> kept;
    const auto keep = [&](const std::string& name, const std::string& value) {
        // An entry that does not fit is left out silently, whereas validate refuses the whole
        // request for it.
        if (kept.size() < maximumEnvironmentEntries && isAcceptableValue(value)) {
            kept.emplace(name, value);
        }
    };
    // Fixed names go first so that locale names cannot use up the room: if all 12 are kept, 20
    // locale names still fit.
    for (const auto& name : allowedEnvironmentNames()) {
        if (const auto found = environment.find(name); found != environment.end()) {
            keep(name, found->second);
        }
    }
    for (const auto& [name, value] : environment) {
        if (isLocaleName(name)) {
            keep(name, value);
        }
    }
    return kept;
}

// Checks run in a fixed order, so a request that breaks several limits reports the first. The
// version is not looked at here; encode and decode compare it themselves.
void Request::validate() const {
    const auto refuse = [](Failure::Case failureCase) { throw Failure(failureCase); };
    if (capability.size() != capabilityLength) {
        refuse(Failure::Case::malformed);
    }
    if (!isAcceptablePath(endpointDirectory, maximumEndpointDirectoryLength)) {
        refuse(Failure::Case::malformed);
    }
    if (!isAcceptablePath(launch.executable, maximumPathLength) ||
        !isAcceptablePath(launch.workingDirectory, maximumPathLength)) {
        refuse(Failure::Case::invalidLaunch);
    }
    const auto& arguments = launch.arguments;
    // The empty() test must come before front(), which needs an element.
    if (arguments.empty() || arguments.size() > maximumArgumentCount || arguments.front().empty() ||
        std::any_of(arguments.begin(), arguments.end(), [](const std::string& argument) {
            return argument.size() > maximumArgumentLength || containsNul(argument);
        })) {
        refuse(Failure::Case::invalidLaunch);
    }
    if (launch.environment.size() > maximumEnvironmentEntries ||
        std::any_of(launch.environment.begin(), launch.environment.end(), [](const auto& entry) {
            return !isAllowedEnvironmentName(entry.first) || !isAcceptableValue(entry.second);
        })) {
        refuse(Failure::Case::invalidLaunch);
    }
    // Zero is refused, so a default Grid does not pass, while 1 and 1,000 do. The pixel sizes have
    // no limit of their own.
    const auto inGrid = [](std::uint16_t value) {
        return value >= 1 && value <= maximumGridDimension;
    };
    if (!inGrid(launch.grid.columns) || !inGrid(launch.grid.rows)) {
        refuse(Failure::Case::invalidLaunch);
    }
}

}  // namespace TermPTY::SessionDaemonBootstrap
