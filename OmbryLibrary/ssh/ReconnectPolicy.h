// What to do when the program of a remote pane ends: start its launch plan again after a delay,
// close quietly, or give up and leave the pane to the user. A pure decision over the exit status,
// the retries already made for the pane, the plan's autoReconnect flag and how long the ended
// session ran; the caller keeps the count.
//
// Invariants: only exit status 255 (ssh's connection error) is retried; at most maxAttempts
// retries follow one another unless a session lasted over freshSessionSeconds; delays double from
// one second and never exceed maximumDelaySeconds.
#pragma once

#include <cstdint>

namespace OmbryLibrary {

struct ReconnectPolicy {
    static constexpr std::int64_t maxAttempts = 5;
    static constexpr std::int32_t connectionLostStatus = 255;
    // A session that ran longer than this (strictly) starts the count afresh.
    static constexpr double freshSessionSeconds = 60;
    static constexpr double maximumDelaySeconds = 30;

    struct Decision {
        enum class Kind { retry, close, giveUp };
        Kind kind = Kind::giveUp;
        std::int64_t attempt = 0;  // retry only, counting from 1
        double delay = 0;          // retry only, seconds before the attempt

        static Decision retry(std::int64_t attempt, double delay) {
            return {Kind::retry, attempt, delay};
        }
        static Decision close() { return {Kind::close, 0, 0}; }
        static Decision giveUp() { return {Kind::giveUp, 0, 0}; }

        friend bool operator==(const Decision&, const Decision&) = default;
    };

    static Decision decide(std::int32_t exitStatus, std::int64_t attempts, bool autoReconnect,
                           double sessionDuration);
    // 2^(attempt - 1) seconds, an attempt below 1 taken as 1, at most maximumDelaySeconds.
    static double delay(std::int64_t attempt);
};

}  // namespace OmbryLibrary
