// Where the agent choice is stored, which socket each choice means and how a child follows it.
#include "OmbryLibrary/ssh/SSHAgentSetting.h"

#include <sys/stat.h>

#include <cstdlib>

#include "OmbryLibrary/ssh/UserHome.h"
#include "platform/defaults/UserDefaults.h"

namespace OmbryLibrary {

using Kind = SSHAgentSetting::Status::Kind;
using Selection = SSHAgentSetting::EnvironmentSelection;

// Resolves the stored agent choice in layers. load() reads source and path, socketPath() turns
// them into an absolute path or nothing, and status() examines that path on disk.
// environmentSelection() reduces this to inherit, socket or unavailable, which applyAgentSocket()
// carries out on a child's variables. Only the Corsalis choice passes through status() on the way
// to a child; a Secretive or custom socket is handed over unexamined.
std::string expandingHome(std::string_view path, std::string_view home) {
    if (path.size() < 2 || path.substr(0, 2) != "~/") return std::string(path);
    return std::string(home) + std::string(path.substr(1));
}

std::string_view SSHAgentSetting::rawValue(Source source) {
    switch (source) {
        case Source::system:
            return "system";
        case Source::secretive:
            return "secretive";
        case Source::corsalis:
            return "corsalis";
        case Source::custom:
            return "custom";
    }
    return "system";
}

// Compares with rawValue() itself, so the stored names are spelled in one place. A new Source must
// be added to allSources too, or load() falls back to system for it.
std::optional<SSHAgentSetting::Source> SSHAgentSetting::sourceNamed(std::string_view raw) {
    for (Source source : allSources)
        if (rawValue(source) == raw) return source;
    return std::nullopt;
}

std::string_view SSHAgentSetting::title(Source source) {
    switch (source) {
        case Source::system:
            return "System agent";
        case Source::secretive:
            return "Secretive (Secure Enclave)";
        case Source::corsalis:
            return "Corsalis";
        case Source::custom:
            return "Custom socket";
    }
    return "System agent";
}

std::string SSHAgentSetting::corsalisSocketPath(std::string_view home,
                                                const std::optional<std::string>& xdgDataHome) {
    // An empty or relative value counts as unset: "data" with home "/h" gives
    // "/h/.local/share/Corsalis/agent.sock", while "/data" gives "/data/Corsalis/agent.sock".
    const bool usable = xdgDataHome && !xdgDataHome->empty() && xdgDataHome->front() == '/';
    const std::string dataHome = usable ? *xdgDataHome : std::string(home) + "/.local/share";
    return dataHome + "/Corsalis/agent.sock";
}

std::string SSHAgentSetting::corsalisSocketPath(std::string_view home) {
    const char* value = std::getenv("XDG_DATA_HOME");
    return corsalisSocketPath(home, value ? std::optional<std::string>(value) : std::nullopt);
}

SSHAgentSetting SSHAgentSetting::load(const OmbryDefaults::UserDefaults& defaults) {
    SSHAgentSetting setting;
    if (auto raw = defaults.string(sourceKey))
        setting.source = sourceNamed(*raw).value_or(Source::system);
    setting.path = defaults.string(pathKey);
    return setting;
}

SSHAgentSetting SSHAgentSetting::load() {
    return load(*OmbryDefaults::UserDefaults::standard());
}

void SSHAgentSetting::save(OmbryDefaults::UserDefaults& defaults) const {
    defaults.set(sourceKey, std::string(rawValue(source)));
    // An absent path removes the key; otherwise an earlier path would come back at the next
    // load().
    if (path)
        defaults.set(pathKey, *path);
    else
        defaults.remove(pathKey);
}

void SSHAgentSetting::save() const {
    save(*OmbryDefaults::UserDefaults::standard());
}

// Picks the path by source, expands "~/" and only then checks the result, so "~/a.sock" passes
// with an absolute home while "a.sock" gives nothing. For Corsalis a typed path replaces the
// default; if it is unusable the answer is nothing, not the default.
std::optional<std::string> SSHAgentSetting::socketPath(std::string_view home) const {
    const bool typed = path && !path->empty();
    std::string candidate;
    switch (source) {
        case Source::system:
            return std::nullopt;
        case Source::secretive:
            candidate = secretiveSocketPath;
            break;
        case Source::corsalis:
            candidate = typed ? *path : corsalisSocketPath(home);
            break;
        case Source::custom:
            if (!typed) return std::nullopt;
            candidate = *path;
            break;
    }
    candidate = expandingHome(candidate, home);
    if (candidate.empty() || candidate.front() != '/') return std::nullopt;
    // The path goes to stat() as a C string, which would end at an embedded NUL and name a
    // different file.
    if (candidate.find('\0') != std::string::npos) return std::nullopt;
    return candidate;
}

SSHAgentSetting::Status SSHAgentSetting::status(const Environment& environment,
                                                std::string_view home) const {
    if (source == Source::system) {
        auto inherited = environment.find(variable);
        if (inherited == environment.end()) return {Kind::inherited, std::nullopt};
        return {Kind::inherited, inherited->second};
    }
    auto socket = socketPath(home);
    if (!socket) return {Kind::invalidPath, std::nullopt};
    struct stat info {};
    // Any stat() failure counts as missing, a folder without search permission included; symbolic
    // links are followed.
    if (::stat(socket->c_str(), &info) != 0) return {Kind::missing, *socket};
    return {S_ISSOCK(info.st_mode) ? Kind::ready : Kind::notASocket, *socket};
}

Selection SSHAgentSetting::environmentSelection(std::string_view home) const {
    if (source == Source::corsalis) {
        // An empty environment is enough, since status() reads it only for the system source.
        Status found = status({}, home);
        if (found.kind == Kind::ready) return {Selection::Kind::socket, *found.path};
        return {Selection::Kind::corsalisUnavailable, {}};
    }
    // socketPath() gives nothing for the system source and for an unusable custom path alike, so
    // both leave the child's variable as it was.
    if (auto socket = socketPath(home)) return {Selection::Kind::socket, *socket};
    return {Selection::Kind::inherit, {}};
}

void SSHAgentSetting::applyAgentSocket(Environment& environment, std::string_view home) const {
    const Selection selection = environmentSelection(home);
    switch (selection.kind) {
        case Selection::Kind::inherit:
            break;
        case Selection::Kind::socket:
            environment[variable] = selection.path;
            break;
        case Selection::Kind::corsalisUnavailable:
            environment.erase(variable);
            break;
    }
}

void SSHAgentSetting::applyAgentSocket(Environment& environment) const {
    applyAgentSocket(environment, userHome());
}

}  // namespace OmbryLibrary
