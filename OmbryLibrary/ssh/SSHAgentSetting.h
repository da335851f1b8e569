// The user's SSH agent choice (the inherited system agent, Secretive, Corsalis or a typed socket)
// and the one rule by which a child's SSH_AUTH_SOCK is kept, set or removed.
//
// Invariants: a socket path given out is absolute and holds no NUL; only the Corsalis choice is
// checked before use, and when its socket is not ready no agent is handed to a child.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace OmbryDefaults {
class UserDefaults;
}

namespace OmbryLibrary {

struct SSHAgentSetting {
    using Environment = std::map<std::string, std::string>;

    enum class Source { system, secretive, corsalis, custom };

    struct Status {
        enum class Kind { inherited, ready, missing, notASocket, invalidPath };
        Kind kind = Kind::invalidPath;
        std::optional<std::string> path;  // the inherited value, or the socket path examined
        friend bool operator==(const Status&, const Status&) = default;
    };

    struct EnvironmentSelection {
        enum class Kind { socket, inherit, corsalisUnavailable };
        Kind kind = Kind::inherit;
        std::string path;  // the socket, for Kind::socket only
        friend bool operator==(const EnvironmentSelection&, const EnvironmentSelection&) = default;
    };

    static constexpr const char* sourceKey = "ssh.agent.source";
    static constexpr const char* pathKey = "ssh.agent.path";
    static constexpr const char* variable = "SSH_AUTH_SOCK";
    static constexpr std::array<Source, 4> allSources = {Source::system, Source::secretive,
                                                         Source::corsalis, Source::custom};
    // What the settings menu offers here: Secretive exists only on the Mac, but a stored choice
    // of it still resolves (its socket is then reported missing).
    static constexpr std::array<Source, 3> offeredSources = {Source::system, Source::corsalis,
                                                             Source::custom};
    static constexpr const char* secretiveSocketPath =
        "~/Library/Containers/Secretive.SecretAgent/Data/socket.ssh";

    Source source = Source::system;
    std::optional<std::string> path;  // as typed; Corsalis's override and the custom socket

    static std::string_view rawValue(Source source);
    static std::optional<Source> sourceNamed(std::string_view raw);  // exact raw value only
    static std::string_view title(Source source);

    // "$XDG_DATA_HOME/Corsalis/agent.sock"; the data folder is home/.local/share when the
    // variable is unset or not absolute.
    static std::string corsalisSocketPath(std::string_view home,
                                          const std::optional<std::string>& xdgDataHome);
    static std::string corsalisSocketPath(std::string_view home);  // with this process's variable

    // Missing or unrecognised source: system; missing path key: no path.
    static SSHAgentSetting load(const OmbryDefaults::UserDefaults& defaults);
    static SSHAgentSetting load();  // the standard user defaults
    // In force at once; a change the file cannot take stays in memory (UserDefaults).
    void save(OmbryDefaults::UserDefaults& defaults) const;
    void save() const;

    // The absolute socket path the setting stands for ("~/" expanded), or nothing.
    std::optional<std::string> socketPath(std::string_view home) const;
    // system: the inherited value, unexamined; otherwise the socket path's type.
    Status status(const Environment& environment, std::string_view home) const;
    EnvironmentSelection environmentSelection(std::string_view home) const;
    // Keeps, sets or removes SSH_AUTH_SOCK.
    void applyAgentSocket(Environment& environment, std::string_view home) const;
    void applyAgentSocket(Environment& environment) const;  // with the user's home folder

    friend bool operator==(const SSHAgentSetting&, const SSHAgentSetting&) = default;
};

// "~/" followed by more becomes the home folder followed by the text from its "/" on; "~" alone
// and "~user/..." stay as they are.
std::string expandingHome(std::string_view path, std::string_view home);

}  // namespace OmbryLibrary
