#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "platform/dispatch/DispatchSource.h"
#include "common/Locked.h"
#include "platform/dispatch/SerialQueue.h"
#include "pty/SessionTransport.h"
#include "pty/tmux/TmuxControlParser.h"
#include "pty/tmux/TmuxInventory.h"
#include "pty/tmux/TmuxPaneSnapshotRequest.h"

namespace TermPTY {

// Speaks tmux control mode over any SessionTransport: waits for tmux's answer to its own attach
// command, then runs one command at a time for its owner (listings, the two-step topology, pane
// snapshots, guarded pane input, detach), passes pane output and notifications to the observer
// and ends exactly once, with a reason.
//
// Invariants: nothing is written before tmux's first reply; at most 16 admitted requests and
// exactly one command in flight, written only when the stream is settled; replies must carry
// flags 1 and command numbers strictly after the previous one (modulo 2^32: tmux numbers are
// server-wide and jump); output waiting for the queue stays within 64 chunks and 512 KiB;
// every admitted request's completion runs exactly once, on the queue; the observer hears
// `closed` or `detached` exactly once, last.
//
// Public operations may be called from any thread and return at once. The observer and the
// completions run on the queue "ombry.tmux-control-client" and must not block it.
class TmuxControlClient final : public std::enable_shared_from_this<TmuxControlClient> {
  public:
    using ByteVector = std::vector<std::uint8_t>;
    using Duration = std::chrono::steady_clock::duration;

    static constexpr const char* queueLabel = "ombry.tmux-control-client";
    static constexpr std::size_t maximumLineBytes = 65536;
    static constexpr std::size_t maximumResponseBytes = 4194304;
    static constexpr std::int64_t maximumOutstandingRequests = 16;
    static constexpr std::int64_t maximumQueuedOutputChunks = 64;
    static constexpr std::int64_t maximumQueuedOutputBytes = 524288;
    static constexpr Duration defaultTimeout = std::chrono::seconds(5);

    // Why the client or one request ended. Carries no text; the owner words it.
    struct Failure {
        enum class Case : std::uint8_t {
            protocolError,        // the parser failed (payload: its case)
            invalidTopology,      // the two listings make no inventory (payload: its failure)
            invalidPaneSnapshot,  // the capture reply is malformed (payload: its case)
            commandRejected,      // %error to a listing, topology, pane input or detach (payload: body)
            closed,               // the owner closed the client, or a clean detach ended it
            endOfStream,          // the transport's output ended
            controlExit,          // %exit while no detach waited for it
            bootstrapRejected,    // tmux's first reply was %error
            unexpectedReply,      // a reply nothing awaits, a bad guard, or an unaccepted body
            topologyChanged,      // a topology notification while a topology or snapshot was pending
            paneSnapshotRejected, // %error to the capture command
            paneInputRefused,     // the pane could not take input
            inputRejected,        // the transport refused command bytes
            outputBackpressure,   // too much output waiting for the queue
            timeout,              // a wait outlasted the time-out
        };
        using Payload = std::variant<std::monostate, TmuxControlParserFailureCase,
                                     TmuxInventory::Failure, TmuxPaneSnapshotFailureCase, ByteVector>;

        Case failureCase = Case::closed;
        Payload payload;

        bool operator==(const Failure&) const = default;
    };

    template <typename Value>
    using Result = std::variant<Value, Failure>;

    enum class Inventory : std::uint8_t { windows, panes };

    struct PaneOutput {
        std::uint32_t pane = 0;
        std::optional<std::uint64_t> age;
        ByteVector bytes;
        bool operator==(const PaneOutput&) const = default;
    };
    struct Notification {
        std::string name;
        ByteVector arguments;
        bool operator==(const Notification&) const = default;
    };
    struct Closed {
        Failure failure;
        bool operator==(const Closed&) const = default;
    };
    struct Ready {
        bool operator==(const Ready&) const = default;
    };
    struct Detached {
        bool operator==(const Detached&) const = default;
    };
    using Event = std::variant<PaneOutput, Notification, Closed, Ready, Detached>;

    using Observer = std::function<void(Event)>;
    using BytesCompletion = std::function<void(Result<ByteVector>)>;
    using TopologyCompletion = std::function<void(Result<TmuxInventory>)>;
    using SnapshotCompletion = std::function<void(Result<std::string>)>;

    // No I/O until start().
    static std::shared_ptr<TmuxControlClient> create(std::shared_ptr<SessionTransport> transport,
                                                     TmuxControlParser::Framing framing,
                                                     Observer observe,
                                                     Duration timeout = defaultTimeout);
    ~TmuxControlClient();
    TmuxControlClient(const TmuxControlClient&) = delete;
    TmuxControlClient& operator=(const TmuxControlClient&) = delete;

    // Starts the transport once; later calls, and calls after close(), do nothing.
    void start();
    // Each answers whether the request was admitted; a refused request's completion never runs.
    bool requestInventory(Inventory inventory, BytesCompletion complete);
    bool requestTopology(TopologyCompletion complete);
    bool requestPaneSnapshot(TmuxPaneSnapshotRequest request, SnapshotCompletion complete);
    // 1 to 4,096 bytes, typed only when the pane can take input.
    bool sendPaneInput(std::span<const std::uint8_t> bytes, std::uint32_t pane,
                       BytesCompletion complete);
    // The client then ends with `detached`; nothing is admitted after it.
    bool detach();
    // Ends the client with `closed` and terminates the transport.
    void close();

  private:
    struct Admission {
        bool started = false;
        bool ready = false;
        bool detaching = false;
        bool stopping = false;
        std::int64_t requests = 0;
        std::int64_t outputChunks = 0;
        std::int64_t outputBytes = 0;
    };

    struct InventoryOperation {
        Inventory inventory;
        BytesCompletion complete;
    };
    struct TopologyOperation {
        TopologyCompletion complete;
    };
    struct SnapshotOperation {
        TmuxPaneSnapshotRequest request;
        SnapshotCompletion complete;
    };
    struct PaneBytesOperation {
        std::uint32_t pane;
        ByteVector bytes;
        BytesCompletion complete;
    };
    struct DetachOperation {};
    using Operation = std::variant<InventoryOperation, TopologyOperation, SnapshotOperation,
                                   PaneBytesOperation, DetachOperation>;

    struct TopologyBetween { ByteVector windows; };
    struct TopologyPanes { ByteVector windows; };
    struct TopologyFinished { Result<TmuxInventory> result; };
    struct SnapshotFinished { Result<std::string> result; };
    struct CommandWritten {};
    struct PaneBranch {};
    struct DetachExit {};
    using Stage = std::variant<TopologyBetween, TopologyPanes, TopologyFinished, SnapshotFinished,
                               CommandWritten, PaneBranch, DetachExit>;

    struct Pending {
        Operation operation;
        Stage stage;
        bool topologyChanged = false;
    };

    enum class Phase : std::uint8_t { closed, idle, bootstrap, ready };

    enum class Need : std::uint8_t { nothing, ready, readyThenDetaching };

    TmuxControlClient(std::shared_ptr<SessionTransport> transport,
                      TmuxControlParser::Framing framing, Observer observe, Duration timeout);

    // Engine (TmuxControlClient.cpp).
    bool admit(Operation operation, Need need);
    void begin();
    void takeOutput(SessionTransport::Bytes bytes);
    void processChunk(const ByteVector& chunk);
    void handleParserEvent(const TmuxControlParser::Event& event, bool& exited);
    void handleResponse(const TmuxControlParser::Response& response);
    void advance();
    void write(std::span<const std::uint8_t> command);
    void writeText(std::string_view command);
    void complete(const std::function<void(Operation&)>& deliver);
    void failOperation(Operation& operation, const Failure& failure);
    void closeWith(Failure failure, bool detached = false);
    void stop(Failure failure);
    void armDeadline();
    void clearDeadline();
    void deadlineFired();
    bool isQuiet();
    bool isStopping();

    // Operations (TmuxControlOperations.cpp).
    static ByteVector commandText(const Operation& operation);
    void replyStep(const TmuxControlParser::Response& response);
    void settleStep();
    void exitStep();
    static bool awaitsReply(const Stage& stage);
    static bool waitsForQuiet(const Stage& stage);
    static bool changesTopology(std::string_view notification);

    OmbryCommon::Locked<Admission> admission_;
    std::shared_ptr<OmbryDispatch::SerialQueue> queue_;
    std::shared_ptr<SessionTransport> transport_;
    const Duration timeout_;
    Observer observe_;
    // Everything below is touched only on queue_.
    TmuxControlParser parser_;
    Phase phase_ = Phase::idle;
    Failure closedBy_;
    std::deque<Operation> waiting_;
    std::optional<Pending> pending_;
    std::optional<std::uint32_t> previousNumber_;
    OmbryDispatch::DispatchSource timer_;
    std::optional<std::chrono::steady_clock::time_point> deadline_;
    bool attachmentDetached_ = false;
};

}  // namespace TermPTY
