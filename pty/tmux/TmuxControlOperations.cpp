// The control client's operations: the command each writes, how its replies and the stream's
// settling move it through its stages, and the notifications that spoil a topology.
#include <algorithm>
#include <array>
#include <string_view>

#include "pty/tmux/TmuxControlClient.h"
#include "pty/tmux/TmuxControlCommand.h"

namespace TermPTY {
namespace {

using FailureCase = TmuxControlClient::Failure::Case;
using ByteVector = TmuxControlClient::ByteVector;

ByteVector bytesOf(std::string_view text) { return {text.begin(), text.end()}; }

ByteVector bytesOf(std::span<const std::uint8_t> bytes) { return {bytes.begin(), bytes.end()}; }

// The lengths are compared too, so an empty body or a mere prefix never equals the refusal line.
bool equals(std::span<const std::uint8_t> bytes, std::string_view text) {
    return std::equal(bytes.begin(), bytes.end(), text.begin(), text.end());
}

// Joins several lambdas into one visitor; std::visit then refuses to compile if an alternative has
// no handler.
template <typename... Handlers>
struct Overloaded : Handlers... {
    using Handlers::operator()...;
};
template <typename... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

}  // namespace

// A topology gives only its first command here; settleStep writes list-panes once the windows
// listing is in.
ByteVector TmuxControlClient::commandText(const Operation& operation) {
    return std::visit(
        Overloaded{
            [](const InventoryOperation& op) {
                return bytesOf(op.inventory == Inventory::windows ? TmuxControlCommand::listWindows
                                                                  : TmuxControlCommand::listPanes);
            },
            [](const TopologyOperation&) { return bytesOf(TmuxControlCommand::listWindows); },
            [](const SnapshotOperation& op) { return op.request.commandText(); },
            [](const PaneBytesOperation& op) {
                return TmuxControlCommand::guardedPaneInput(op.pane, op.bytes);
            },
            [](const DetachOperation&) { return bytesOf(TmuxControlCommand::detachClient); },
        },
        operation);
}

// PaneBranch is among them because guarded pane input is answered twice, as replyStep shows.
bool TmuxControlClient::awaitsReply(const Stage& stage) {
    return std::holds_alternative<CommandWritten>(stage) ||
           std::holds_alternative<TopologyPanes>(stage) || std::holds_alternative<PaneBranch>(stage);
}

// These are the stages settleStep can handle: its last branch takes anything else for
// SnapshotFinished, and std::get would throw.
bool TmuxControlClient::waitsForQuiet(const Stage& stage) {
    return std::holds_alternative<TopologyBetween>(stage) ||
           std::holds_alternative<TopologyFinished>(stage) ||
           std::holds_alternative<SnapshotFinished>(stage);
}

// An unlisted name counts as a change, so an unfamiliar notification spoils a pending topology or
// snapshot instead of letting a stale one through: window-renamed gives false, layout-change true.
bool TmuxControlClient::changesTopology(std::string_view notification) {
    static constexpr std::array<std::string_view, 11> benign = {
        "config-error",         "continue",       "message",
        "pane-mode-changed",    "paste-buffer-changed", "paste-buffer-deleted",
        "pause",                "session-renamed", "subscription-changed",
        "unlinked-window-renamed", "window-renamed"};
    return std::find(benign.begin(), benign.end(), notification) == benign.end();
}

// Moves the pending operation on by one reply; pending_ must be set. The body is a view into the
// parser's buffer, which is cleared after the event, so whatever outlives this call is copied with
// bytesOf.
void TmuxControlClient::replyStep(const TmuxControlParser::Response& response) {
    Pending& pending = *pending_;
    const auto body = response.body;
    const auto rejected = [&] { return Failure{FailureCase::commandRejected, bytesOf(body)}; };
    const auto unexpected = [this] { closeWith({FailureCase::unexpectedReply, {}}); };

    // One reply settles a plain listing, so it completes at once and topology notifications do not
    // matter to it.
    if (auto* op = std::get_if<InventoryOperation>(&pending.operation)) {
        (void)op;
        Result<ByteVector> result = response.success ? Result<ByteVector>(bytesOf(body)) : rejected();
        complete([&](Operation& done) {
            auto& inventory = std::get<InventoryOperation>(done);
            if (inventory.complete) inventory.complete(std::move(result));
        });
        return;
    }
    if (std::holds_alternative<TopologyOperation>(pending.operation)) {
        if (!response.success) {
            pending.stage = TopologyFinished{rejected()};
        } else if (std::holds_alternative<CommandWritten>(pending.stage)) {
            // This was the windows listing; settleStep reads the stage next and asks for the
            // panes.
            pending.stage = TopologyBetween{bytesOf(body)};
        } else if (pending.topologyChanged) {
            pending.stage = TopologyFinished{Failure{FailureCase::topologyChanged, {}}};
        } else {
            const auto& windows = std::get<TopologyPanes>(pending.stage).windows;
            try {
                // The inventory is fully built before the assignment destroys the TopologyPanes
                // that windows refers to; if make throws, that stage is still intact until the
                // handler replaces it.
                pending.stage = TopologyFinished{TmuxInventory::make(windows, body)};
            } catch (const TmuxInventory::Failure& failure) {
                pending.stage = TopologyFinished{Failure{FailureCase::invalidTopology, failure}};
            }
        }
        return;
    }
    if (const auto* op = std::get_if<SnapshotOperation>(&pending.operation)) {
        if (!response.success) {
            // Unlike commandRejected, this failure leaves out tmux's error text.
            pending.stage = SnapshotFinished{Failure{FailureCase::paneSnapshotRejected, {}}};
        } else if (pending.topologyChanged) {
            pending.stage = SnapshotFinished{Failure{FailureCase::topologyChanged, {}}};
        } else {
            try {
                pending.stage = SnapshotFinished{op->request.text(body)};
            } catch (const TmuxPaneSnapshotRequest::Failure& failure) {
                pending.stage =
                    SnapshotFinished{Failure{FailureCase::invalidPaneSnapshot, failure.failureCase()}};
            }
        }
        return;
    }
    if (std::holds_alternative<PaneBytesOperation>(pending.operation)) {
        // An accepted input brings two replies: an empty one for if-shell, then the chosen
        // branch's, empty after send-keys or the refusal line after display-message. An error at
        // either point ends the request as rejected.
        Result<ByteVector> result = rejected();
        if (response.success) {
            if (std::holds_alternative<CommandWritten>(pending.stage)) {
                if (!body.empty()) return unexpected();
                pending.stage = PaneBranch{};
                return;
            }
            // The constant matches with its line feed because the parser ends each body line with
            // one.
            if (equals(body, TmuxControlCommand::paneInputRefusal)) {
                result = Failure{FailureCase::paneInputRefused, {}};
            } else if (body.empty()) {
                result = ByteVector{};
            } else {
                return unexpected();
            }
        }
        complete([&](Operation& done) {
            auto& input = std::get<PaneBytesOperation>(done);
            if (input.complete) input.complete(std::move(result));
        });
        return;
    }
    // Detach.
    if (!response.success) return closeWith(rejected());
    if (!body.empty()) return unexpected();
    // The reply alone is not the end; exitStep finishes the detach when %exit comes.
    pending.stage = DetachExit{};
}

// Takes the step that a settled stream allows; pending_ must be set and its stage one that
// waitsForQuiet accepts.
void TmuxControlClient::settleStep() {
    Pending& pending = *pending_;
    if (const auto* between = std::get_if<TopologyBetween>(&pending.stage)) {
        // A change between the listings already makes them unfit to combine, so list-panes is not
        // sent.
        if (pending.topologyChanged) {
            complete([](Operation& done) {
                auto& topology = std::get<TopologyOperation>(done);
                if (topology.complete) topology.complete(Failure{FailureCase::topologyChanged, {}});
            });
            return;
        }
        if (isStopping()) return;
        // The deadline armed for list-windows covers both commands.
        pending.stage = TopologyPanes{std::move(between->windows)};
        writeText(TmuxControlCommand::listPanes);
        return;
    }
    const bool changed = pending.topologyChanged;
    if (auto* finished = std::get_if<TopologyFinished>(&pending.stage)) {
        // A notification that came after the last reply still counts: a good inventory followed by
        // layout-change before the stream settles is delivered as topologyChanged.
        auto result = changed ? Result<TmuxInventory>(Failure{FailureCase::topologyChanged, {}})
                              : std::move(finished->result);
        complete([&](Operation& done) {
            auto& topology = std::get<TopologyOperation>(done);
            if (topology.complete) topology.complete(std::move(result));
        });
        return;
    }
    auto& snapshot = std::get<SnapshotFinished>(pending.stage);
    auto result = changed ? Result<std::string>(Failure{FailureCase::topologyChanged, {}})
                          : std::move(snapshot.result);
    complete([&](Operation& done) {
        auto& capture = std::get<SnapshotOperation>(done);
        if (capture.complete) capture.complete(std::move(result));
    });
}

// Only an %exit after tmux's empty success reply to detach-client is a clean end; one that comes
// earlier, in CommandWritten, is controlExit like any other.
void TmuxControlClient::exitStep() {
    if (pending_ && std::holds_alternative<DetachOperation>(pending_->operation) &&
        std::holds_alternative<DetachExit>(pending_->stage)) {
        // A detach has no completion of its own, so there is nothing to deliver.
        complete([](Operation&) {});
        closeWith({FailureCase::closed, {}}, true);
        return;
    }
    closeWith({FailureCase::controlExit, {}});
}

}  // namespace TermPTY
