// App lock settings: validity, the JSON form, equality; and the relock decision.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "VarekSecurity/applock/AppLockSettings.h"
#include "VarekSecurity/applock/RelockPolicy.h"

namespace {

using namespace VarekSecurity;
using namespace std::chrono_literals;

constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

AppLockSettings with(double grace, std::optional<double> idle, bool enabled = true) {
    return {enabled, grace, idle, false, AuthPolicy::deviceOwner};
}

TEST(AppLockSettingsTest, Validity) {
    struct Row {
        double grace;
        std::optional<double> idle;
        bool valid;
    };
    // The grace period may run from 0 to 31,536,000 seconds, which is 365 days, with both ends
    // included. The idle timeout has the same upper end but must be greater than 0, so 0.001
    // passes and both zeros fail. NaN fails in either field.
    const std::vector<Row> rows{
        {0, std::nullopt, true},           {-0.0, std::nullopt, true},
        {31'536'000, std::nullopt, true},  {31'536'000.5, std::nullopt, false},
        {-1, std::nullopt, false},         {nan, std::nullopt, false},
        {infinity, std::nullopt, false},   {-infinity, std::nullopt, false},
        {60, 0, false},                    {60, -0.0, false},
        {60, 31'536'000, true},            {60, 31'536'001, false},
        {60, 0.001, true},                 {60, nan, false},
        {60, infinity, false},
    };
    for (const auto& row : rows) {
        // The -42 only marks a missing timeout in the failure message; it is never tested as a
        // value.
        EXPECT_EQ(with(row.grace, row.idle).isValid(), row.valid)
            << row.grace << " " << row.idle.value_or(-42);
    }
    EXPECT_TRUE(AppLockSettings::lockedDown().isValid());
    // The fallback has the lock on with no grace period and no idle timeout, and has to be valid
    // itself, since it replaces invalid settings.
    EXPECT_EQ(AppLockSettings::lockedDown(), with(0, std::nullopt));
}

TEST(AppLockSettingsTest, TheJsonFormRoundTripsEvenInvalidValues) {
    // The last value breaks both limits. Decoding must return it unchanged and leave the judgment
    // to isValid().
    const std::vector<AppLockSettings> values{
        {true, 60, 300, true, AuthPolicy::biometricsOrCompanion},
        {false, 0.5, std::nullopt, false, AuthPolicy::biometricsOnly},
        with(-5, 0),
    };
    for (const auto& value : values) {
        EXPECT_EQ(AppLockSettings::decoded(value.encoded()), value);
    }
    // A missing timeout is left out of the JSON and not written as null, although reading accepts
    // both forms.
    EXPECT_FALSE(values[1].toJson().contains("idleTimeoutSeconds"));
    EXPECT_EQ(values[0].toJson()["policy"], "biometricsOrCompanion");
}

TEST(AppLockSettingsTest, DecodingRules) {
    // The grace period is written as an integer here and still has to load as a double. The
    // unknown key must not cause a failure.
    const auto base = nlohmann::json{{"enabled", true},
                                     {"gracePeriodSeconds", 10},
                                     {"obscureWhenInactive", false},
                                     {"policy", "deviceOwner"},
                                     {"extra", "ignored"}};
    EXPECT_EQ(AppLockSettings::fromJson(base), with(10, std::nullopt));
    auto withNull = base;
    withNull["idleTimeoutSeconds"] = nullptr;
    EXPECT_EQ(AppLockSettings::fromJson(withNull).idleTimeoutSeconds, std::nullopt);

    // Wrong types are not converted: 1 is no boolean and "10" is no number. Only the idle timeout
    // may be missing or null.
    const std::vector<std::function<void(nlohmann::json&)>> damages{
        [](auto& json) { json.erase("policy"); },
        [](auto& json) { json["policy"] = "faceOnly"; },
        [](auto& json) { json.erase("enabled"); },
        [](auto& json) { json["enabled"] = 1; },
        [](auto& json) { json["gracePeriodSeconds"] = "10"; },
        [](auto& json) { json["obscureWhenInactive"] = nullptr; },
        [](auto& json) { json["idleTimeoutSeconds"] = "300"; },
        [](auto& json) { json = nlohmann::json::array(); },
    };
    for (const auto& damage : damages) {
        // Each damage starts from a new copy, so exactly one thing is wrong at a time.
        auto json = base;
        damage(json);
        const auto text = json.dump();
        // An unknown policy name is a well-formed string, yet it has to fail with the same
        // exception family as a parse or type error.
        EXPECT_THROW(AppLockSettings::decoded({text.begin(), text.end()}), nlohmann::json::exception)
            << text;
    }
    const std::string broken = "{\"enabled\": tr";
    EXPECT_THROW(AppLockSettings::decoded({broken.begin(), broken.end()}), nlohmann::json::exception);
}

TEST(AppLockSettingsTest, SignedZerosAreEqualAndHashAlike) {
    const auto positive = with(0.0, std::nullopt);
    const auto negative = with(-0.0, std::nullopt);
    EXPECT_EQ(positive, negative);
    // 0.0 and -0.0 compare equal although their bits differ. Equal values need equal hashes, or an
    // unordered container could miss an entry that is there.
    EXPECT_EQ(std::hash<AppLockSettings>{}(positive), std::hash<AppLockSettings>{}(negative));
}

TEST(RelockPolicyTest, Decisions) {
    using Event = RelockEvent;
    struct Row {
        Event event;
        AppLockSettings settings;
        bool relock;
    };
    const auto grace60 = with(60, std::nullopt);
    const auto idle300 = with(60, 300);
    // The rules apply in order: lock off, then invalid settings, then the event itself. Leaving
    // relocks only with a grace period of exactly 0; with 0.5 the decision waits for the return.
    // Elapsed times that equal the limit relock, and without an idle timeout even a year of idling
    // does not.
    const std::vector<Row> rows{
        // Lock off: never, even with invalid settings.
        {Event::systemLocked(), with(-1, 0, false), false},
        {Event::leftForeground(), with(0, std::nullopt, false), false},
        // Invalid: always.
        {Event::idle(0s), with(-1, std::nullopt), true},
        {Event::returnedToForeground(0s), with(nan, std::nullopt), true},
        {Event::leftForeground(), with(0, std::nullopt), true},
        {Event::leftForeground(), with(0.5, std::nullopt), false},
        {Event::systemLocked(), grace60, true},
        {Event::returnedToForeground(60s), grace60, true},
        {Event::returnedToForeground(60s - 1ns), grace60, false},
        {Event::returnedToForeground(59s), grace60, false},
        {Event::idle(std::chrono::hours(24 * 365)), grace60, false},
        {Event::idle(300s), idle300, true},
        {Event::idle(300s - 1ns), idle300, false},
    };
    for (std::size_t index = 0; index < rows.size(); ++index) {
        EXPECT_EQ(RelockPolicy::shouldRelock(rows[index].event, rows[index].settings),
                  rows[index].relock)
            << "row " << index;
    }
    // Equality takes in both the kind of event and its duration, so two kinds with the same 1s
    // still differ.
    EXPECT_EQ(Event::idle(1s), Event::idle(1s));
    EXPECT_NE(Event::idle(1s), Event::returnedToForeground(1s));
}

}  // namespace
