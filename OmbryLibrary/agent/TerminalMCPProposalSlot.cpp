/*
 * Moves one command proposal through its variant states, where each step tests both the current
 * state and the deadline stored in it. enqueue, beginReview and finishReview have to come in that
 * order; a call out of turn returns nothing, and finishReview then still spends the slot. No timer
 * runs here, so an expired draft stays stored until a later call replaces the state.
 */
#include "OmbryLibrary/agent/TerminalMCPProposalSlot.h"

#include "OmbryLibrary/agent/TerminalMCPWire.h"

namespace OmbryLibrary {

bool TerminalMCPProposalSlot::isOpen(Clock::time_point now) const {
    return std::visit(
        [now](const auto& current) {
            if constexpr (std::is_same_v<std::decay_t<decltype(current)>, Spent>)
                return false;
            else
                return now < current.deadline;
        },
        state);
}

bool TerminalMCPProposalSlot::enqueue(const std::string& command, Clock::time_point now) {
    const auto* available = std::get_if<Available>(&state);
    if (!available || !(now < available->deadline)) return false;
    if (!TerminalMCPWire::isProposableCommand(command)) return false;
    // The review time starts afresh: a draft queued one second before the slot's deadline still
    // gets its full 60 seconds.
    state = Queued{command, now + reviewWindow};
    return true;
}

std::optional<std::string> TerminalMCPProposalSlot::beginReview(Clock::time_point now) {
    auto* queued = std::get_if<Queued>(&state);
    if (!queued || !(now < queued->deadline)) return std::nullopt;
    std::string command = queued->command;
    // The deadline is carried over, not renewed: a review begun 50 seconds after queuing has 10
    // left.
    state = Reviewing{command, queued->deadline};
    return command;
}

std::optional<std::string> TerminalMCPProposalSlot::finishReview(bool accepted,
                                                                 Clock::time_point now) {
    std::optional<std::string> result;
    if (auto* reviewing = std::get_if<Reviewing>(&state);
        accepted && reviewing && now < reviewing->deadline)
        result = std::move(reviewing->command);
    state = Spent{};
    return result;
}

}  // namespace OmbryLibrary
