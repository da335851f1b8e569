// The one command-proposal window of an agent: available until its deadline, then one queued
// draft waiting for review, then under review, then spent. It only moves forward; every test
// asks whether now lies strictly before the deadline (monotonic clock). Owned by its grant on
// the main thread.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <variant>

namespace OmbryLibrary {

struct TerminalMCPProposalSlot {
    using Clock = std::chrono::steady_clock;
    // How long a queued draft waits for the user's review.
    static constexpr std::chrono::seconds reviewWindow{60};

    struct Available {
        Clock::time_point deadline;
        bool operator==(const Available&) const = default;
    };
    struct Queued {
        std::string command;
        Clock::time_point deadline;
        bool operator==(const Queued&) const = default;
    };
    struct Reviewing {
        std::string command;
        Clock::time_point deadline;
        bool operator==(const Reviewing&) const = default;
    };
    struct Spent {
        bool operator==(const Spent&) const = default;
    };
    using State = std::variant<Available, Queued, Reviewing, Spent>;

    State state;

    explicit TerminalMCPProposalSlot(Clock::time_point deadline) : state(Available{deadline}) {}

    bool isOpen(Clock::time_point now) const;
    // Queues a valid draft (exactly as sent) for review until now + reviewWindow; false and no
    // change when the slot is not available before its deadline or the draft is refused.
    bool enqueue(const std::string& command, Clock::time_point now);
    // The queued draft, now under review; none (and no change) otherwise.
    std::optional<std::string> beginReview(Clock::time_point now);
    // The reviewed draft when accepted in time; the slot is spent in every case.
    std::optional<std::string> finishReview(bool accepted, Clock::time_point now);
    void spend() { state = Spent{}; }
};

}  // namespace OmbryLibrary
