// The application's end of the agent bridge: one private Unix-domain socket per process through
// which programs in panes read output the user shared once and propose commands for review.
// It only transports and bounds: same-user peers alone, one line of request, one answer, a
// 2-second deadline, four connections served at a time once their line came (connections that
// have not sent it yet wait apart, the longest waiting one closed to make room); the decisions are taken on the main thread by
// the two handlers, and every exchange leaves one record in the activity log.
//
// Threads: accepting and reading the request lines run on the serial queue "ombry.mcp.accept"
// (accepting under the spawn lock); each connection is served on one of four serving threads; the handlers run on the main queue while
// the serving thread waits, never past the deadline. A decision that runs late or after stop()
// stores nothing.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "OmbryLibrary/agent/BridgeLineGate.h"
#include "OmbryLibrary/agent/TerminalMCPActivity.h"
#include "OmbryLibrary/agent/TerminalMCPDelivery.h"
#include "common/CaseFailure.h"

namespace OmbryLibrary {

enum class TerminalMCPBrokerFailureCase { unavailable };

class TerminalMCPBroker final : public std::enable_shared_from_this<TerminalMCPBroker> {
  public:
    using Clock = std::chrono::steady_clock;
    // (proposal token, command) to whether the draft was taken for review; main thread.
    using Propose = std::function<bool(const std::string&, const std::string&)>;
    // (pane token) to the bytes of a read, or nothing to refuse; main thread.
    using Handle = std::function<std::optional<TerminalMCPDelivery>(const std::string&)>;
    // Runs work on the main thread, later; never waits for it.
    using MainQueue = std::function<void(std::function<void()>)>;

    static constexpr const char* socketName = "s";
    // The socket path with its terminating zero byte must fit in this.
    static constexpr std::size_t socketPathRoom = 104;
    static constexpr int listenBacklog = 4;
    static constexpr std::ptrdiff_t servedAtOnce = 4;
    // Connections that have not sent their request line yet, kept apart from the served ones.
    static constexpr std::size_t waitingForTheirLine = 32;
    static constexpr int acceptsPerEvent = 16;
    static constexpr std::chrono::seconds connectionDeadline{2};
    static constexpr const char* acceptQueueLabel = "ombry.mcp.accept";

    static constexpr const char* invalidRequestSentence = "Invalid request.";
    static constexpr const char* readRefusedSentence = "No approved output is available.";
    static constexpr const char* proposalRefusedSentence = "The draft was not accepted.";

    class Failure final : public OmbryCommon::CaseFailure<TerminalMCPBrokerFailureCase> {
      public:
        Failure() : CaseFailure(Case::unavailable) {}
        const char* what() const noexcept override { return "The agent bridge is unavailable."; }
    };

    // Makes the private folder and socket in $XDG_RUNTIME_DIR/ombry and starts listening.
    // Throws Failure (unavailable) when any step fails; nothing made is left behind. The log
    // must outlive the broker.
    static std::shared_ptr<TerminalMCPBroker> make(TerminalMCPActivity& activity,
                                                   MainQueue mainQueue, Propose propose,
                                                   Handle handle);
    ~TerminalMCPBroker();
    TerminalMCPBroker(const TerminalMCPBroker&) = delete;
    TerminalMCPBroker& operator=(const TerminalMCPBroker&) = delete;

    const std::string& socketPath() const;
    const std::string& directory() const;

    // Removes the socket and the folder, stops accepting and makes every wait give up; safe to
    // call more than once (only the first call does anything).
    void stop();

    // 32 bytes of the system's random source as 64 lowercase hexadecimal characters; none when
    // the source fails.
    static std::optional<std::string> makeToken();

  private:
    struct Service;
    struct Listener;
    explicit TerminalMCPBroker(std::shared_ptr<Service> service,
                               std::unique_ptr<Listener> listener);
    void acceptPending();
    void serveArrival(BridgeLineGate::Arrival arrival);

    std::shared_ptr<Service> service_;
    std::unique_ptr<Listener> listener_;
};

}  // namespace OmbryLibrary
