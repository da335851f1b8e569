// Phrases read in Europe/Paris around its daylight-saving changes, with a Monday-first and a
// Sunday-first locale, through the default calendar as the application builds it.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>
#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string>

#include "OmbryLibrary/history/HistoryQueryPlan.h"
#include "ai-core/base/UnicodeText.h"

namespace OmbryLibrary {
namespace {

using Status = HistoryFilter::Status;
using Dates = HistoryQueryPlan::Dates;

// Plan bounds and entry times share the scale that fromUnix produces; the constants below stay in
// Unix seconds until they pass through here.
double since2001(double unix) {
    return HistoryEntry::fromUnix(unix);
}

// Unix seconds of instants in Europe/Paris, 2024.
constexpr double sunday31MarchMidnightCET = 1'711'839'600;  // 2024-03-30T23:00Z
// 82,800 seconds after the midnight before it, so 31 March lasts 23 hours.
constexpr double monday1AprilMidnightCEST = 1'711'922'400;  // 2024-03-31T22:00Z
// 39,600 seconds after midnight: noon comes eleven hours into the day, as the clock skips from
// 02:00 to 03:00.
constexpr double sunday31MarchNoonCEST = 1'711'879'200;     // 2024-03-31T10:00Z
constexpr double day = 86'400;

// TZ and the default locale set for one test, the default calendar made as the application
// makes it; both restored afterwards.
class CalendarScope {
  public:
    // The old locale is saved in the initialiser list, before the body replaces the default.
    CalendarScope(const char* zone, const char* locale) : oldLocale_(icu::Locale::getDefault()) {
        const char* old = ::getenv("TZ");
        if (old) oldZone_ = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
        // ICU finds the host zone through TZ, so the variable and tzset come first. adoptDefault
        // takes ownership of the returned zone.
        icu::TimeZone::adoptDefault(icu::TimeZone::detectHostTimeZone());
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale(locale), status);
        // Uses the default zone and locale, so it must follow both changes. The locale decides on
        // which day a week starts: Monday for fr_FR, Sunday for en_US.
        calendar_.reset(icu::Calendar::createInstance(status));
        EXPECT_TRUE(U_SUCCESS(status));
    }
    ~CalendarScope() {
        // A TZ that was not set is removed again, since an empty value would not mean the same as
        // none.
        if (oldZone_) {
            ::setenv("TZ", oldZone_->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
        // ICU keeps its own default zone; restoring TZ alone would leave Paris in place for later
        // tests.
        icu::TimeZone::adoptDefault(icu::TimeZone::detectHostTimeZone());
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(oldLocale_, status);
    }
    // The reference lives as long as the scope, so the scope must be a named local and not a
    // temporary.
    const icu::Calendar& calendar() const { return *calendar_; }

  private:
    std::optional<std::string> oldZone_;
    icu::Locale oldLocale_;
    std::unique_ptr<icu::Calendar> calendar_;
};

// One phrase with the status and range it must give. A status without a date word expects nullopt
// for the dates.
struct Expected {
    const char* phrase;
    Status status;
    std::optional<Dates> dates;  // unix seconds
};

// Parses each phrase at the same instant and compares the whole plan. A failed ASSERT leaves this
// function, so the remaining phrases of the table go unchecked while the calling test continues.
void expectPlans(const icu::Calendar& calendar, double nowUnix,
                 std::initializer_list<Expected> cases) {
    for (const auto& test : cases) {
        const auto plan = HistoryQueryPlan::parse(test.phrase, calendar, since2001(nowUnix));
        ASSERT_TRUE(plan) << test.phrase;
        EXPECT_EQ(plan->filter().status, test.status) << test.phrase;
        // A neutral filter with the status alone changed shows that the phrase set no other filter
        // field.
        HistoryFilter neutral = HistoryFilter::neutral();
        neutral.status = test.status;
        EXPECT_EQ(plan->filter(), neutral) << test.phrase;
        // Presence is compared first, because the bounds below are read through the optional.
        ASSERT_EQ(plan->dates().has_value(), test.dates.has_value()) << test.phrase;
        if (!test.dates) continue;
        // Both sides go through since2001, so the doubles can be compared exactly.
        EXPECT_EQ(plan->dates()->lowerBound, since2001(test.dates->lowerBound)) << test.phrase;
        EXPECT_EQ(plan->dates()->upperBound, since2001(test.dates->upperBound)) << test.phrase;
    }
}

TEST(HistoryQueryPlanTest, mondayFirstWeekWithTheSpringChange) {
    const CalendarScope scope("Europe/Paris", "fr_FR");
    const Dates today{sunday31MarchMidnightCET, monday1AprilMidnightCEST};  // 23 hours
    // Subtracting a fixed 86,400 seconds is right here because 30 March is an ordinary day.
    const Dates yesterday{sunday31MarchMidnightCET - day, sunday31MarchMidnightCET};
    // On a Sunday the week began on the Monday six days earlier; it is an hour short.
    const Dates thisWeek{sunday31MarchMidnightCET - 6 * day, monday1AprilMidnightCEST};
    // Monday 18 March to Monday 25 March, both midnights in winter time, so whole days can be
    // subtracted.
    const Dates lastWeek{sunday31MarchMidnightCET - 13 * day, sunday31MarchMidnightCET - 6 * day};
    EXPECT_EQ(today.upperBound - today.lowerBound, 23 * 3600);
    // 168 hours less the skipped one: 167.
    EXPECT_EQ(thisWeek.upperBound - thisWeek.lowerBound, 7 * day - 3600);
    // The phrases vary letter case, repeated and no-break spaces, straight and curly apostrophes,
    // and accents that are composed, combining or left out. All of these must lead to the same
    // plan as the plain spelling.
    expectPlans(scope.calendar(), sunday31MarchNoonCEST,
                {
                    {"today", Status::any, today},
                    {"Today", Status::any, today},
                    {"  today \u00a0", Status::any, today},
                    {"TODAY", Status::any, today},
                    {"yesterday", Status::any, yesterday},
                    {"this week", Status::any, thisWeek},
                    {"last week", Status::any, lastWeek},
                    {"succeeded", Status::succeeded, std::nullopt},
                    {"successful commands", Status::succeeded, std::nullopt},
                    {"failed", Status::failed, std::nullopt},
                    {"failed commands", Status::failed, std::nullopt},
                    {"succeeded today", Status::succeeded, today},
                    {"successful commands yesterday", Status::succeeded, yesterday},
                    {"failed this week", Status::failed, thisWeek},
                    {"failed   commands    today", Status::failed, today},
                    {"Failed Commands Last Week", Status::failed, lastWeek},
                    {"aujourd'hui", Status::any, today},
                    {"Aujourd\u2019hui", Status::any, today},
                    {"AUJOURD\u2019HUI", Status::any, today},
                    {"hier", Status::any, yesterday},
                    {"cette semaine", Status::any, thisWeek},
                    {"la semaine derni\u00e8re", Status::any, lastWeek},
                    {"la semaine derniere", Status::any, lastWeek},
                    {"La Semaine Derni\u0065\u0300re", Status::any, lastWeek},
                    {"r\u00e9ussies", Status::succeeded, std::nullopt},
                    {"reussies", Status::succeeded, std::nullopt},
                    {"commandes r\u00e9ussies", Status::succeeded, std::nullopt},
                    {"en \u00e9chec", Status::failed, std::nullopt},
                    {"EN \u00c9CHEC", Status::failed, std::nullopt},
                    {"commandes en \u00e9chec", Status::failed, std::nullopt},
                    {"commandes r\u00e9ussies hier", Status::succeeded, yesterday},
                    {"Commandes r\u00e9ussies cette semaine", Status::succeeded, thisWeek},
                    {"r\u00e9ussies aujourd\u2019hui", Status::succeeded, today},
                    {"en \u00e9chec la semaine derni\u00e8re", Status::failed, lastWeek},
                    {"commandes en echec aujourd'hui", Status::failed, today},
                });
}

TEST(HistoryQueryPlanTest, sundayFirstWeekWithTheSpringChange) {
    const CalendarScope scope("Europe/Paris", "en_US");
    // On a Sunday the week starts that same Sunday; it still holds the change.
    const Dates thisWeek{sunday31MarchMidnightCET, monday1AprilMidnightCEST + 6 * day};
    // Sunday 24 March to Sunday 31 March. It ends where the clock change day begins, so it has its
    // full 168 hours.
    const Dates lastWeek{sunday31MarchMidnightCET - 7 * day, sunday31MarchMidnightCET};
    EXPECT_EQ(thisWeek.upperBound - thisWeek.lowerBound, 7 * day - 3600);
    expectPlans(scope.calendar(), sunday31MarchNoonCEST,
                {
                    {"this week", Status::any, thisWeek},
                    {"cette semaine", Status::any, thisWeek},
                    {"last week", Status::any, lastWeek},
                    {"failed commands last week", Status::failed, lastWeek},
                    {"la semaine derni\u00e8re", Status::any, lastWeek},
                });
}

TEST(HistoryQueryPlanTest, autumnDayIsTwentyFiveHours) {
    const CalendarScope scope("Europe/Paris", "fr_FR");
    // 2024-10-27: from 00:00 CEST (22:00Z the day before) to 00:00 CET on the 28th.
    const Dates today{1'729'980'000, 1'730'070'000};
    EXPECT_EQ(today.upperBound - today.lowerBound, 25 * 3600);
    // Now is 50,000 seconds into the day, 13:53:20 after midnight, yet the clock shows 12:53:20.
    // Going back by the clock reading would miss the start of the day by an hour.
    expectPlans(scope.calendar(), 1'730'030'000,
                {{"today", Status::any, today}, {"aujourd\u2019hui", Status::any, today}});
}

TEST(HistoryQueryPlanTest, yesterdayJustAfterMidnightIsTheWholePreviousDay) {
    const CalendarScope scope("Europe/Paris", "en_GB");
    // 2024-04-02 00:30 CEST.
    const double midnight = monday1AprilMidnightCEST + day;
    // Half an hour past midnight. Counting 24 hours back from now would start at 00:30 on 1 April
    // instead of midnight.
    expectPlans(scope.calendar(), midnight + 1800,
                {{"yesterday", Status::any, Dates{monday1AprilMidnightCEST, midnight}}});
}

TEST(HistoryQueryPlanTest, phrasesOutsideTheVocabularyGiveNoPlan) {
    const CalendarScope scope("Europe/Paris", "fr_FR");
    const double now = since2001(sunday31MarchNoonCEST);
    // One byte over the 128 that parse accepts.
    const std::string ascii129(129, 'a');
    std::string accents;
    while (accents.size() < 126) accents += "x";
    accents += "\u00e9";  // 128 bytes: parsed, and not a phrase
    // A status must come before a date word, and both must be in one language: "today failed" and
    // "failed hier" are refused. "successful" and "commandes" are incomplete alone. Tabs, line
    // breaks and invisible characters do not count as blanks, even at the end, and the left quote
    // U+2018 is not taken for an apostrophe. The last phrase is not valid UTF-8.
    const char* refused[] = {
        "",
        "   ",
        "to day",
        "successful",
        "today failed",
        "failed hier",
        "reussies today",
        "yesterday please",
        "failed today today",
        "this  week please",
        "today\t",
        "failed\ttoday",
        "failed\ntoday",
        "today\r",
        "to\u200bday",
        "today\u00ad",
        "today\u2028",
        "hier\u0085",
        "aujourd\u2018hui",
        "commandes",
        "la semaine",
        "semaine derniere",
        "\xff today",
    };
    for (const char* phrase : refused)
        EXPECT_FALSE(HistoryQueryPlan::parse(phrase, scope.calendar(), now)) << phrase;
    // These two are no phrases at any length; the padded ones below are what show where the limit
    // lies.
    EXPECT_FALSE(HistoryQueryPlan::parse(ascii129, scope.calendar(), now));
    EXPECT_FALSE(HistoryQueryPlan::parse(accents, scope.calendar(), now));
    // 128 bytes with the phrase inside blanks are parsed; 129 are not, an é counting two.
    std::string padded = "today" + std::string(123, ' ');
    ASSERT_EQ(padded.size(), 128u);
    EXPECT_TRUE(HistoryQueryPlan::parse(padded, scope.calendar(), now));
    EXPECT_FALSE(HistoryQueryPlan::parse(padded + " ", scope.calendar(), now));
    // Nine bytes of word, as the accented letter takes two, plus 119 spaces make 128. Counted in
    // characters this would be 127, and the extra space below would still fit.
    std::string frenchPadded = "r\u00e9ussies" + std::string(119, ' ');
    ASSERT_EQ(frenchPadded.size(), 128u);
    EXPECT_TRUE(HistoryQueryPlan::parse(frenchPadded, scope.calendar(), now));
    EXPECT_FALSE(HistoryQueryPlan::parse(frenchPadded + " ", scope.calendar(), now));
}

TEST(HistoryQueryPlanTest, aNowTheCalendarCannotPlaceGivesNoPlan) {
    const CalendarScope scope("Europe/Paris", "fr_FR");
    // The first three are not finite; 1e300 is finite but far beyond what a calendar can place.
    for (const double now : {std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(), std::nan(""), 1e300}) {
        EXPECT_FALSE(HistoryQueryPlan::parse("today", scope.calendar(), now)) << now;
    }
    // A status alone needs no calendar, but a non-finite now still gives nothing.
    EXPECT_FALSE(HistoryQueryPlan::parse("failed", scope.calendar(), std::nan("")));
    EXPECT_TRUE(HistoryQueryPlan::parse("failed", scope.calendar(), 1e300));
}

TEST(HistoryQueryPlanTest, matchesTheHalfOpenRangeAndTheStatus) {
    const CalendarScope scope("Europe/Paris", "fr_FR");
    const auto plan =
        HistoryQueryPlan::parse("failed today", scope.calendar(), since2001(sunday31MarchNoonCEST));
    ASSERT_TRUE(plan);
    HistoryEntry entry;
    entry.exitCode = 1;
    // The lower bound itself belongs to the range, the upper one does not.
    entry.startedAt = plan->dates()->lowerBound;
    EXPECT_TRUE(plan->matches(entry));
    entry.startedAt = plan->dates()->upperBound;
    EXPECT_FALSE(plan->matches(entry));
    // The largest double below the upper bound, so no gap is left before the end of the day.
    entry.startedAt = std::nextafter(plan->dates()->upperBound, 0.0);
    EXPECT_TRUE(plan->matches(entry));
    // The time still lies inside the range, so the status alone rejects the entry.
    entry.exitCode = 0;
    EXPECT_FALSE(plan->matches(entry));
    // Plans compare by meaning: other case and spacing give an equal plan.
    const auto again = HistoryQueryPlan::parse("  FAILED  today", scope.calendar(),
                                               since2001(sunday31MarchNoonCEST));
    EXPECT_EQ(plan, again);
    // The missing dates make this plan differ. Now may be 0, as a status alone needs no calendar.
    EXPECT_NE(plan, HistoryQueryPlan::parse("failed", scope.calendar(), 0));
    // Same status, other range: the dates take part in the comparison too.
    EXPECT_NE(plan, HistoryQueryPlan::parse("failed yesterday", scope.calendar(),
                                            since2001(sunday31MarchNoonCEST)));
}

// Random bytes and random scalars never crash the parser and never form a phrase by chance.
TEST(HistoryQueryPlanTest, hostilePhrases) {
    const CalendarScope scope("Europe/Paris", "fr_FR");
    // A fixed seed repeats the same phrases on each run, so the round printed on failure is enough
    // to find one again.
    std::mt19937 random(131);
    for (int round = 0; round < 20'000; ++round) {
        std::string phrase;
        // Up to 139 steps, so odd rounds fall on both sides of the 128-byte limit. In even rounds
        // a scalar can take four bytes and many phrases pass the limit sooner.
        const std::size_t length = random() % 140;
        for (std::size_t at = 0; at < length; ++at) {
            if (round % 2) {
                phrase.push_back(static_cast<char>(random() % 256));
            } else {
                // Scalars from every plane, surrogates and non-characters included as bytes.
                const char32_t scalar = static_cast<char32_t>(random() % 0x110000);
                // Surrogates have no UTF-8 form, so they are skipped here and the phrase gets
                // shorter; the raw bytes of the odd rounds can still contain such sequences.
                if (scalar >= 0xD800 && scalar <= 0xDFFF) continue;
                VarekAICore::appendScalar(phrase, scalar);
            }
        }
        const auto plan = HistoryQueryPlan::parse(phrase, scope.calendar(), 0);
        EXPECT_FALSE(plan) << round;
    }
}

TEST(HistoryQueryPlanTest, normalisation) {
    // Ends are trimmed, runs of blanks become one space, a no-break space counts as a blank, and
    // case and accents are dropped.
    EXPECT_EQ(HistoryQueryPlan::normalized("  Commandes   R\u00c9USSIES\u00a0Hier "),
              "commandes reussies hier");
    // The curly apostrophe becomes the ASCII one, so one vocabulary entry serves both spellings.
    EXPECT_EQ(HistoryQueryPlan::normalized("Aujourd\u2019hui"), "aujourd'hui");
    // A combining accent is dropped like a composed one.
    EXPECT_EQ(HistoryQueryPlan::normalized("la semaine derni\u0065\u0300re"),
              "la semaine derniere");
}

}  // namespace
}  // namespace OmbryLibrary
