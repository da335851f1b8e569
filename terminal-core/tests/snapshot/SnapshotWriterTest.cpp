/*
 * Feeds terminals with escape sequences, writes them out through the C API's chunk callback and
 * checks the bytes that come back. Most tests split those bytes into records with listRecords and
 * compare tags and payloads, while others compare whole snapshots or look at the chunk sizes a
 * SnapshotCollector gathered. The fixture owns one terminal, term, and frees it after the test; a
 * second terminal made inside a test has to be freed there. The last test needs no terminal and
 * checks only how core errors map to API results.
 */
#include <gtest/gtest.h>

#include <string>

#include "c-api/CoreResult.h"
#include "snapshot/CallbackSink.h"
#include "support/SnapshotCApiSupport.h"

namespace zaririrovi {
namespace {

using namespace testing;

// The values run from 1 to 7 in declaration order, which is not the order of the stream: a plain
// terminal writes 1, 2, 3, 7, 5, 4, 6.
enum : uint16_t {
    terminalTag = 1, screenTag, pageTag, historyTag, activeEndTag, endTag, continuationTag
};

// Styled lines, enough to push rows into the scrollback.
std::string styledLines(int count) {
    std::string out;
    for (int i = 0; i < count; ++i) {
        // For i = 9 the colour digit is 1, giving "\x1b[1;31mline 9", a reset, then plain text
        // with a three-byte UTF-8 character. The closing CR LF leaves no unfinished sequence, so
        // the pending-input check has nothing to refuse.
        out += "\x1b[1;3" + std::to_string(i % 8) + "mline " + std::to_string(i) +
               "\x1b[0m plain \xe2\x82\xac\r\n";
    }
    return out;
}

class SnapshotWriterTest : public ::testing::Test {
protected:
    void TearDown() override { tesselt_terminal_free(term); }
    TesseltTerminal term = nullptr;
};

TEST_F(SnapshotWriterTest, PlainTerminalWritesTheShortestSequence) {
    term = newTerminal(80, 24);
    feed(term, "hello");
    const RecordList list = listRecords(writeSnapshot(term));
    ASSERT_TRUE(list.valid);
    EXPECT_EQ(list.tags(), (std::vector<uint16_t>{terminalTag, screenTag, pageTag, continuationTag,
                                                  activeEndTag, historyTag, endTag}));
    // Index 3 is the continuation record. It is present even when no input is pending, and then
    // has no payload.
    EXPECT_TRUE(list.records[3].payload.empty());
    // history: key 0, no pages.
    EXPECT_EQ(list.records[5].payload, (SnapshotBytes(6, std::byte{0})));
}

TEST_F(SnapshotWriterTest, BothScreensAndScrollbackInTheirPlaces) {
    term = newTerminal(40, 10, 64 << 20);
    feed(term, styledLines(3000));
    // Mode 1049 switches to the alternate screen, which adds a second screen and, having no
    // scrollback, a history record without pages.
    feed(term, "\x1b[?1049hon the alternate screen");
    const RecordList list = listRecords(writeSnapshot(term));
    ASSERT_TRUE(list.valid);
    const std::vector<uint16_t> tags = list.tags();
    // terminal, screen 0 with its active pages, screen 1 with one page, continuation, active end,
    // history 0 with its pages, history 1 with none, end.
    size_t i = 0;
    // i must always stand on the next unread record, so these are ASSERTs: after one mismatch the
    // later positions would mean nothing.
    ASSERT_EQ(tags[i++], terminalTag);
    ASSERT_EQ(tags[i++], screenTag);
    while (tags[i] == pageTag) ++i;
    ASSERT_EQ(tags[i++], screenTag);
    ASSERT_EQ(tags[i++], pageTag);
    ASSERT_EQ(tags[i++], continuationTag);
    ASSERT_EQ(tags[i++], activeEndTag);
    ASSERT_EQ(tags[i++], historyTag);
    // i has already moved past the history record, hence i - 1. The page count is a little-endian
    // 32-bit value at offset 2, after the screen key.
    const uint32_t count = loadLe32(list.records[i - 1].payload.data() + 2);
    EXPECT_GE(count, 2u);
    for (uint32_t k = 0; k < count; ++k) ASSERT_EQ(tags[i++], pageTag);
    ASSERT_EQ(tags[i++], historyTag);
    EXPECT_EQ(list.records[i - 1].payload[0], std::byte{1});
    ASSERT_EQ(tags[i++], endTag);
    // Nothing may follow the end record.
    EXPECT_EQ(i, tags.size());
}

TEST_F(SnapshotWriterTest, IdenticalStatesGiveIdenticalBytes) {
    term = newTerminal(50, 12, 8 << 20);
    TesseltTerminal other = newTerminal(50, 12, 8 << 20);
    // Besides styled rows, this sets a title, palette entry 3 and bracketed paste mode, so state
    // outside the cells has to come out identically too.
    const std::string input = styledLines(500) + "\x1b]0;title\x07\x1b]4;3;rgb:12/34/56\x07\x1b[?2004h";
    feed(term, input);
    feed(other, input);
    const SnapshotBytes a = writeSnapshot(term);
    EXPECT_EQ(a, writeSnapshot(other));
    EXPECT_EQ(a, writeSnapshot(term));  // writing changed nothing
    // TearDown knows only term. The checks above are EXPECTs, which do not leave the test early,
    // so this line is reached even when they fail.
    tesselt_terminal_free(other);
}

TEST_F(SnapshotWriterTest, CompressedPagesStayCompressed) {
    term = newTerminal(60, 10, 64 << 20);
    feed(term, styledLines(4000));
    uint32_t progress = 0;
    ASSERT_EQ(tesselt_terminal_compress_pages(term, TESSELT_COMPRESS_FULL_PASS, &progress),
              TESSELT_SUCCESS);
    const size_t compressed = compressedPages(term);
    // Without compressed pages the comparisons below would pass while proving nothing.
    ASSERT_GT(compressed, 3u);
    const SnapshotBytes bytes = writeSnapshot(term);
    // Writing may not leave pages expanded behind it.
    EXPECT_EQ(compressedPages(term), compressed);
    EXPECT_TRUE(listRecords(bytes).valid);
    // The same content uncompressed writes the same bytes.
    TesseltTerminal plain = newTerminal(60, 10, 64 << 20);
    feed(plain, styledLines(4000));
    EXPECT_EQ(writeSnapshot(plain), bytes);
    tesselt_terminal_free(plain);
}

TEST_F(SnapshotWriterTest, ChunksAreBufferedUpToFourKilobytesExceptLargeRecords) {
    term = newTerminal(200, 60, 64 << 20);
    feed(term, styledLines(2000));
    SnapshotCollector collector;
    ASSERT_EQ(tesselt_terminal_write_snapshot(term, &SnapshotCollector::take, &collector),
              TESSELT_SUCCESS);
    const RecordList list = listRecords(collector.bytes);
    ASSERT_TRUE(list.valid);
    size_t largePayloads = 0;
    for (const ListedRecord& r : list.records) largePayloads += r.payload.size() > 4096 ? 1 : 0;
    // Guards against an empty comparison: with no large payload, 0 == 0 would pass below.
    ASSERT_GT(largePayloads, 0u);
    size_t large = 0;
    for (size_t chunk : collector.chunks) {
        EXPECT_NE(chunk, 0u);
        // A flush of the buffer can be at most bufferSize long, so a longer chunk must be a
        // payload passed on directly. The match with the 4096 used above needs both limits to be
        // equal.
        if (chunk > CallbackSink::bufferSize) ++large;
    }
    // Every payload above the buffer's size arrived as one call of its own.
    EXPECT_EQ(large, largePayloads);
}

TEST_F(SnapshotWriterTest, RefusingCallbackStopsAtOnce) {
    term = newTerminal(80, 24, 8 << 20);
    feed(term, styledLines(300));
    SnapshotCollector collector;
    collector.refuseOnCall = 1;
    EXPECT_EQ(tesselt_terminal_write_snapshot(term, &SnapshotCollector::take, &collector),
              TESSELT_HOST_FAILED);
    // The refused chunk is recorded as well, so a count of 1 means that no call followed the
    // refusal.
    ASSERT_EQ(collector.chunks.size(), 1u);
    EXPECT_LE(collector.chunks[0], CallbackSink::bufferSize);
    // A fresh collector restarts the chunk count; two chunks are then accepted, the third is
    // refused and a fourth must not come.
    collector = SnapshotCollector{};
    collector.refuseOnCall = 3;
    EXPECT_EQ(tesselt_terminal_write_snapshot(term, &SnapshotCollector::take, &collector),
              TESSELT_HOST_FAILED);
    EXPECT_EQ(collector.chunks.size(), 3u);
}

TEST_F(SnapshotWriterTest, NullArgumentsAreRefused) {
    term = newTerminal(10, 5);
    SnapshotCollector collector;
    EXPECT_EQ(tesselt_terminal_write_snapshot(term, nullptr, &collector), TESSELT_INVALID_VALUE);
    EXPECT_EQ(tesselt_terminal_write_snapshot(nullptr, &SnapshotCollector::take, &collector),
              TESSELT_INVALID_VALUE);
    // Only the second call had a callback to run, and the null terminal must be refused before it
    // is used.
    EXPECT_TRUE(collector.chunks.empty());
}

TEST_F(SnapshotWriterTest, PendingInputIsStoredInCanonicalForm) {
    const uint64_t limit = 1024;
    struct Case {
        std::string input;
        std::string stored;
    } cases[] = {
        {"abc\x1b[38;5", "\x1b[38;5"},
        {"x\xe2\x82", "\xe2\x82"},
        {"\x1b[1", "\x1b[1"},
        {"done\r\n", ""},
    };
    // Complete text goes to the screen and only the unfinished tail is stored: "x\xe2\x82" keeps
    // two bytes of a three-byte character, while "done\r\n" keeps none.
    for (const Case& c : cases) {
        term = newTerminal(20, 5);
        ASSERT_EQ(tesselt_terminal_set(term, TESSELT_OPT_PENDING_TAIL, &limit), TESSELT_SUCCESS);
        feed(term, c.input);
        const RecordList list = listRecords(writeSnapshot(term));
        ASSERT_TRUE(list.valid);
        const ListedRecord& continuation = list.records[3];
        ASSERT_EQ(continuation.tag, continuationTag);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(continuation.payload.data()),
                              continuation.payload.size()),
                  c.stored);
        tesselt_terminal_free(term);
        // Cleared so that TearDown cannot free the same terminal twice if the test ends before
        // term is set again.
        term = nullptr;
    }
    // Without capture, unfinished input cannot be saved.
    term = newTerminal(20, 5);
    feed(term, "\x1b[1");
    EXPECT_TRUE(writeSnapshot(term, TESSELT_INVALID_VALUE).empty());
}

TEST_F(SnapshotWriterTest, StateReadersCouldNotAcceptIsRefusedBeforeAnyByte) {
    term = newTerminal(20, 5);
    // The states are set directly and one at a time, with the previous one put back first, so each
    // refusal has a single cause. 0xD800 is a surrogate, the bottom row of five is 4, and the
    // charset slots run from 0 to 3.
    term->terminal.previousChar = 0xD800;
    EXPECT_TRUE(writeSnapshot(term, TESSELT_INVALID_VALUE).empty());
    term->terminal.previousChar.reset();
    term->terminal.region.bottom = 5;
    EXPECT_TRUE(writeSnapshot(term, TESSELT_INVALID_VALUE).empty());
    term->terminal.region.bottom = 4;
    term->terminal.screen().charsets.gl = 4;
    EXPECT_EQ(listRecords(writeSnapshot(term, TESSELT_INVALID_VALUE)).records.size(), 0u);
}

TEST(SnapshotResults, SizesThatDoNotFitMapToTooLarge) {
    for (CoreError error : {CoreError::payloadTooLarge, CoreError::stringTooLong,
                            CoreError::pageCountOverflow, CoreError::overflow,
                            CoreError::continuationLimitExceeded}) {
        EXPECT_EQ(resultOf(error), TESSELT_COUNT_OVERFLOW) << errorName(error);
    }
    // The contrast case: an error about content rather than size must not be reported as an
    // overflow.
    EXPECT_EQ(resultOf(CoreError::invalidWideCell), TESSELT_INVALID_VALUE);
}

}  // namespace
}  // namespace zaririrovi
