/*
 * Compresses scrollback pages, one page a step or all in a full pass, and checks which nodes end
 * up compressed and that their content comes back unchanged. build() fills a list and copies each
 * page into snapshots, where the index is the node's place in the list. The tests then compress,
 * read the flags, and only afterwards compare content. That order matters because access()
 * restores a compressed page, so a look at the content turns the node plain again. Further tests
 * cover pins, clones, dropped pages, a damaged copy and where a pass resumes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "page-list/PageList.h"
#include "support/PageListTestSupport.h"
#include "support/SamplePage.h"

namespace zaririrovi {
namespace {

using testing::PageListTest;
using testsupport::expectSamePage;
using testsupport::fillPage;
using testsupport::Snapshot;

constexpr int maxSteps = 1000;

// A page list with a scrollback of several pages of styled text, graphemes and hyperlinks, and
// a copy of every page taken before anything was compressed.
class PageListCompressionTest : public PageListTest {
protected:
    // Appends to snapshots without clearing it, so a test that builds more than one list must
    // clear it before each call. Otherwise the sizes and indexes compared in
    // expectContentUnchanged() no longer match the nodes.
    PageList& build() {
        PageList& l = make(80, 24);
        addPages(l, 6);
        for (int i = 0; i < 100; ++i) {
            EXPECT_TRUE(l.grow().ok());  // the last page gets rows worth comparing too
        }
        uint64_t seed = 1;
        for (PageNode* node = l.first(); node != nullptr; node = node->next) {
            fillPage(node->access(), seed++);
        }
        snapshots.reserve(nodes(l).size());
        for (PageNode* node : nodes(l)) {
            snapshots.emplace_back(node->access());
        }
        return l;
    }

    static std::vector<PageNode*> nodes(PageList& l) {
        std::vector<PageNode*> out;
        for (PageNode* node = l.first(); node != nullptr; node = node->next) out.push_back(node);
        return out;
    }

    // The nodes a pass may compress: before the active area's first node and outside the
    // nodes the viewport shows, worked out from the list's own pins.
    static std::vector<bool> eligible(PageList& l) {
        const PageNode* activeTop = l.getTopLeft(PointTag::active).node;
        const PageNode* viewportTop = l.getTopLeft(PointTag::viewport).node;
        const PageNode* viewportBottom = l.getBottomRight(PointTag::viewport)->node;
        std::vector<bool> out;
        bool beforeActive = true;
        bool inViewport = false;
        for (PageNode* node : nodes(l)) {
            // Once the active area's first node is met, beforeActive stays false for the rest.
            // inViewport is switched on before the node is recorded and off only after it, so both
            // end nodes of the viewport count as shown. With the viewport over nodes 2 and 3 and
            // the active area starting in node 6, the nodes 0, 1, 4 and 5 are eligible.
            beforeActive = beforeActive && node != activeTop;
            inViewport = inViewport || node == viewportTop;
            out.push_back(beforeActive && !inViewport);
            inViewport = inViewport && node != viewportBottom;
        }
        return out;
    }

    static std::vector<bool> compressedNodes(PageList& l) {
        std::vector<bool> out;
        for (PageNode* node : nodes(l)) out.push_back(node->isCompressed());
        return out;
    }

    static size_t count(const std::vector<bool>& flags) {
        return static_cast<size_t>(std::count(flags.begin(), flags.end(), true));
    }

    // Runs steps until the run reports it is complete; each step compresses at most one page
    // and never one outside the eligible set.
    static void stepUntilComplete(PageList& l) {
        const std::vector<bool> allowed = eligible(l);
        for (int step = 0; step < maxSteps; ++step) {
            const size_t before = count(compressedNodes(l));
            const CompressionProgress progress = l.compressPages(CompressionMode::step);
            const std::vector<bool> now = compressedNodes(l);
            // One more than before is the limit, not a demand, so a step that finds nothing to
            // compress passes as well. A failed ASSERT leaves only this helper; the calling test
            // goes on.
            ASSERT_LE(count(now), before + 1) << "step " << step;
            for (size_t i = 0; i < now.size(); ++i) {
                ASSERT_TRUE(!now[i] || allowed[i]) << "node " << i << " at step " << step;
            }
            if (progress == CompressionProgress::complete) {
                return;
            }
        }
        FAIL() << "no complete run after " << maxSteps << " steps";
    }

    void expectContentUnchanged(PageList& l) {
        // access() restores the page it is called on, so after this check every node is plain.
        // Anything that depends on the compressed state has to be checked before the call. The
        // sizes are compared first because the loop indexes snapshots by node position.
        const std::vector<PageNode*> all = nodes(l);
        ASSERT_EQ(all.size(), snapshots.size());
        for (size_t i = 0; i < all.size(); ++i) {
            SCOPED_TRACE("node " + std::to_string(i));
            expectSamePage(all[i]->access(), snapshots[i].page);
            EXPECT_FALSE(all[i]->isCompressed());
        }
    }

    std::vector<Snapshot> snapshots;
};

enum class Place { active, top, pinned };

struct SelectionCase {
    const char* name;
    Place place;
    CompressionMode mode;
};

TEST_F(PageListCompressionTest, CompressesEveryPageOffScreenAndRestoresItCellForCell) {
    const SelectionCase cases[] = {
        {"steps, viewport on the active area", Place::active, CompressionMode::step},
        {"steps, viewport at the top", Place::top, CompressionMode::step},
        {"steps, viewport pinned across two pages", Place::pinned, CompressionMode::step},
        {"full pass, viewport on the active area", Place::active, CompressionMode::fullPass},
        {"full pass, viewport pinned across two pages", Place::pinned, CompressionMode::fullPass},
    };
    for (const SelectionCase& c : cases) {
        SCOPED_TRACE(c.name);
        snapshots.clear();
        PageList& l = build();
        if (c.place == Place::top) {
            l.scrollToTop();
        } else if (c.place == Place::pinned) {
            // The third node is used so that there are eligible pages on both sides of the
            // viewport. Of the 24 rows on screen, 5 come from this page and 19 from the next,
            // which rules out both.
            PageNode* node = l.first()->next->next;
            // Its last rows and the first rows of the next page are on screen.
            l.scrollToPin(Pin{node, static_cast<uint16_t>(node->rows() - 5), 0, false});
        }
        // Taken before anything is compressed, so the expectation does not depend on what the pass
        // did. At least three eligible pages are required, since an empty set would let the
        // comparison pass without any compression.
        const std::vector<bool> expected = eligible(l);
        ASSERT_GE(count(expected), 3u);
        if (c.mode == CompressionMode::step) {
            stepUntilComplete(l);
        } else {
            EXPECT_EQ(l.compressPages(CompressionMode::fullPass), CompressionProgress::complete);
        }
        EXPECT_EQ(compressedNodes(l), expected);
        EXPECT_TRUE(l.verifyStructure());
        expectContentUnchanged(l);
    }
}

TEST_F(PageListCompressionTest, PinsOnCompressedPagesStillResolve) {
    PageList& l = build();
    PageNode* node = l.first()->next;
    // A pin takes the row before the column while cell() takes the column first, so this row 7,
    // column 3 is read as cell(3, 7) further down.
    Result<Pin*> tracked = l.trackPin(Pin{node, 7, 3, false});
    ASSERT_TRUE(tracked.ok());
    const std::optional<Point> point = l.pointFromPin(PointTag::screen, **tracked);
    ASSERT_TRUE(point.has_value());

    EXPECT_EQ(l.compressPages(CompressionMode::fullPass), CompressionProgress::complete);
    ASSERT_TRUE(node->isCompressed());
    EXPECT_EQ(l.pointFromPin(PointTag::screen, **tracked), point);
    const std::optional<Pin> found = l.pin(*point);
    ASSERT_TRUE(found.has_value());
    EXPECT_TRUE(found->samePosition(**tracked));
    // This check must precede the next line, whose access() restores the page. snapshots[1]
    // matches because node is the second in the list.
    EXPECT_TRUE(node->isCompressed()) << "resolving a pin needs no content";
    EXPECT_EQ((*tracked)->node->access().cell(3, 7), snapshots[1].page.cell(3, 7));
    l.untrackPin(*tracked);
}

TEST_F(PageListCompressionTest, ACloneLeavesTheNodeCompressed) {
    PageList& l = build();
    PageNode* node = l.first();
    ASSERT_TRUE(l.compressNode(node));
    EXPECT_FALSE(l.compressNode(node)) << "a compressed node is not compressed again";
    const size_t liveBefore = general.liveBlocks();
    {
        Result<PageView> view = l.cloneCompressed(node, general);
        ASSERT_TRUE(view.ok());
        EXPECT_TRUE(view->isPrivateCopy());
        // header() leaves the node compressed, as the next check needs; access() here would
        // restore it.
        EXPECT_NE(view->page().memory, node->header().memory);
        EXPECT_TRUE(node->isCompressed());
        expectSamePage(view->page(), snapshots[0].page);
    }
    EXPECT_EQ(general.liveBlocks(), liveBefore) << "the copy goes with the view";

    general.failAfter(0);
    Result<PageView> refused = l.cloneCompressed(node, general);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), CoreError::outOfMemory);
    EXPECT_TRUE(node->isCompressed());

    PageNode* plain = l.last();
    // A plain node needs no copy: the view lends out the node's own page, so the memory addresses
    // are equal.
    Result<PageView> borrowed = l.cloneCompressed(plain, general);
    ASSERT_TRUE(borrowed.ok());
    EXPECT_FALSE(borrowed->isPrivateCopy());
    EXPECT_EQ(borrowed->page().memory, plain->header().memory);
    expectContentUnchanged(l);
}

struct DropCase {
    const char* name;
    std::function<void(PageList&)> drop;
};

TEST_F(PageListCompressionTest, DroppingACompressedPageFreesItsCopy) {
    const DropCase cases[] = {
        {"pruned by the row limit",
         [](PageList& l) {
             l.setScrollbackLimits(PageList::noLimit, 0);
             l.prune(PruneMode::rows);
         }},
        {"recycled by the byte limit",
         [this](PageList& l) {
             // With no bytes allowed for history, the page added next makes the list reuse the
             // oldest one.
             l.setScrollbackLimits(0, PageList::noLimit);
             addPages(l, 1);
         }},
        {"history erased", [](PageList& l) { l.eraseHistory(); }},
    };
    for (const DropCase& c : cases) {
        SCOPED_TRACE(c.name);
        PageList& l = make(80, 24);
        addPages(l, 4);
        PageNode* oldest = l.first();
        fillPage(oldest->access(), 7);
        ASSERT_TRUE(l.compressNode(oldest));
        // Only the address is kept, to ask the allocator about it later. After drop() neither this
        // pointer nor oldest may be dereferenced, since the node can be gone or in use for other
        // rows.
        const void* copy = oldest->compressed.bytes().data();
        ASSERT_TRUE(general.isLive(copy));
        c.drop(l);
        EXPECT_FALSE(general.isLive(copy));
        EXPECT_EQ(general.mismatchedFrees(), 0u);
        EXPECT_TRUE(l.verifyStructure());
        for (PageNode* node = l.first(); node != nullptr; node = node->next) {
            EXPECT_FALSE(node->isCompressed());
        }
    }
}

TEST_F(PageListCompressionTest, ADamagedCompressedPageReadsAsBlankRows) {
    captureLog();
    PageList& l = build();
    PageNode* node = l.first()->next;
    ASSERT_TRUE(l.compressNode(node));
    std::span<uint8_t> bytes = node->compressed.mutableBytes();
    std::memset(bytes.data(), 0xFF, bytes.size());

    // access() returns a page even when restoring fails: here a blank one with the old number of
    // rows. The failure itself shows only in the log.
    Page& page = node->access();
    EXPECT_FALSE(node->isCompressed());
    ASSERT_EQ(page.rows, snapshots[1].page.rows);
    for (uint16_t y = 0; y < page.rows; ++y) {
        ASSERT_TRUE(page.row(y).known_blank()) << "row " << y;
        for (uint16_t x = 0; x < page.cols; ++x) {
            ASSERT_EQ(page.cell(x, y), Cell{}) << x << "," << y;
        }
    }
    EXPECT_EQ(page.verifyIntegrity(), Status::success());
    ASSERT_EQ(logLines.size(), 1u);
    EXPECT_TRUE(logLines[0].starts_with("page_list: failed to restore compressed page err=error."))
        << logLines[0];
    EXPECT_TRUE(l.verifyStructure());
    // The neighbours are untouched.
    expectSamePage(l.first()->access(), snapshots[0].page);
}

// Prints until a page made from now on lies wholly above the active area.
void scrollInNewPage(PageList& l) {
    PageNode* made = nullptr;
    // grow() may return null, in which case the loop keeps growing; the first node it does return
    // becomes made. The bound only stops a loop that never gets there.
    for (int row = 0; row < 100000; ++row) {
        Result<PageNode*> grown = l.grow();
        ASSERT_TRUE(grown.ok());
        if (made == nullptr) {
            made = *grown;
            continue;
        }
        const PageNode* activeTop = l.getTopLeft(PointTag::active).node;
        // The search starts behind made: if the active area begins in a later node, none of made's
        // rows are in it any more.
        for (const PageNode* node = made->next; node != nullptr; node = node->next) {
            if (node == activeTop) return;
        }
    }
    FAIL() << "no page scrolled into the scrollback";
}

struct ResumeCase {
    const char* name;
    bool scrollIn;
    size_t expectedCompressed;  // the node the fourth step compresses
};

TEST_F(PageListCompressionTest, AStepResumesItsPassUnlessNewPagesScrolledIn) {
    const ResumeCase cases[] = {
        {"nothing new: the pass resumes after the third page", false, 3},
        {"a new page scrolled in: the pass starts again from the first", true, 0},
    };
    for (const ResumeCase& c : cases) {
        SCOPED_TRACE(c.name);
        snapshots.clear();
        PageList& l = build();
        for (int step = 0; step < 3; ++step) {
            EXPECT_EQ(l.compressPages(CompressionMode::step), CompressionProgress::moreWork);
        }
        std::vector<PageNode*> all = nodes(l);
        ASSERT_TRUE(all[0]->isCompressed() && all[1]->isCompressed() && all[2]->isCompressed());
        (void)all[0]->access();  // read back: plain again, behind the cursor
        if (c.scrollIn) {
            scrollInNewPage(l);
        }

        // This fourth step shows where the cursor stands. Node 0 is plain again: a resumed pass
        // skips it and compresses node 3, while a restarted pass takes node 0 and leaves node 3
        // for later.
        EXPECT_EQ(l.compressPages(CompressionMode::step), CompressionProgress::moreWork);
        EXPECT_TRUE(all[c.expectedCompressed]->isCompressed());
        EXPECT_EQ(all[0]->isCompressed(), c.scrollIn);
        EXPECT_EQ(all[3]->isCompressed(), !c.scrollIn);

        // Even when the pass resumed past node 0, the run may not report completion until that
        // page is compressed again, because every eligible node is expected in the end.
        stepUntilComplete(l);
        EXPECT_EQ(compressedNodes(l), eligible(l));
        if (c.scrollIn) {
            EXPECT_GT(nodes(l).size(), all.size());
        }
    }
}

}  // namespace
}  // namespace zaririrovi
