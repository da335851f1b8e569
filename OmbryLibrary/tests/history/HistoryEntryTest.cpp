#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

#include "OmbryLibrary/history/HistoryEntry.h"

namespace OmbryLibrary {
namespace {

HistoryEntry full() {
    return {"git status\nls",
            "/tmp/a",
            "/tmp",
            "main",
            -3,
            0.25,
            787'000'000.123456,
            "S-1",
            "box",
            HistoryEntry::Source::zsh};
}

TEST(HistoryEntryTest, requiredFieldsOnly) {
    HistoryEntry entry;
    entry.command = "ls";
    entry.startedAt = 900;
    EXPECT_EQ(encodeHistoryEntry(entry), R"({"command":"ls","startedAt":900,"source":"ombry"})");
}

TEST(HistoryEntryTest, membersInDeclarationOrder) {
    EXPECT_EQ(encodeHistoryEntry(full()),
              R"({"command":"git status\nls","cwd":"/tmp/a","repoRoot":"/tmp","gitBranch":"main",)"
              R"("exitCode":-3,"duration":0.25,"startedAt":787000000.123456,"session":"S-1",)"
              R"("host":"box","source":"zsh"})");
}

TEST(HistoryEntryTest, roundTripKeepsTheUnixTimeBitForBit) {
    for (const double started :
         {787'000'000.123456, 0.1, -978'307'199.999, 1e-300, 123456789.987654321}) {
        auto entry = full();
        entry.startedAt = started;
        const auto decoded = decodeHistoryEntry(encodeHistoryEntry(entry));
        EXPECT_EQ(decoded, entry);
        EXPECT_EQ(std::bit_cast<std::uint64_t>(decoded.startedAtUnix()),
                  std::bit_cast<std::uint64_t>(entry.startedAtUnix()));
    }
}

TEST(HistoryEntryTest, decodingRules) {
    EXPECT_THROW(decodeHistoryEntry(R"({"command":"ls","startedAt":1,"source":"tcsh"})"),
                 HistoryCodingError);
    EXPECT_NO_THROW(
        decodeHistoryEntry(R"({"foo":[1],"command":"ls","startedAt":1,"source":"bash"})"));
    const auto nulls = decodeHistoryEntry(
        R"({"source":"fish","cwd":null,"exitCode":null,"command":"x","startedAt":2})");
    EXPECT_FALSE(nulls.cwd);
    EXPECT_FALSE(nulls.exitCode);
    for (const char* bad :
         {R"({"startedAt":1,"source":"bash"})", R"({"command":"ls","source":"bash"})",
          R"({"command":"ls","startedAt":1})", R"({"command":1,"startedAt":1,"source":"bash"})",
          R"({"command":"ls","startedAt":"1","source":"bash"})",
          R"({"command":"ls","startedAt":1,"source":"bash","cwd":5})",
          R"({"command":"ls","startedAt":1,"source":"bash","exitCode":1.5})",
          R"({"command":"ls","startedAt":1,"source":"bash","exitCode":4294967296})", R"(["ls"])",
          "not json"}) {
        EXPECT_THROW(decodeHistoryEntry(bad), HistoryCodingError) << bad;
    }
}

TEST(HistoryEntryTest, nonFiniteTimesAreNotWrittenAndNaNEqualsNothing) {
    auto entry = full();
    entry.duration = std::nan("");
    EXPECT_FALSE(entry == entry);
    EXPECT_THROW(encodeHistoryEntry(entry), HistoryCodingError);
    entry = full();
    entry.startedAt = std::numeric_limits<double>::infinity();
    EXPECT_THROW(encodeHistoryEntry(entry), HistoryCodingError);
}

TEST(HistoryEntryTest, canonicallyEquivalentTextsAreEqual) {
    auto composed = full();
    composed.command = "caf\xC3\xA9";  // é as one scalar
    auto decomposed = full();
    decomposed.command = "cafe\xCC\x81";  // e and a combining acute
    EXPECT_EQ(composed, decomposed);
    decomposed.cwd.reset();
    EXPECT_FALSE(composed == decomposed);
}

}  // namespace
}  // namespace OmbryLibrary
