// The connection to the companion metering program's local agent API for one pane: the exact
// process of the pane's shell, the socket in the companion's private runtime folder, the
// same-user and code-identity checks of the peer, and the two line exchanges of
// KettrinPaneUsageWire under one deadline. No Qt; blocks its calling thread, never the main one.
//
// Invariants: not a byte is sent before the folder, the socket and the peer's user and program
// digest have passed; with no trusted digest configured (the default build) every lookup fails;
// the deadline starts once the checks pass and covers both exchanges; the connection is closed
// on every path.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "OmbryLibrary/agent/KettrinPaneUsageWire.h"
#include "common/CaseFailure.h"
#include "platform/codesign/CodeDigest.h"

namespace OmbryLibrary {

enum class KettrinPaneUsageTransportFailureCase {
    unavailable,
    deadline,
    invalidFrame,
    untrustedPeer
};

class KettrinPaneUsageTransport final {
  public:
    using Clock = std::chrono::steady_clock;

    // One exact process: its id and the kernel's start time.
    struct ProcessIdentity {
        std::int32_t pid = 0;
        std::int64_t startSeconds = 0;
        std::int64_t startMicroseconds = 0;

        // None for a pid below 2, a process that is gone or not this user's (effective user id),
        // or one without a start time.
        static std::optional<ProcessIdentity> lookup(std::int32_t pid);
        friend bool operator==(const ProcessIdentity&, const ProcessIdentity&) = default;
    };

    class Failure final : public OmbryCommon::CaseFailure<KettrinPaneUsageTransportFailureCase> {
      public:
        explicit Failure(Case failureCase) : CaseFailure(failureCase) {}
        const char* what() const noexcept override;
    };

    static constexpr std::string_view socketFolder = "kettrin/LocalAPI";
    static constexpr std::string_view socketName = "agents.sock";
    static constexpr std::chrono::milliseconds exchangeDeadline{2000};
    static constexpr std::size_t receiveChunk = 4096;
    static constexpr std::int64_t helloRequestID = 1;
    static constexpr std::int64_t matchRequestID = 2;

    struct Configuration {
        // The folder holding "agents.sock"; none when there is no runtime folder.
        std::optional<std::filesystem::path> folder;
        // The SHA-256 of the companion's program; none: no peer is trusted.
        std::optional<OmbryCodeSign::CodeDigest> trustedDigest;
        std::chrono::milliseconds deadline = exchangeDeadline;
    };
    // $XDG_RUNTIME_DIR/kettrin/LocalAPI and the digest fixed at build time (none unless the
    // build sets OMBRY_KETTRIN_DIGEST).
    static Configuration defaultConfiguration();

    // The usage of the agent verified in the process; none when the companion verified none.
    // Throws this type's Failure, KettrinPaneUsageWire::Failure or the socket layer's failure.
    static std::optional<KettrinPaneUsageWire::Usage> fetchUsage(
        const ProcessIdentity& identity,
        const Configuration& configuration = defaultConfiguration());

    // Every byte of a non-empty line before the deadline.
    static void sendAll(int socket, std::string_view line, Clock::time_point deadline);
    // One line, its line feed last: nothing may follow it in the same receive.
    static std::string readLine(int socket, Clock::time_point deadline);
    // events: POLLIN or POLLOUT.
    static void waitUntilReady(int socket, short events, Clock::time_point deadline);
};

}  // namespace OmbryLibrary
