/*
 * Checks the texts made from a pane's title details: durations, status marks, the spoken summary,
 * the tool tip and the cleaned title. The details are a plain value here, so the tests set fields
 * and read the texts again without building a pane.
 */
#include <gtest/gtest.h>

#include "app/pane/PaneTitleInfo.h"
#include "app/tests/support/QtApp.h"

using namespace Ombry;

TEST(PaneTitleInfoTest, DurationsCompactAndSpoken) {
    Ombry::Testing::qtApp();
    // Spoken durations drop the seconds from one minute on, without rounding: 119 is "1m 59s" but
    // "1 minute". Hours appear only in the compact form, so 5400 is "1h 30m" and "90 minutes". A
    // negative duration counts as zero.
    const struct {
        std::int64_t seconds;
        const char* compact;
        const char* spoken;
    } cases[] = {
        {-5, "0s", "0 seconds"},       {0, "0s", "0 seconds"},
        {1, "1s", "1 second"},         {59, "59s", "59 seconds"},
        {60, "1m 0s", "1 minute"},     {119, "1m 59s", "1 minute"},
        {120, "2m 0s", "2 minutes"},   {3599, "59m 59s", "59 minutes"},
        {3600, "1h 0m", "60 minutes"}, {5400, "1h 30m", "90 minutes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(PaneTitleInfo::durationText(c.seconds, false), QString::fromUtf8(c.compact));
        EXPECT_EQ(PaneTitleInfo::durationText(c.seconds, true), QString::fromUtf8(c.spoken));
    }
}

TEST(PaneTitleInfoTest, StatusTextsAndSpokenSummary) {
    Ombry::Testing::qtApp();
    PaneTitleInfo info;
    info.name = "build";
    info.branch = "feature";
    info.host = "web";
    const struct {
        PaneTitleInfo::Status status;
        const char* shown;
        const char* spoken;
    } cases[] = {
        {PaneTitleInfo::NoStatus{}, "", "build, branch feature, SSH web"},
        {PaneTitleInfo::Succeeded{}, "✓", "build, branch feature, SSH web, last command succeeded"},
        {PaneTitleInfo::Failed{130}, "✗ 130",
         "build, branch feature, SSH web, last command failed with code 130"},
        {PaneTitleInfo::Running{90}, "● 1m 30s",
         "build, branch feature, SSH web, command running for 1 minute"},
    };
    for (const auto& c : cases) {
        info.status = c.status;
        EXPECT_EQ(info.statusText(), QString::fromUtf8(c.shown));
        EXPECT_EQ(info.accessibilityDescription(), QString::fromUtf8(c.spoken));
    }
    // The colour is added at the end of the spoken summary and stays out of the tool tip.
    info.color = PaneColor::green;
    info.status = PaneTitleInfo::NoStatus{};
    EXPECT_EQ(info.accessibilityDescription(), "build, branch feature, SSH web, green label");
    EXPECT_EQ(info.toolTip(), QString::fromUtf8("build · feature · web"));
    EXPECT_EQ(info.paneAccessibilityLabel(QStringLiteral("pane 1 of 2"), false),
              "build, remote terminal web, pane 1 of 2");

    // Redacted: no details spoken, no tool tip, and the private hint.
    info.redacted = true;
    // Redaction removes the branch, the host and the status but keeps the name and colour.
    EXPECT_EQ(info.accessibilityDescription(), "build, green label");
    EXPECT_EQ(info.toolTip(), std::nullopt);
    EXPECT_EQ(info.paneAccessibilityLabel(std::nullopt, true), "build, private session");
    // When the name already says that the session is private, the hint is not added a second time.
    info.name = "Private Session";
    EXPECT_EQ(info.paneAccessibilityLabel(std::nullopt, true), "Private Session");
}

TEST(PaneTitleInfoTest, ShownTextDropsControlsAndIsBounded) {
    Ombry::Testing::qtApp();
    // Each control character becomes one space, while the printable rest of an escape sequence
    // stays, as in "[31m". The literal is split because "c" is a hex digit and would otherwise be
    // read as part of \x07.
    EXPECT_EQ(PaneTitleInfo::shownText(QString::fromUtf8("a\x1b[31mb\x07"
                                                         "c\tq\u0085")),
              QString::fromUtf8("a [31mb c q "));
    const QString huge(10 * 1024, QLatin1Char('x'));
    EXPECT_EQ(PaneTitleInfo::shownText(huge).size(), PaneTitleInfo::maximumShownCharacters);
}
