/*
 * Puts page nodes into the compressed state by hand and checks what the list does with them next.
 * The fixture's compress() hands the node an LZ4 copy and overwrites the page memory, so whatever
 * a test reads afterwards has to come from that copy. An intact copy, a damaged one and one that
 * is never restored are covered in turn.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Lz4Block.h"
#include "PageList.h"
#include "PageListTestSupport.h"

namespace zaririrovi {
namespace {

using testing::PageListTest;

class PageNodeTest : public PageListTest {
protected:
    // Compresses a node's page the way page compression does: the encoded copy owned by the
    // node, the block's content gone.
    void compress(PageNode* node, bool damage = false) {
        // Taken while the node is still uncompressed. Once the flag below is set, another access()
        // would restore the page.
        Page& page = node->access();
        std::vector<uint8_t> encoded(page.memorySize);
        std::optional<size_t> length = Lz4Block::encode(
            {reinterpret_cast<const uint8_t*>(page.memory), page.memorySize}, encoded);
        ASSERT_TRUE(length);
        auto* copy = static_cast<std::byte*>(general.allocate(*length, 1));
        std::memcpy(copy, encoded.data(), *length);
        if (damage) {
            // The length stays right and just the bytes are bad, so it is the decoding that fails.
            // In an LZ4 block a run of 0xFF keeps extending the literal length until the input
            // ends.
            std::memset(copy, 0xFF, *length);
        }
        std::memset(page.memory, 0xAB, page.memorySize);
        node->compressedBytes = copy;
        node->compressedLength = *length;
        // The copy came from general, so general is recorded as the allocator that has to free it.
        node->compressedOwner = &general;
        node->compressed = true;
    }
};

TEST_F(PageNodeTest, AccessRestoresACompressedPage) {
    PageList& l = make(80, 24);
    PageNode* node = l.first();
    putStyled(node->access(), 3, 4, 'x', colour(9));
    compress(node);
    // Header fields stay readable without restoring.
    EXPECT_EQ(node->rows(), 24);
    EXPECT_TRUE(node->compressed);
    // This call does the restoring; rows() above left the node compressed.
    Page& page = node->access();
    EXPECT_FALSE(node->compressed);
    EXPECT_EQ(node->compressedBytes, nullptr);
    EXPECT_EQ(page.cell(3, 4).codepoint(), uint32_t{'x'});
    EXPECT_EQ(page.style(page.cell(3, 4).style_id()), colour(9));
    EXPECT_EQ(page.verifyIntegrity(), Status::success());
}

TEST_F(PageNodeTest, ADamagedCopyIsPresentedAsClearedRows) {
    captureLog();
    PageList& l = make(80, 24);
    PageNode* node = l.first();
    putStyled(node->access(), 3, 4, 'x', colour(9));
    compress(node, true);
    Page& page = node->access();
    EXPECT_FALSE(node->compressed);
    EXPECT_EQ(page.rows, 24);
    // The 'x' written before compression is lost, and the cell equals a default one instead of
    // showing the 0xAB fill.
    EXPECT_EQ(page.cell(3, 4), Cell{});
    EXPECT_TRUE(page.row(4).known_blank());
    EXPECT_EQ(page.verifyIntegrity(), Status::success());
    ASSERT_EQ(logLines.size(), 1u);
    EXPECT_TRUE(logLines[0].starts_with("page_list: failed to restore compressed page err=error."));
}

TEST_F(PageNodeTest, ReleasingACompressedNodeFreesItsCopy) {
    PageList& l = make(80, 24);
    addPages(l, 1);
    compress(l.first());
    l.setScrollbackLimits(0, PageList::noLimit);
    addPages(l, 1);  // recycles the compressed oldest page
    EXPECT_TRUE(l.verifyStructure());
    // TearDown checks that the copy was freed.
}

}  // namespace
}  // namespace zaririrovi
