// What the application remembers about one SSH destination: label, group and tags, the
// environment it belongs to, and how to connect (port, jump hosts, forwards, transport, tmux
// persistence, remote shell integration, automatic reconnection, agent socket).
// Profiles are plain values. Every save, connection and launch refuses a profile whose
// validationMessages() is not empty: nothing typed into a field may reach ssh as an option.
#pragma once

#include "OmbryLibrary/ssh/HostEnvironment.h"
#include "OmbryLibrary/ssh/PortForward.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace OmbryLibrary {

struct HostProfile {
    enum class Transport { ssh, mosh };
    enum class Persistence { none, tmux };
    using Date = std::chrono::system_clock::time_point;

    static constexpr std::size_t maximumTmuxSessionLength = 64;
    static constexpr const char* defaultTmuxSession = "ombry";

    std::string destination;  // the profile's identity and its key in the store
    std::optional<std::string> displayName;
    std::optional<std::string> group;
    std::vector<std::string> tags;
    HostEnvironment environment;
    std::optional<std::int64_t> port;
    std::vector<std::string> jumps;  // each [user@]host[:port]
    std::vector<PortForward> forwards;
    Transport transport = Transport::ssh;
    Persistence persistence = Persistence::none;
    std::string tmuxSession = defaultTmuxSession;
    bool remoteIntegration = true;
    bool autoReconnect = true;
    std::optional<std::string> agentSocket;  // absolute, or beginning "~/"
    std::optional<std::string> notes;
    std::optional<Date> lastConnected;

    const std::string& id() const { return destination; }

    // One sentence per problem, in this order: destination, name and environment label (holding
    // characters that would not show as themselves), port, each jump, each forward (enabled or
    // not), tmux session, agent socket. Empty when the profile may be saved and used.
    std::vector<std::string> validationMessages() const;

    // A jump host: [user@]host[:port], the part before the first ":" passing the destination
    // rule and the part after it a decimal port 1-65535; nothing else.
    static bool isValidJump(std::string_view jump);

    friend bool operator==(const HostProfile&, const HostProfile&) = default;
};

}  // namespace OmbryLibrary
