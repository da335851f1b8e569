/*
 * Pins where the unit changes and how each form rounds: the raw seconds choose the unit, so 0.9996
 * stays "1000 ms" and 59.99 "60.0 s", while minutes drop the fraction of 3599.9.
 */
#include <gtest/gtest.h>

#include "OmbryLibrary/timeline/TimelineDuration.h"

namespace OmbryLibrary {
namespace {

TEST(TimelineDurationTest, EachRangeHasItsForm) {
    const std::pair<double, const char*> cases[] = {
        {0, "0 ms"},       {0.25, "250 ms"},   {0.9996, "1000 ms"},     {12.34, "12.3 s"},
        {59.99, "60.0 s"}, {61, "1 min 01 s"}, {3599.9, "59 min 59 s"}, {3600, "1.0 h"},
        {90'000, "25.0 h"}};
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(timelineDurationText(seconds), text) << seconds;
}

}  // namespace
}  // namespace OmbryLibrary
