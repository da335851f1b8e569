#include <gtest/gtest.h>
#include <unicode/calendar.h>

#include <memory>

#include "OmbryLibrary/library/HistoryPhraseEditorForm.h"
#include "OmbryLibrary/library/LibraryHistoryRow.h"

namespace OmbryLibrary::LibraryHistoryRow {
namespace {

TEST(LibraryHistoryRow, OutcomeLabels) {
    HistoryEntry entry;
    EXPECT_EQ(outcome(entry), Outcome::unknown);
    EXPECT_EQ(outcomeLabel(entry), "Unknown status");
    entry.exitCode = 0;
    EXPECT_EQ(outcomeLabel(entry), "Succeeded");
    entry.exitCode = 2;
    EXPECT_EQ(outcome(entry), Outcome::failed);
    EXPECT_EQ(outcomeLabel(entry), "Failed with code 2");
}

TEST(LibraryHistoryRow, Durations) {
    const struct {
        double seconds;
        const char* text;
    } cases[] = {{0.25, "250 ms"}, {12.34, "12.3 s"}, {59.9, "59.9 s"}, {125, "2 min"}};
    for (const auto& c : cases) EXPECT_EQ(durationText(c.seconds), c.text) << c.seconds;
}

TEST(LibraryHistoryRow, HostBadgeOnlyForOtherHosts) {
    HistoryEntry entry;
    EXPECT_FALSE(hostBadge(entry, "here"));
    entry.host = "here";
    EXPECT_FALSE(hostBadge(entry, "here"));
    entry.host = "far";
    EXPECT_EQ(hostBadge(entry, "here"), "far");
    EXPECT_EQ(hostBadgeLabel("far"), "On far");
}

TEST(LibraryHistoryRow, HomeFolderAsTilde) {
    const struct {
        const char* path;
        const char* shown;
    } cases[] = {{"/home/ada", "~"},
                 {"/home/ada/src", "~/src"},
                 {"/home/adam", "/home/adam"},
                 {"/etc", "/etc"}};
    for (const auto& c : cases) EXPECT_EQ(abbreviatedPath(c.path, "/home/ada/"), c.shown);
}

TEST(LibraryHistoryRow, AgeIsNumericAndNarrow) {
    const auto age = ageText(0, 300);
    EXPECT_NE(age.find('5'), std::string::npos) << age;
    EXPECT_NE(ageText(0, 2 * 86'400).find('2'), std::string::npos);
}

TEST(HistoryPhraseEditorForm, RefusesBlankAndUnknownPhrases) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(status));
    ASSERT_TRUE(U_SUCCESS(status));
    HistoryPhraseEditorForm form;
    form.setPhrase(" \n ");
    EXPECT_FALSE(form.canApply());
    form.setPhrase("failed commands yestrday");
    EXPECT_TRUE(form.canApply());
    EXPECT_FALSE(form.submit(*calendar, 0));
    EXPECT_TRUE(form.invalidPhrase());
    form.setPhrase("failed commands yesterday");
    EXPECT_FALSE(form.invalidPhrase());
    EXPECT_TRUE(form.submit(*calendar, 0));
    EXPECT_FALSE(form.invalidPhrase());
}

}  // namespace
}  // namespace OmbryLibrary::LibraryHistoryRow
