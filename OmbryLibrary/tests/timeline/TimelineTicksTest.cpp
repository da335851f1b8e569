/*
 * Checks how TimelineTicks chooses a step for a scale, places ticks on local time and writes their
 * labels. ICU's default time zone is shared by the whole process, so a test that depends on the
 * zone holds a DefaultZone until it ends. Dates are made from Unix seconds with
 * HistoryEntry::fromUnix before they reach the tick functions.
 */
#include <gtest/gtest.h>
#include <unicode/timezone.h>

#include <cmath>
#include <memory>
#include <string>

#include "OmbryLibrary/history/HistoryEntry.h"
#include "OmbryLibrary/timeline/TimelineTicks.h"

namespace OmbryLibrary {
namespace {

// Sets ICU's default time zone for one test and restores the previous one.
class DefaultZone {
  public:
    explicit DefaultZone(const char* id) : saved_(icu::TimeZone::createDefault()) {
        // adoptDefault takes ownership of the zone, which is why the destructor releases saved_
        // instead of passing a plain pointer to it.
        icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone(id));
    }
    ~DefaultZone() { icu::TimeZone::adoptDefault(saved_.release()); }

  private:
    std::unique_ptr<icu::TimeZone> saved_;
};

TEST(TimelineTicksTest, StepIsTheFirstAtLeastNinetyPointsWideElseTheCoarsest) {
    struct Case {
        double secondsPerPoint;
        double step;
        std::string skeleton;
    };
    // A scale of 40 needs 40 * 90 = 3600 s, which the hour step just meets; 100 needs 9000 and
    // gets 10800. 30'000 needs 2,700,000, more than any step, and gets the coarsest.
    const Case cases[] = {{0.002, 1, "Hms"},         {1, 300, "Hm"},
                          {40, 3600, "Hm"},          {100, 10800, "dMMMHm"},
                          {1'000, 604800, "dMMM"},   {6'000, 604800, "dMMM"},
                          {30'000, 2592000, "MMMy"}, {25'920, 2592000, "MMMy"}};
    for (const Case& c : cases) {
        const auto step = TimelineTicks::step(c.secondsPerPoint);
        EXPECT_EQ(step.seconds, c.step) << c.secondsPerPoint;
        EXPECT_EQ(step.skeleton, c.skeleton) << c.secondsPerPoint;
    }
}

TEST(TimelineTicksTest, TicksFallOnLocalMultiplesOfTheStep) {
    DefaultZone zone("Etc/GMT-2");  // two hours east of GMT
    const double start = HistoryEntry::fromUnix(1'766'000'000.0 + 1234);
    const auto ticks = TimelineTicks::ticks(start, start + 86'400, 10'800);
    // The start lies 3234 s after a local multiple of three hours, so one tick falls before it and
    // eight more fit into the day.
    ASSERT_EQ(ticks.size(), 9U);
    EXPECT_LE(ticks.front(), start);
    EXPECT_GT(ticks.front() + 10'800, start);
    for (double tick : ticks) {
        // The epoch offset leads back to Unix seconds, and 7'200 moves them to local time.
        const double localHour =
            std::fmod((tick + HistoryEntry::unixEpochOffset + 7'200) / 3'600, 24);
        EXPECT_EQ(std::fmod(localHour, 3), 0) << localHour;
    }
    EXPECT_EQ(TimelineTicks::localOffset(start), 7'200);
}

TEST(TimelineTicksTest, NonFiniteRangesGiveNoTicksAndTheCountIsBounded) {
    EXPECT_TRUE(TimelineTicks::ticks(NAN, 10, 1).empty());
    EXPECT_TRUE(TimelineTicks::ticks(0, INFINITY, 1).empty());
    EXPECT_TRUE(TimelineTicks::ticks(0, 10, 0).empty());
    // One tick per second would make a trillion here.
    EXPECT_LE(TimelineTicks::ticks(0, 1e12, 1).size(), 10'000U);
}

TEST(TimelineTicksTest, LabelsFollowTheSkeletonInTheLocalZone) {
    DefaultZone zone("Etc/GMT-2");
    // 2025-12-17 20:33:20 UTC is 22:33:20 two hours east.
    const double date = HistoryEntry::fromUnix(1'766'003'600.0);
    // Only parts are looked for, since the order and separators of a skeleton's fields depend on
    // the locale.
    const std::string minutes = TimelineTicks::label(date, "Hm");
    EXPECT_NE(minutes.find("22"), std::string::npos) << minutes;
    EXPECT_NE(minutes.find("33"), std::string::npos) << minutes;
    const std::string month = TimelineTicks::label(date, "MMMy");
    EXPECT_NE(month.find("2025"), std::string::npos) << month;
}

}  // namespace
}  // namespace OmbryLibrary
