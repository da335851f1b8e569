#include <gtest/gtest.h>
#include <sys/mman.h>

#include <algorithm>
#include <vector>

#include "base/PageArena.h"
#include "page-list/PageList.h"
#include "support/SamplePage.h"

namespace zaririrovi {
namespace {

using testsupport::expectSamePage;
using testsupport::fillPage;
using testsupport::Snapshot;

size_t residentBytes(const Page& page) {
    std::vector<unsigned char> pages(page.memorySize / systemPageSize);
    if (mincore(page.memory, page.memorySize, pages.data()) != 0) return page.memorySize;
    return systemPageSize *
           static_cast<size_t>(std::count_if(pages.begin(), pages.end(),
                                             [](unsigned char p) { return p & 1; }));
}

// A scrollback of 40 written pages in the process's page memory, compressed in one pass: the
// blocks of compressed pages leave the process, except in the 2 MiB stretches they share with
// memory still needed (the active page, the pool's blocks), and each page reads back as it was.
TEST(PageListStretchRelease, AFullPassTakesCompressedPagesOutOfTheProcess) {
    PageList list(heapAllocator(), pageAllocator());
    ASSERT_TRUE(list.init(80, 24).ok());
    for (int added = 0; added < 40;) {
        Result<PageNode*> node = list.grow();
        ASSERT_TRUE(node.ok());
        added += *node != nullptr ? 1 : 0;
    }
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(list.grow().ok());  // rows worth comparing last
    std::vector<Snapshot> before;
    before.reserve(64);
    uint64_t seed = 7;
    for (PageNode* node = list.first(); node != nullptr; node = node->next) {
        fillPage(node->access(), seed++);
        before.emplace_back(node->access());
    }
    const uint64_t freedBefore = processPageArena().counts().stretchesFreed;

    ASSERT_EQ(list.compressPages(CompressionMode::fullPass), CompressionProgress::complete);
    size_t compressed = 0;
    size_t compressedBytes = 0;
    size_t resident = 0;
    for (const PageNode* node = list.first(); node != nullptr; node = node->next) {
        if (node->isCompressed()) {
            compressed += 1;
            compressedBytes += node->header().memorySize;
            resident += residentBytes(node->header());
        }
    }
    ASSERT_GE(compressed, 38u);
    EXPECT_GE(processPageArena().counts().stretchesFreed - freedBefore, 5u);
    EXPECT_LE(resident, 2 * PageArena::stretchSize)
        << "of " << compressedBytes << " bytes of compressed pages";

    size_t at = 0;
    for (PageNode* node = list.first(); node != nullptr; node = node->next, ++at) {
        expectSamePage(node->access(), before[at].page);
    }
}

}  // namespace
}  // namespace zaririrovi
