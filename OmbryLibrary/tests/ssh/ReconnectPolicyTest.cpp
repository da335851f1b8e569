/*
 * Checks what happens after an ssh session ends: decide() weighs exit status, attempts so far, the
 * reconnect setting and the session's length in seconds, and answers close, give up, or retry with
 * an attempt number and a delay.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "OmbryLibrary/ssh/ReconnectPolicy.h"

using OmbryLibrary::ReconnectPolicy;
using Decision = ReconnectPolicy::Decision;

namespace {

TEST(ReconnectPolicy, Decides) {
    struct Case {
        std::int32_t status;
        std::int64_t attempts;
        bool autoReconnect;
        double duration;
        Decision expected;
    };
    // Only 255, the status ssh uses for its own errors, is retried, at most five times in a row. A
    // session longer than 60 seconds restarts the count, so after five attempts 60.5 gives
    // retry(1, 1) and exactly 60 gives up. Negative counts act as zero.
    const Case cases[] = {
        {0, 4, true, 10, Decision::close()},
        {0, 0, false, 0, Decision::close()},
        {1, 0, true, 10, Decision::giveUp()},
        {130, 0, true, 10, Decision::giveUp()},
        {-1, 0, true, 10, Decision::giveUp()},
        {255, 0, false, 10, Decision::giveUp()},
        {255, 0, true, 10, Decision::retry(1, 1)},
        {255, 1, true, 10, Decision::retry(2, 2)},
        {255, 2, true, 10, Decision::retry(3, 4)},
        {255, 3, true, 10, Decision::retry(4, 8)},
        {255, 4, true, 10, Decision::retry(5, 16)},
        {255, 5, true, 10, Decision::giveUp()},
        {255, std::numeric_limits<std::int64_t>::max(), true, 10, Decision::giveUp()},
        {255, 5, true, 61, Decision::retry(1, 1)},
        {255, 5, true, 60.5, Decision::retry(1, 1)},
        {255, 5, true, 60, Decision::giveUp()},
        {255, 4, true, 60, Decision::retry(5, 16)},
        {255, -3, true, 10, Decision::retry(1, 1)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReconnectPolicy::decide(c.status, c.attempts, c.autoReconnect, c.duration),
                  c.expected)
            << c.status << " after " << c.attempts << " attempts, " << c.duration << " s";
    }
}

TEST(ReconnectPolicy, DelayDoublesUpToThirtySeconds) {
    struct Case {
        std::int64_t attempt;
        double delay;
    };
    // The sixth delay would be 32 and is capped at 30. The extreme attempts require clamping
    // before any doubling, which would overflow.
    const Case cases[] = {
        {std::numeric_limits<std::int64_t>::min(), 1},
        {0, 1},
        {1, 1},
        {2, 2},
        {5, 16},
        {6, 30},
        {7, 30},
        {std::numeric_limits<std::int64_t>::max(), 30},
    };
    for (const auto& c : cases) EXPECT_EQ(ReconnectPolicy::delay(c.attempt), c.delay) << c.attempt;
}

// Attempt number and delay both take part in the comparison.
TEST(ReconnectPolicy, OnlyRetriesCompareTheirPayload) {
    EXPECT_EQ(Decision::retry(2, 2), Decision::retry(2, 2));
    EXPECT_NE(Decision::retry(2, 2), Decision::retry(2, 4));
    EXPECT_NE(Decision::retry(2, 2), Decision::retry(3, 2));
    EXPECT_NE(Decision::close(), Decision::giveUp());
}

}  // namespace
