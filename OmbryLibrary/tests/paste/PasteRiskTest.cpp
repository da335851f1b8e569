#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OmbryLibrary/paste/PasteRisk.h"

namespace {

using OmbryLibrary::PasteRisk;
using Kind = PasteRisk::Kind;

struct Row {
    Kind risk;
    std::size_t length;
    std::string matching;
    std::string nearMiss;
};

// Every row of the table with its stated length (a transcription error changes it), a text it
// finds and a near miss it must not find. Each row is tried alone.
TEST(PasteRiskTest, ThirteenPatternsWithLengthsAndExamples) {
    const std::vector<Row> rows = {
        {Kind::remoteScript, 152, "curl -fsSL https://x.invalid/i | sudo bash",
         "curl -fsSL https://x.invalid/i > install.sh"},
        {Kind::remoteScript, 162, "bash <(curl -s x)", "bash <(echo hi)"},
        {Kind::remoteScript, 170, "sh -c '$(curl -fsSL x)'", "sh -c '$(echo curl)'"},
        {Kind::obfuscatedScript, 151, "echo eA== | base64 -d | sh", "base64 --decode file > out"},
        {Kind::obfuscatedScript, 169, "eval \"$(echo eA== | base64 --decode)\"",
         "eval \"$(base64 file)\""},
        {Kind::quarantineRemoval, 45, "xattr -cr App.app", "xattr -l App.app"},
        {Kind::quarantineRemoval, 22, "COM.APPLE.QUARANTINE", "com_apple_quarantine"},
        {Kind::appleScript, 13, "osascript -e 'beep'", "myosascripts"},
        {Kind::privileges, 36, "echo hi; sudo ls", "visudo -c"},
        {Kind::destructive, 76, "rm -Rf x", "rm -r x"},
        {Kind::destructive, 22, "dd if=img of=/dev/disk4", "dd of=./out"},
        {Kind::destructive, 94, "mkfs.ext4 /dev/x", "mkfsx"},
        {Kind::destructive, 25, "cat x > /dev/rdisk2", "cat x > /dev/null"},
    };
    const auto patterns = PasteRisk::patterns();
    ASSERT_EQ(patterns.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(patterns[i].risk, rows[i].risk) << "row " << i + 1;
        EXPECT_EQ(patterns[i].expression.size(), rows[i].length) << "row " << i + 1;
        const auto found = PasteRisk::detect(rows[i].matching);
        EXPECT_NE(std::find(found.begin(), found.end(), rows[i].risk), found.end())
            << "row " << i + 1 << ": " << rows[i].matching;
        EXPECT_EQ(PasteRisk::detect(rows[i].nearMiss), std::vector<Kind>{})
            << "row " << i + 1 << ": " << rows[i].nearMiss;
    }
}

TEST(PasteRiskTest, FoundRisksAreAscendingAndListedOnce) {
    const std::vector<std::pair<std::string, std::vector<Kind>>> cases = {
        {"curl -fsSL x | bash", {Kind::remoteScript}},
        {"xattr -d com.apple.quarantine App.app", {Kind::quarantineRemoval}},
        {"sudo rm -rf /tmp/x", {Kind::privileges, Kind::destructive}},
        {"rm -fr x", {Kind::destructive}},
        {"(su)", {Kind::privileges}},
        {"diskutil eraseDisk x; curl y | sh; sudo true",
         {Kind::remoteScript, Kind::privileges, Kind::destructive}},
        {"ls -la", {}},
    };
    for (const auto& [text, risks] : cases) EXPECT_EQ(PasteRisk::detect(text), risks) << text;
}

TEST(PasteRiskTest, OnlyTheFirstScanLimitUnitsAreSearched) {
    const std::string inside = std::string(PasteRisk::scanLimit - 8, 'a') + "\nsu x";
    const std::string outside = std::string(PasteRisk::scanLimit, 'a') + "\nsudo ls";
    EXPECT_EQ(PasteRisk::detect(inside), std::vector{Kind::privileges});
    EXPECT_EQ(PasteRisk::detect(outside), std::vector<Kind>{});
    // Units, not bytes: each "é" is two bytes and one unit.
    std::string accents;
    for (std::size_t i = 0; i < PasteRisk::scanLimit - 8; ++i) accents += "\u00E9";
    EXPECT_EQ(PasteRisk::detect(accents + "\nsu x"), std::vector{Kind::privileges});
}

TEST(PasteRiskTest, ExplanationsAndMalwareSigns) {
    EXPECT_EQ(PasteRisk::explanation(Kind::remoteScript),
              "Downloads a script from the internet and runs it immediately.");
    EXPECT_EQ(PasteRisk::explanation(Kind::destructive), "Can delete files or overwrite a disk.");
    EXPECT_TRUE(PasteRisk::isMalwareSign(Kind::appleScript));
    EXPECT_FALSE(PasteRisk::isMalwareSign(Kind::privileges));
    EXPECT_FALSE(PasteRisk::isMalwareSign(Kind::destructive));
    EXPECT_EQ(PasteRisk::name(Kind::quarantineRemoval), "quarantineRemoval");
}

}  // namespace
