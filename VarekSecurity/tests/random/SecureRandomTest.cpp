/*
 * Checks the limits on how many random bytes may be requested, that separate requests differ, and
 * that failures work as values in comparisons and hash sets.
 */
#include <gtest/gtest.h>

#include <unordered_set>

#include "VarekSecurity/random/SecureRandom.h"

namespace {

using VarekSecurity::SecureRandom;

TEST(SecureRandomTest, RefusesCountsOutsideOneToSixtyFiveThousandFiveHundredThirtySix) {
    // Just outside both ends, and far beyond 32 bits: a count cut to 32 bits would turn 1 << 40
    // into 0 and report the wrong value.
    for (const std::int64_t count :
         {std::int64_t{0}, std::int64_t{-1}, std::int64_t{65'537}, std::int64_t{1} << 40}) {
        try {
            (void)SecureRandom::bytes(count);
            ADD_FAILURE() << "accepted " << count;
        } catch (const SecureRandom::Failure& failure) {
            EXPECT_EQ(failure, SecureRandom::Failure::invalidCount(count));
        }
    }
    EXPECT_EQ(SecureRandom::bytes(1).size(), 1u);
    EXPECT_EQ(SecureRandom::bytes(65'536).size(), 65'536u);
}

TEST(SecureRandomTest, TwoRequestsGiveDifferentBytes) {
    // Two equal results of 32 random bytes are too unlikely to occur by chance.
    EXPECT_NE(SecureRandom::bytes(32), SecureRandom::bytes(32));
}

TEST(SecureRandomTest, FailuresCompareAndHashByCaseAndValue) {
    using Failure = SecureRandom::Failure;
    EXPECT_EQ(Failure::invalidCount(5), Failure::invalidCount(5));
    EXPECT_FALSE(Failure::invalidCount(5) == Failure::invalidCount(6));
    EXPECT_FALSE(Failure::invalidCount(5) == Failure::generatorFailed(5));
    // The repeated failure collapses into one entry, leaving two.
    const std::unordered_set<Failure> failures{Failure::invalidCount(5), Failure::invalidCount(5),
                                               Failure::generatorFailed(-1)};
    EXPECT_EQ(failures.size(), 2u);
}

}  // namespace
