// The block journal: numbering per pane, the per-pane limit, the output cut with its marker at
// line and code-point boundaries, forgetting, JSON, and recording from many threads.
#include <gtest/gtest.h>

#include <thread>

#include "OmbryLibrary/agent/BlockJournal.h"

namespace OmbryLibrary {
namespace {

using TimePoint = BlockJournal::TimePoint;
// A fixed instant, so durations and the JSON round trip compare the same values on every run.
const TimePoint start = TimePoint{std::chrono::seconds(1'800'000'000)};
const std::string marker(BlockJournal::droppedOutputMarker);

// Gives no directory, exit code or finish time, so the block has no duration and its JSON leaves
// those keys out.
void recordSimple(BlockJournal& journal, const std::string& pane, const std::string& command,
                  std::string_view output = "out") {
    journal.record(pane, command, std::nullopt, std::nullopt, start, std::nullopt, output);
}

std::vector<std::int64_t> indexesOf(const std::vector<BlockJournal::Block>& blocks) {
    std::vector<std::int64_t> indexes;
    for (const auto& block : blocks) indexes.push_back(block.index);
    return indexes;
}

TEST(BlockJournal, NumbersPerPaneAndKeepsTheLatest) {
    // Room for two blocks: five records leave 4 and 5, a sixth leaves 5 and 6. The number comes
    // from a count that goes on when old blocks are dropped, not from how many are held.
    BlockJournal journal(2, 1024);
    for (int i = 1; i <= 5; ++i) recordSimple(journal, "a", "cmd" + std::to_string(i));
    recordSimple(journal, "b", "other");
    EXPECT_EQ(indexesOf(journal.blocks("a")), (std::vector<std::int64_t>{4, 5}));
    EXPECT_EQ(journal.blocks("a").back().command, "cmd5");
    EXPECT_EQ(indexesOf(journal.blocks("b")), (std::vector<std::int64_t>{1}));
    recordSimple(journal, "a", "cmd6");
    EXPECT_EQ(indexesOf(journal.blocks("a")), (std::vector<std::int64_t>{5, 6}));

    // Forgetting also resets the pane's count: the next block is 1, not 7.
    journal.forget("a");
    EXPECT_TRUE(journal.blocks("a").empty());
    recordSimple(journal, "a", "again");
    EXPECT_EQ(indexesOf(journal.blocks("a")), (std::vector<std::int64_t>{1}));
    journal.forget("never");
    EXPECT_TRUE(journal.blocks("never").empty());
    journal.removeAll();
    EXPECT_TRUE(journal.blocks("b").empty());
    recordSimple(journal, "b", "after");
    EXPECT_EQ(journal.blocks("b").front().index, 1);
}

TEST(BlockJournal, LimitsAreRaisedToTheirMinimums) {
    BlockJournal journal(0, 100);
    EXPECT_EQ(journal.blocksPerPane(), 1);
    EXPECT_EQ(journal.maximumOutputBytes(), 256);
    EXPECT_EQ(BlockJournal::shared().blocksPerPane(), 50);
    EXPECT_EQ(BlockJournal::shared().maximumOutputBytes(), 131'072);
    // The marker comes on top of the output limit: at a limit of 256, 257 bytes of "a" are stored
    // as 33 + 256 = 289 bytes.
    EXPECT_EQ(marker.size(), 33u);
}

TEST(BlockJournal, OutputCutTable) {
    std::string numbered;
    // 300 lines make 1499 bytes, with no feed at the end. The tail starts at byte 1243, the "9" of
    // "1249", so the stored text begins with the next whole line, "1250".
    for (int i = 1; i <= 300; ++i) numbered += (i > 1 ? "\n" : "") + std::to_string(1000 + i);
    // "1001\n1002\n...": 5 bytes a line, so the last 256 bytes start inside a line.
    const std::string numberedTail = numbered.substr(numbered.size() - 256);
    // Two bytes more: the cut falls exactly at a line's start, and that whole line still goes.
    const std::string atLineStart = numbered + "\n1";
    // Here the tail starts at 1501 - 256 = 1245, the first byte of "1250", and the stored text
    // begins with "1251".
    const std::string atLineStartTail = atLineStart.substr(atLineStart.size() - 256);
    ASSERT_EQ(atLineStart[atLineStart.size() - 257], '\n');

    const std::string noFeed(300, 'x');
    // "é" is two bytes: the cut lands inside one.
    std::string split;
    // With the "z" this is 301 bytes, so the tail starts at byte 45, the second half of a
    // character. That lone byte becomes U+FFFD and the other 255 follow unchanged.
    for (int i = 0; i < 150; ++i) split += "\xC3\xA9";
    split += "z";
    std::string crlf;
    // 600 bytes, cut at byte 344, two bytes into a line. The remainder "ne\r\n" stays: a feed
    // after a carriage return does not count as a line boundary for the cut.
    for (int i = 0; i < 100; ++i) crlf += "line\r\n";

    // Feeds at the tail's ends are special: 252 feeds and "abc\n" are stored as "abc" alone, while
    // a tail of nothing but feeds stays whole.
    const struct {
        const char* name;
        std::string output;
        std::string stored;
    } cases[] = {
        {"fits exactly", std::string(256, 'a'), std::string(256, 'a')},
        {"one byte more", std::string(257, 'a'), marker + std::string(256, 'a')},
        {"numbered lines", numbered, marker + numberedTail.substr(numberedTail.find('\n') + 1)},
        {"cut at a line start", atLineStart,
         marker + atLineStartTail.substr(atLineStartTail.find('\n') + 1)},
        {"no line feed", noFeed, marker + std::string(256, 'x')},
        {"cut inside a code point", split,
         marker + "\xEF\xBF\xBD" + split.substr(split.size() - 255)},
        {"a last line alone", std::string(300, 'a') + "\n", marker + std::string(255, 'a')},
        {"three letters and a feed", std::string(300, '\n') + "abc\n", marker + "abc"},
        {"line feeds only", std::string(300, '\n'), marker + std::string(256, '\n')},
        {"carriage returns", crlf, marker + crlf.substr(crlf.size() - 256)},
    };
    for (const auto& each : cases) {
        BlockJournal journal(5, 256);
        recordSimple(journal, "p", "c", each.output);
        EXPECT_EQ(journal.blocks("p").front().output, each.stored) << each.name;
    }
}

TEST(BlockJournal, BlockJSONAndDuration) {
    BlockJournal journal(5, 1024);
    journal.record("p", "make", "/src", 2, start, start + std::chrono::milliseconds(1500), "done");
    recordSimple(journal, "p", "sleep 100");
    const auto blocks = journal.blocks("p");
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_DOUBLE_EQ(*blocks[0].duration(), 1.5);
    EXPECT_FALSE(blocks[1].duration());

    const auto full = blocks[0].json();
    for (const char* key :
         {"index", "command", "directory", "exitCode", "started", "finished", "output"})
        EXPECT_TRUE(full.contains(key)) << key;
    const auto bare = blocks[1].json();
    EXPECT_EQ(bare.size(), 4u);
    EXPECT_FALSE(bare.contains("finished"));
    EXPECT_EQ(BlockJournal::Block::fromJSON(full), blocks[0]);
    EXPECT_EQ(BlockJournal::Block::fromJSON(nlohmann::json::parse(bare.dump())), blocks[1]);

    auto missing = full;
    missing.erase("started");
    EXPECT_FALSE(BlockJournal::Block::fromJSON(missing));
    auto wrong = full;
    wrong["exitCode"] = "2";
    EXPECT_FALSE(BlockJournal::Block::fromJSON(wrong));
    wrong = full;
    // Too large for 32 bits: it must be refused, not wrapped to 705'032'704.
    wrong["exitCode"] = 5'000'000'000LL;
    EXPECT_FALSE(BlockJournal::Block::fromJSON(wrong));
}

TEST(BlockJournal, RecordsFromManyThreadsWithoutLosingANumber) {
    // The limit lies above the 8 * 100 records, so no block is dropped and a gap in the numbers
    // can only be a lost or doubled count.
    BlockJournal journal(1000, 256);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&journal] {
            for (int i = 0; i < 100; ++i)
                recordSimple(journal, "shared", "c", std::string(400, 'y'));
        });
    for (auto& thread : threads) thread.join();
    const auto blocks = journal.blocks("shared");
    ASSERT_EQ(blocks.size(), 800u);
    for (std::size_t i = 0; i < blocks.size(); ++i) EXPECT_EQ(blocks[i].index, std::int64_t(i + 1));
}

}  // namespace
}  // namespace OmbryLibrary
