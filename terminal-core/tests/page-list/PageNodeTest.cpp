/*
 * Checks what PageNode::access() does when a node's page is held in compressed form: it restores
 * the page, falls back to cleared rows if the copy cannot be decoded, and the copy is freed when
 * the node is recycled. The tests write a cell, compress the page through the fixture's helper and
 * then read it back through access().
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "page-list/PageCompression.h"
#include "page-list/PageList.h"
#include "support/PageListTestSupport.h"

namespace zaririrovi {
namespace {

using testing::PageListTest;

class PageNodeTest : public PageListTest {
protected:
    // Compresses a node's page the way page compression does: the encoded copy owned by the
    // node, the block's content gone.
    void compress(PageList& list, PageNode* node, bool damage = false) {
        // A failed ASSERT here leaves only this helper; the calling test carries on.
        ASSERT_TRUE(
            PageCompression::compress(node->access(), node->compressed, list.pagePool(), general));
        if (damage) {
            std::span<uint8_t> bytes = node->compressed.mutableBytes();
            // Overwrites the whole encoded copy, so decoding has to fail.
            std::memset(bytes.data(), 0xFF, bytes.size());
        }
    }
};

TEST_F(PageNodeTest, AccessRestoresACompressedPage) {
    PageList& l = make(80, 24);
    PageNode* node = l.first();
    putStyled(node->access(), 3, 4, 'x', colour(9));
    compress(l, node);
    // Header fields stay readable without restoring.
    EXPECT_EQ(node->rows(), 24);
    EXPECT_TRUE(node->isCompressed());
    Page& page = node->access();
    EXPECT_FALSE(node->isCompressed());
    EXPECT_EQ(page.cell(3, 4).codepoint(), uint32_t{'x'});
    EXPECT_EQ(page.style(page.cell(3, 4).style_id()), colour(9));
    EXPECT_EQ(page.verifyIntegrity(), Status::success());
}

TEST_F(PageNodeTest, ADamagedCopyIsPresentedAsClearedRows) {
    // Must come before access(), which is where the failure gets logged.
    captureLog();
    PageList& l = make(80, 24);
    PageNode* node = l.first();
    putStyled(node->access(), 3, 4, 'x', colour(9));
    compress(l, node, true);
    Page& page = node->access();
    EXPECT_FALSE(node->isCompressed());
    // The row count survives the damage; only the content is lost.
    EXPECT_EQ(page.rows, 24);
    EXPECT_EQ(page.cell(3, 4), Cell{});
    EXPECT_TRUE(page.row(4).known_blank());
    EXPECT_EQ(page.verifyIntegrity(), Status::success());
    ASSERT_EQ(logLines.size(), 1u);
    EXPECT_TRUE(logLines[0].starts_with("page_list: failed to restore compressed page err=error."));
}

TEST_F(PageNodeTest, ReleasingACompressedNodeFreesItsCopy) {
    PageList& l = make(80, 24);
    addPages(l, 1);
    // The list already has its minimum of two pages, so under a zero byte limit the next page has
    // to recycle this one while it still owns its copy.
    compress(l, l.first());
    l.setScrollbackLimits(0, PageList::noLimit);
    addPages(l, 1);  // recycles the compressed oldest page
    EXPECT_TRUE(l.verifyStructure());
    // TearDown checks that the copy was freed.
}

}  // namespace
}  // namespace zaririrovi
