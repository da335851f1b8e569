/*
 * Guards one packet that can be handed out once and withdrawn at any time. Every method works
 * under the lock of state_, so the live check and the action that follows it cannot be split by
 * another thread.
 */
#include "OmbryLibrary/agent/TerminalMCPApproval.h"

namespace OmbryLibrary {

TerminalMCPApproval::TerminalMCPApproval(Clock::time_point expires, std::string packet)
    : expires_(expires), state_(State{std::move(packet), false}) {}

std::optional<std::string> TerminalMCPApproval::take(Clock::time_point now) {
    return state_.withLock([&](State& state) {
        // Emptied before the live check, so a call that comes too late uses up the packet too.
        std::optional<std::string> packet = std::exchange(state.packet, std::nullopt);
        if (!isLive(state, now, expires_)) return std::optional<std::string>();
        return packet;
    });
}

void TerminalMCPApproval::revoke() {
    state_.withLock([](State& state) {
        state.revoked = true;
        state.packet.reset();
    });
}

std::variant<ssize_t, TerminalMCPApproval::NotLive> TerminalMCPApproval::whileLive(
    Clock::time_point now, const SendStep& step) {
    return state_.withLock([&](State& state) -> std::variant<ssize_t, NotLive> {
        if (!isLive(state, now, expires_)) return NotLive{};
        // Runs under the lock, so revoke() on another thread waits until the step has ended.
        return step();
    });
}

}  // namespace OmbryLibrary
