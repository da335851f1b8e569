#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai-on-device/response/StreamedSnapshotDeltas.h"

using VarekAIFoundationModels::StreamedSnapshotDeltas;

namespace {

std::vector<std::string> deltasOf(const std::vector<std::string>& snapshots) {
    StreamedSnapshotDeltas deltas;
    std::vector<std::string> sent;
    for (const auto& snapshot : snapshots)
        if (auto delta = deltas.next(snapshot)) sent.push_back(*delta);
    return sent;
}

}  // namespace

TEST(StreamedSnapshotDeltasTest, DeltasFollowContinuingSnapshotsAndStopAtTheFirstThatDoesNot) {
    const struct {
        std::vector<std::string> snapshots;
        std::vector<std::string> deltas;
    } cases[] = {
        {{"Hel", "Hello", "Hello", "Hello again"}, {"Hel", "lo", " again"}},
        // A revision stops the deltas for good, even when later text continues it.
        {{"Hello", "Help", "Help me"}, {"Hello"}},
        {{"Hello", "Hell", "Hello world"}, {"Hello"}},  // shrinks
        {{"", "", "a"}, {"a"}},
        // e then e + combining acute: the snapshot extends the last character.
        {{"e", "e\u0301", "e\u0301t"}, {"e"}},
        // Canonically equivalent rewrite of the emitted text continues.
        {{"caf\u00e9", "cafe\u0301 au lait"}, {"caf\u00e9", " au lait"}},
        // A flag split across snapshots.
        {{"\U0001F1EB", "\U0001F1EB\U0001F1F7"}, {"\U0001F1EB"}},
        // Invalid bytes neither crash nor hang.
        {{"a\xff", "a\xff\xfe", "b"}, {"a\xff", "\xfe"}},
    };
    for (const auto& test : cases)
        EXPECT_EQ(deltasOf(test.snapshots), test.deltas) << test.snapshots.back();
}

TEST(StreamedSnapshotDeltasTest, AfterARevisionTheFinalTextIsNotTheSumOfTheDeltas) {
    StreamedSnapshotDeltas deltas;
    deltas.next("Hello");
    deltas.next("Help");
    EXPECT_TRUE(deltas.diverged());
    EXPECT_FALSE(deltas.next("Help me"));
    EXPECT_EQ(deltas.emitted(), "Hello");
}
