/*
 * Tests the pool that hands out zeroed page blocks and the calls that return memory to the system.
 * Two counting allocators stand behind the pool, one for its free list and one for the blocks, so
 * a test can make either fail and see which was used. Blocks of standard size go back to the pool
 * up to a limit, while larger ones return straight to the allocator. The last tests ask the kernel
 * which pages of a block are resident.
 */
#include <gtest/gtest.h>

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "page/Page.h"
#include "page/PageMemory.h"
#include "page/PagePool.h"
#include "support/FailingAllocator.h"

namespace zaririrovi {
namespace {

using testing::FailingAllocator;

bool allZero(const std::byte* memory, size_t length) {
    return std::all_of(memory, memory + length, [](std::byte b) { return b == std::byte{0}; });
}

class PagePoolTest : public ::testing::Test {
protected:
    // Serves the pool's own bookkeeping. The vectors in the tests use the default allocator and so
    // don't disturb these counts.
    FailingAllocator arrays{heapAllocator()};
    FailingAllocator pages{pageAllocator()};
};

TEST_F(PagePoolTest, ReleasedBlocksComeBackZeroedAndAtMostFourAreKept) {
    {
        // The pool lives in an inner scope so that its destructor has run before the live block
        // counts are compared with 0.
        PagePool pool(arrays, pages);
        std::vector<std::byte*> taken;
        for (int i = 0; i < 6; ++i) {
            Result<std::byte*> block = pool.take();
            ASSERT_TRUE(block.ok());
            EXPECT_EQ(reinterpret_cast<uintptr_t>(*block) % systemPageSize, 0u);
            // Fills the block with non-zero bytes; otherwise the zero check after reuse would pass
            // even if the pool never cleared anything.
            std::memset(*block, 0xAB, standardPageSize);
            taken.push_back(*block);
        }
        EXPECT_EQ(pool.allocatedCount(), 6u);
        const size_t arrayAllocations = arrays.allocations();
        for (std::byte* block : taken) pool.release(block);
        EXPECT_EQ(arrays.allocations(), arrayAllocations);  // giving back never allocates
        EXPECT_EQ(pool.freeCount(), PagePool::maxFreeBlocks);
        // allocatedCount includes the blocks waiting in the pool. Of the six released, four are
        // kept and two go back to the allocator.
        EXPECT_EQ(pool.allocatedCount(), 4u);
        EXPECT_EQ(pages.liveBlocks(), 4u);

        const size_t pageAllocations = pages.allocations();
        Result<std::byte*> again = pool.take();
        ASSERT_TRUE(again.ok());
        EXPECT_EQ(pages.allocations(), pageAllocations);  // from the pool
        EXPECT_NE(std::find(taken.begin(), taken.end(), *again), taken.end());
        EXPECT_TRUE(allZero(*again, standardPageSize));
        pool.release(*again);
    }
    EXPECT_EQ(pages.liveBlocks(), 0u);
    EXPECT_EQ(arrays.liveBlocks(), 0u);
    EXPECT_EQ(pages.mismatchedFrees() + arrays.mismatchedFrees(), 0u);
}

// Scrolling under a row limit frees its oldest page and soon takes a block again: the block
// released last comes back first, zeroed, and older ones still come back zeroed after it.
TEST_F(PagePoolTest, TheBlockReleasedLastIsTakenFirstAndEveryTakenBlockIsZero) {
    PagePool pool(arrays, pages);
    std::vector<std::byte*> taken;
    // Three blocks stay below the limit of four, so each release keeps its block and the later
    // rounds need no new allocation.
    for (int i = 0; i < 3; ++i) {
        Result<std::byte*> block = pool.take();
        ASSERT_TRUE(block.ok());
        taken.push_back(*block);
    }
    const size_t pageAllocations = pages.allocations();
    for (int round = 0; round < 3; ++round) {
        for (std::byte* block : taken) {
            // A different byte in each round, so leftovers from any earlier round would show as
            // non-zero.
            std::memset(block, 0x3C + round, standardPageSize);
            pool.release(block);
        }
        // Walks backwards because the last block released must be the first taken. The decrement
        // sits inside the condition so that the unsigned index stops at 0 without wrapping.
        for (size_t i = taken.size(); i-- > 0;) {
            Result<std::byte*> block = pool.take();
            ASSERT_TRUE(block.ok());
            EXPECT_EQ(*block, taken[i]);
            EXPECT_TRUE(allZero(*block, standardPageSize));
        }
    }
    EXPECT_EQ(pages.allocations(), pageAllocations);
    for (std::byte* block : taken) pool.release(block);
    EXPECT_EQ(pool.freeCount(), taken.size());
}

TEST_F(PagePoolTest, FailedAllocationsAreOutOfMemoryAndLeakNothing) {
    {
        PagePool pool(arrays, pages);
        // take makes room in the free list before it allocates a block. That order is why release
        // never has to allocate, and why a failure here leaves the page allocator untouched.
        arrays.failAll(true);  // no room in the free list: no block is made
        EXPECT_EQ(pool.take().error(), CoreError::outOfMemory);
        EXPECT_EQ(pages.allocations(), 0u);
        arrays.failAll(false);

        pages.failAfter(0);
        Result<std::byte*> noPage = pool.take();
        ASSERT_FALSE(noPage.ok());
        EXPECT_EQ(noPage.error(), CoreError::outOfMemory);
        EXPECT_EQ(pool.allocatedCount(), 0u);

        // Two allocations succeed and the third fails. The second preheat then only tops the pool
        // up from two blocks to four.
        pages.failAfter(2);
        EXPECT_EQ(pool.preheat(4), Status(CoreError::outOfMemory));
        EXPECT_EQ(pool.freeCount(), 2u);  // the blocks made so far stay pooled
        EXPECT_EQ(pool.preheat(4), Status::success());
        EXPECT_EQ(pool.freeCount(), 4u);

        pages.failAll(true);
        // One byte over the standard size rules out a pooled block, so this request has to reach
        // the failing allocator although four blocks are waiting.
        EXPECT_EQ(pool.allocate(standardPageSize + 1).error(), CoreError::outOfMemory);
        Result<PageBlock> pooled = pool.allocate(standardPageSize);
        ASSERT_TRUE(pooled.ok());  // a pooled block needs no allocation
        pages.failAll(false);
        pool.release(*pooled);
    }
    EXPECT_EQ(pages.liveBlocks(), 0u);
    EXPECT_EQ(arrays.liveBlocks(), 0u);
    EXPECT_EQ(pages.mismatchedFrees() + arrays.mismatchedFrees(), 0u);
}

TEST_F(PagePoolTest, PagesLargerThanAStandardBlockGetTheirOwn) {
    PagePool pool(arrays, pages);
    PageCapacity big = PageCapacity::standard();
    // Enlarges only the style set, enough to push the page past the standard size. The item
    // capacity expected below is 13/16 of this figure: 4096 * 13 / 16 = 3328.
    big.styles = 4096;
    ASSERT_GT(big.pageSize(), standardPageSize);
    Result<PageBlock> block = pool.allocate(big.pageSize());
    ASSERT_TRUE(block.ok());
    EXPECT_FALSE(block->standard);
    EXPECT_EQ(block->size, big.pageSize());
    EXPECT_EQ(block->size % systemPageSize, 0u);
    Result<Page> page = Page::init(block->memory, block->size, big);
    ASSERT_TRUE(page.ok());
    EXPECT_EQ(page->styles.itemsCapacity, 3328u);
    EXPECT_EQ(page->verifyIntegrity(), Status::success());
    pool.release(*block);
    // Blocks that aren't standard are never pooled, so the release frees this one at once.
    EXPECT_EQ(pages.liveBlocks(), 0u);
    EXPECT_EQ(pool.allocatedCount(), 0u);

    Result<PageBlock> standard = pool.allocate(PageCapacity::standard().pageSize());
    ASSERT_TRUE(standard.ok());
    EXPECT_TRUE(standard->standard);
    EXPECT_EQ(standard->size, standardPageSize);
    EXPECT_TRUE(standard->untouched);  // a new block: its memory was never written
    pool.release(*standard);
    EXPECT_EQ(pool.freeCount(), 1u);
    Result<PageBlock> pooled = pool.allocate(standardPageSize);
    ASSERT_TRUE(pooled.ok());
    // A block that has been through the pool no longer counts as untouched, even though it comes
    // back zeroed.
    EXPECT_FALSE(pooled->untouched);
    pool.release(*pooled);
}

// The resident set of a block, in system pages.
size_t residentPages(std::byte* memory, size_t length) {
    // mincore fills one byte per system page and sets the lowest bit when that page is resident.
    // The address must be page-aligned and the length a multiple of the page size. A failed call
    // yields 0, the same as a block with nothing resident.
    std::vector<unsigned char> pages(length / systemPageSize);
    if (mincore(memory, length, pages.data()) != 0) return 0;
    return static_cast<size_t>(std::count_if(pages.begin(), pages.end(), [](unsigned char p) { return p & 1; }));
}

TEST(PageMemory, ImmediateReleaseEmptiesTheResidentSetAndReadsBackZero) {
    auto* block = static_cast<std::byte*>(pageAllocator().allocate(standardPageSize, systemPageSize));
    ASSERT_NE(block, nullptr);
    // Writing makes the kernel back each page with real memory. The full count expected next also
    // shows that mincore works, without which the later 0 would prove nothing.
    std::memset(block, 0x5A, standardPageSize);
    EXPECT_EQ(residentPages(block, standardPageSize), standardPageSize / systemPageSize);
    ASSERT_TRUE(givePageMemoryBack(block, standardPageSize, MemoryRelease::immediate).ok());
    EXPECT_EQ(residentPages(block, standardPageSize), 0u);
    EXPECT_TRUE(allZero(block, standardPageSize));
    // Only success is checked for the lazy release, not when the memory leaves the process or what
    // it then reads as.
    ASSERT_TRUE(givePageMemoryBack(block, standardPageSize, MemoryRelease::lazy).ok());
    pageAllocator().deallocate(block, standardPageSize, systemPageSize);
}

TEST(PageMemory, FailuresCarryTheSystemErrorsName) {
    // One byte past a page boundary. The address is never read or written; it is there for the
    // kernel to reject as unaligned.
    std::byte* misaligned = reinterpret_cast<std::byte*>(uintptr_t{systemPageSize + 1});
    EXPECT_EQ(givePageMemoryBack(misaligned, systemPageSize, MemoryRelease::lazy),
              Status(CoreError::invalidSyscall));
    EXPECT_EQ(madviseError(EPERM), CoreError::permissionDenied);
    EXPECT_EQ(madviseError(EIO), CoreError::wouldExceedMaximumResidentSetSize);
    EXPECT_EQ(madviseError(ENOMEM), CoreError::outOfMemory);
    EXPECT_EQ(madviseError(EACCES), CoreError::accessDenied);
    EXPECT_EQ(madviseError(EAGAIN), CoreError::systemResources);
    EXPECT_EQ(madviseError(ENOSYS), CoreError::madviseUnavailable);
    EXPECT_EQ(madviseError(EBADF), CoreError::unexpected);
}

}  // namespace
}  // namespace zaririrovi
