/*
 * Checks how a page stores cell content of varying length: the extra codepoints that follow a
 * cell's first one, and strings read from a byte reader. Both live in chunk storage inside the
 * page, so the tests compare the used chunk count after successes, refusals and releases to show
 * that nothing leaks. Extra codepoints also need a map entry for their cell, and chunks and map
 * entries can run out separately, each with its own error.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "page/Page.h"
#include "support/TestPage.h"

namespace zaririrovi {
namespace {

using testing::TestPage;

TEST(Graphemes, ACellKeepsAtMost64ExtraCodepoints) {
    TestPage page;
    Row& row = page->row(1);
    Cell& cell = page->cell(4, 1);
    cell = Cell::text('e');
    std::vector<uint32_t> expected;
    // The last six appends, i = 64 to 69, must still report success while the stored list stays at
    // 64. The status alone therefore doesn't tell a caller that a codepoint was dropped.
    for (uint32_t i = 0; i < 70; ++i) {
        ASSERT_TRUE(page->appendGrapheme(row, cell, 0x300 + i).ok()) << i;
        if (i < 64) expected.push_back(0x300 + i);
        // Fetched anew on each pass because growth can move the codepoints to another run, which
        // would leave an older span pointing at chunks already given back.
        std::span<const uint32_t> stored = page->grapheme(cell);
        ASSERT_EQ(std::vector<uint32_t>(stored.begin(), stored.end()), expected) << i;
        // Four codepoints per 16-byte chunk, held contiguously.
        ASSERT_EQ(page->graphemeAlloc.usedChunks(page->memory), (expected.size() + 3) / 4) << i;
    }
    EXPECT_EQ(cell.content_tag(), ContentTag::textWithGrapheme);
    EXPECT_EQ(cell.codepoint(), uint32_t{'e'});
    EXPECT_TRUE(row.has_graphemes());
    EXPECT_EQ(page->verifyIntegrity(), Status::success());

    page->clearGrapheme(cell);
    EXPECT_EQ(cell.content_tag(), ContentTag::text);
    EXPECT_EQ(cell.codepoint(), uint32_t{'e'});
    EXPECT_TRUE(page->grapheme(cell).empty());
    EXPECT_EQ(page->graphemeAlloc.usedChunks(page->memory), 0u);
    EXPECT_EQ(page->graphemeMap.liveCount(page->memory), 0u);
}

TEST(Graphemes, AFullMapRefusesAnotherCellAndGivesItsChunkBack) {
    TestPage page(PageCapacity{16, 0, 10, 2, 0, 0, 0});  // map capacity 1
    Row& row = page->row(0);
    page->cell(0, 0) = Cell::text('a');
    page->cell(1, 0) = Cell::text('b');
    ASSERT_TRUE(page->appendGrapheme(row, page->cell(0, 0), 0x301).ok());
    // The first cell has used up the only map entry, yet chunks are still free. The used count of
    // 1 below shows that a refusal by the map keeps no chunk for the second cell.
    Status refused = page->appendGrapheme(row, page->cell(1, 0), 0x301);
    EXPECT_EQ(refused, Status(CoreError::graphemeMapOutOfMemory));
    EXPECT_EQ(page->cell(1, 0), Cell::text('b'));
    EXPECT_EQ(page->graphemeAlloc.usedChunks(page->memory), 1u);
    EXPECT_EQ(adjustmentForError(refused.error()), CapacityAdjustment::graphemes);
}

TEST(Graphemes, RunningOutOfChunksLeavesTheCellAsItWas) {
    TestPage page(PageCapacity{64, 0, 10, 2, 0, 0, 0});  // 64 chunks, map capacity 4
    Row& row = page->row(0);
    Status last;
    uint16_t failedCell = 0;
    size_t countBefore = 0;
    // Four cells of 64 codepoints need 4 * 16 = 64 chunks, exactly the storage. The 33rd codepoint
    // of the fourth cell fails at the latest: 48 chunks held by the other cells, 8 in its old run
    // and 9 for the new one make 65.
    for (uint16_t x = 0; x < 4 && last.ok(); ++x) {
        page->cell(x, 0) = Cell::text('a' + x);
        for (uint32_t i = 0; i < 64; ++i) {
            countBefore = page->grapheme(page->cell(x, 0)).size();
            last = page->appendGrapheme(row, page->cell(x, 0), 0x300 + i);
            if (!last.ok()) {
                failedCell = x;
                break;
            }
        }
    }
    // A growing cell needs a new run while it still holds its old one: the storage runs out
    // before four cells reach 64 codepoints.
    ASSERT_EQ(last, Status(CoreError::graphemeAllocOutOfMemory));
    std::span<const uint32_t> kept = page->grapheme(page->cell(failedCell, 0));
    ASSERT_EQ(kept.size(), countBefore);
    for (size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(kept[i], 0x300 + i);
    EXPECT_EQ(page->verifyIntegrity(), Status::success());
}

// Fails on the first read, so the test can tell a reader's own error, which readString must pass
// on, from input that merely ends too soon.
class FailingReader final : public ByteReader {
public:
    Result<size_t> read(std::span<std::byte>) noexcept override { return CoreError::readFailed; }
};

TEST(Strings, ReadingIntoStringStorage) {
    TestPage page;  // 64 chunks of 32 bytes
    const std::string text(70, 'q');
    SpanReader reader(std::as_bytes(std::span<const char>(text.data(), text.size())));
    Result<PageString> stored = page->readString(reader, text.size());
    ASSERT_TRUE(stored.ok());
    EXPECT_EQ(page->string(*stored), text);
    EXPECT_EQ(page->stringAlloc.usedChunks(page->memory), 3u);

    SpanReader empty(std::span<const std::byte>{});
    Result<PageString> shortInput = page->readString(empty, 10);
    ASSERT_FALSE(shortInput.ok());
    EXPECT_EQ(shortInput.error(), CoreError::endOfStream);
    FailingReader failing;
    EXPECT_EQ(page->readString(failing, 10).error(), CoreError::readFailed);
    EXPECT_EQ(page->stringAlloc.usedChunks(page->memory), 3u);  // the chunks were freed again

    // Only 64 - 3 = 61 chunks are left. The reader is already used up, yet the error is about
    // storage and not the end of the stream, so room is claimed before reading.
    Result<PageString> tooLong = page->readString(reader, 62 * 32);
    ASSERT_FALSE(tooLong.ok());
    EXPECT_EQ(tooLong.error(), CoreError::stringsOutOfMemory);
    EXPECT_EQ(page->allocateString(62 * 32).error(), CoreError::stringAllocOutOfMemory);
    Result<uint32_t> rest = page->allocateString(61 * 32);
    ASSERT_TRUE(rest.ok());
    page->freeString(*rest, 61 * 32);
    EXPECT_EQ(page->stringAlloc.usedChunks(page->memory), 3u);
}

}  // namespace
}  // namespace zaririrovi
