// A compression step on a page list resumes at its cursor without scanning the list while the
// list was only grown and pruned. Its decisions must be those of the step that scans: two
// lists built alike go through the same growth, pruning, scrolling and reshaping, one stepped
// by the list itself and one by a pass that sees the list without its reshape count, and after
// every step both report the same progress and have the same pages compressed.
#include <gtest/gtest.h>

#include <vector>

#include "page-list/PageCompressionPass.h"
#include "page-list/PageList.h"
#include "page-list/PageListCompression.h"
#include "support/PageListTestSupport.h"
#include "support/TestRandom.h"

namespace zaririrovi::testing {
namespace {

// The list as a pass that must scan for its cursor sees it.
class ScanningView {
public:
    using Node = PageNode;
    explicit ScanningView(PageList& list) : view_(list) {}
    PageNode* firstNode() { return view_.firstNode(); }
    PageNode* lastNode() { return view_.lastNode(); }
    PageNode* nextNode(PageNode* node) { return view_.nextNode(node); }
    PageNode* previousNode(PageNode* node) { return view_.previousNode(node); }
    uint64_t rowCount(PageNode* node) { return view_.rowCount(node); }
    uint64_t serialNumber(PageNode* node) { return view_.serialNumber(node); }
    bool isCompressed(PageNode* node) { return view_.isCompressed(node); }
    bool compressNode(PageNode* node) { return view_.compressNode(node); }
    uint64_t nodeSerialCounter() { return view_.nodeSerialCounter(); }
    uint64_t activeRows() { return view_.activeRows(); }
    CompressionViewport<PageNode> viewport() { return view_.viewport(); }

private:
    PageListCompression view_;
};
static_assert(CompressiblePageList<ScanningView> && !ResumablePageList<ScanningView>);

std::vector<bool> compressedFlags(const PageList& l) {
    std::vector<bool> flags;
    for (const PageNode* node = l.first(); node != nullptr; node = node->next) {
        flags.push_back(node->isCompressed());
    }
    return flags;
}

PageNode* nodeAt(PageList& l, size_t index) {
    PageNode* node = l.first();
    while (index-- > 0 && node->next != nullptr) node = node->next;
    return node;
}

class PageCompressionResumeTest : public PageListTest {
protected:
    FailingAllocator otherGeneral{heapAllocator()};
    FailingAllocator otherPages{pageAllocator()};
};

TEST_F(PageCompressionResumeTest, StepsDecideAsTheScanningStepDoesThroughEveryChange) {
    for (uint64_t seed = 1; seed <= 4; ++seed) {
        SCOPED_TRACE(seed);
        testsupport::TestRandom random(seed);
        PageList& resuming = make(80, 24);
        PageList scanned(otherGeneral, otherPages);
        ASSERT_TRUE(scanned.init(80, 24).ok());
        const uint64_t rowsPerPage = resuming.first()->header().capacity.rows;
        for (PageList* l : {&resuming, &scanned}) {
            l->setScrollbackLimits(PageList::noLimit, 12 * rowsPerPage);
        }
        PageCompressionPass scanningPass;
        ScanningView scanningView(scanned);
        uint64_t steps = 0;
        uint64_t fastSteps = 0;
        uint64_t reshapesAtLastStep = 0;

        auto both = [&](auto&& change) {
            change(resuming);
            change(scanned);
        };
        for (int round = 0; round < 300; ++round) {
            const size_t what = random.below(100);
            if (what < 40) {
                const size_t rows = 1 + random.below(2 * rowsPerPage);
                both([&](PageList& l) {
                    for (size_t i = 0; i < rows; ++i) ASSERT_TRUE(l.grow().ok());
                });
            } else if (what < 50) {
                const size_t kind = random.below(3);
                const uint64_t row = random.below(resuming.totalRows());
                both([&](PageList& l) {
                    l.scroll(kind == 0   ? ViewportScroll::toTop()
                             : kind == 1 ? ViewportScroll::toActive()
                                         : ViewportScroll::toRow(row));
                });
            } else if (what < 53) {
                PageListResizeRequest request;
                request.rows = static_cast<uint16_t>(10 + random.below(60));
                both([&](PageList& l) { ASSERT_TRUE(l.resize(request).ok()); });
            } else if (what < 56) {
                const size_t index = random.below(16);
                both([&](PageList& l) {
                    ASSERT_TRUE(l.increaseCapacity(nodeAt(l, index), CapacityAdjustment::none).ok());
                });
            } else if (what < 57) {
                both([](PageList& l) { l.eraseHistory(); });
            } else if (what < 59) {
                EXPECT_EQ(resuming.compressPages(CompressionMode::fullPass),
                          scanningPass.run(scanningView, CompressionMode::fullPass));
            } else {
                const size_t count = 1 + random.below(30);
                for (size_t i = 0; i < count; ++i) {
                    const CompressionProgress fast = resuming.compressPages(CompressionMode::step);
                    const CompressionProgress scan =
                        scanningPass.run(scanningView, CompressionMode::step);
                    ASSERT_EQ(fast, scan) << "step " << steps;
                    ASSERT_EQ(compressedFlags(resuming), compressedFlags(scanned)) << "step " << steps;
                    steps += 1;
                    fastSteps += reshapesAtLastStep == resuming.reshapeCount() ? 1 : 0;
                    reshapesAtLastStep = resuming.reshapeCount();
                }
            }
            ASSERT_EQ(resuming.totalRows(), scanned.totalRows());
        }
        // Most steps must have taken the resuming path for the comparison to mean anything.
        EXPECT_GT(fastSteps, steps / 2);
        EXPECT_TRUE(resuming.verifyStructure());
    }
}

}  // namespace
}  // namespace zaririrovi::testing
