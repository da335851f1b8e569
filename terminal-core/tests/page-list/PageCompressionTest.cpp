/*
 * Checks that compressing a terminal page empties its block and that restoring or cloning brings
 * back the same content, also when memory runs out, the system refuses advice or the compressed
 * bytes are damaged. A typical test builds a Store of counting allocators, fills a page, keeps a
 * copy of it, compresses, and then looks at the page, the compressed bytes and the allocator
 * counts together. The order matters: the copy has to be taken before compress, because a
 * successful call leaves the block reading as zeros. The Store is declared before the compressed
 * pages that borrow its owner allocator, so that they are destroyed first and its closing checks
 * see no live bytes. Failure tests also capture the core's log, where a refused operation leaves
 * one line.
 */
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/CoreLog.h"
#include "page-list/PageCompression.h"
#include "support/FailingAllocator.h"
#include "support/SamplePage.h"
#include "support/TestPage.h"
#include "support/TestRandom.h"

namespace zaririrovi {
namespace {

using testing::FailingAllocator;
using testing::TestPage;
using testsupport::expectSamePage;
using testsupport::fillPage;
using testsupport::Snapshot;
using testsupport::TestRandom;
using Bytes = std::vector<uint8_t>;

// Holds its own strings because the hook receives pointers with lengths, and the tests look at the
// lines after the hook has returned.
struct LogLine {
    uint8_t level;
    std::string scope;
    std::string text;
};

// Keeps the core's log lines for the length of a test.
class CoreLogCapture final {
  public:
    // The hook keeps a pointer to this object, so the object has to stay where it was built. Use
    // one capture at a time: the destructor clears the hook and does not put an earlier one back.
    CoreLogCapture() { setLogHook(&CoreLogCapture::hook, this); }
    ~CoreLogCapture() { setLogHook(nullptr, nullptr); }
    std::vector<LogLine> lines;

  private:
    static void hook(void* self, uint8_t level, const char* scope, size_t scopeLength,
                     const char* text, size_t textLength) {
        static_cast<CoreLogCapture*>(self)->lines.push_back(
            {level, std::string(scope, scopeLength), std::string(text, textLength)});
    }
};

// Touches the block's full length through the page's own pointer, so it sees what a reader of the
// page would see after the memory was given up. A block of length 0 counts as zero.
bool blockIsZero(const Page& page) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(page.memory);
    return std::all_of(bytes, bytes + page.memorySize, [](uint8_t b) { return b == 0; });
}

// Zeroed page memory of any length, as the page allocator gives it.
struct OwnBlock {
    explicit OwnBlock(uint64_t size)
        : size(size),
          bytes(static_cast<std::byte*>(pageAllocator().allocate(size, systemPageSize))) {}
    // Size and alignment must be the ones given to allocate, which is why the size is kept beside
    // the pointer.
    ~OwnBlock() { pageAllocator().deallocate(bytes, size, systemPageSize); }
    uint64_t size;
    std::byte* bytes;
};

// A page list's share of the machinery: the pool with counted page memory, and the counted
// allocator that owns compressed bytes.
struct Store {
    // The pool borrows the two allocators above it. Members are built in declaration order and
    // destroyed in reverse, so the pool has to stay below them to be able to return its blocks on
    // the way out.
    FailingAllocator pageMemory{pageAllocator()};
    FailingAllocator arrays{heapAllocator()};
    FailingAllocator owner{heapAllocator()};
    PagePool pool{arrays, pageMemory};

    // This body runs while the pool is still alive and may hold free blocks, so page memory is
    // checked for mismatched frees but not for live blocks. The owner must be empty by now, which
    // means that a compressed page has to be gone before its Store.
    ~Store() {
        EXPECT_EQ(owner.liveBlocks(), 0u);
        EXPECT_EQ(owner.mismatchedFrees(), 0u);
        EXPECT_EQ(pageMemory.mismatchedFrees(), 0u);
    }
};

TEST(PageCompression, ARestoredPageIsIdenticalCellForCell) {
    struct Case {
        const char* name;
        PageCapacity capacity;
    };
    // The cases vary the layout inside the block as well as its length, since styles, links and
    // cells all have to survive, and the last one needs a block above the standard size.
    const Case cases[] = {
        {"standard page", PageCapacity::standard()},
        {"many styles and links", PageCapacity{32768, 16384, 160, 120, 512, 48 * 128, 1024}},
        {"larger than a standard block", PageCapacity{16384, 8192, 300, 200, 256, 48 * 32, 256}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Store store;
        TestPage page(c.capacity);
        fillPage(*page, 7);
        // Taken before compress, which clears the memory this copy is later compared with.
        const Snapshot before(*page);

        CompressedPage compressed;
        ASSERT_TRUE(PageCompression::compress(*page, compressed, store.pool, store.owner));
        ASSERT_TRUE(compressed.holdsPage());
        // A result is kept only if it saves at least requiredSaving bytes, so this is an upper
        // bound for every page that compress accepts.
        EXPECT_LE(compressed.size(), page->memorySize - PageCompression::requiredSaving);
        EXPECT_EQ(compressed.owner(), &store.owner);
        EXPECT_EQ(store.owner.liveBytes(), compressed.size());  // exactly sized
        EXPECT_TRUE(blockIsZero(*page)) << "the block's memory went back to the system";

        ASSERT_EQ(PageCompression::restore(*page, compressed), Status::success());
        EXPECT_FALSE(compressed.holdsPage());
        expectSamePage(*page, before.page);
    }
}

// The size follows from the LZ4 block format: token, one literal and two offset bytes make 4, then
// come 1558 match length bytes, then a token with five literals makes 6, and 4 + 1558 + 6 = 1568.
// A full length byte stands for 255 bytes of page, so a change of the standard block size or of
// the encoder's choices shows up here.
TEST(PageCompression, AZeroStandardPageTakes1568Bytes) {
    Store store;
    TestPage page;
    std::memset(page->memory, 0, page->memorySize);
    CompressedPage compressed;
    ASSERT_TRUE(PageCompression::compress(*page, compressed, store.pool, store.owner));
    EXPECT_EQ(compressed.size(), 1568u);
    ASSERT_EQ(PageCompression::restore(*page, compressed), Status::success());
    EXPECT_TRUE(blockIsZero(*page));
}

TEST(PageCompression, AnIncompressiblePageStaysAndItsScratchGoesBackCleared) {
    Store store;
    TestPage page;
    TestRandom rng(11);
    // Random bytes have no repeats worth encoding, so the required saving cannot be reached.
    const Bytes noise = rng.bytes(page->memorySize);
    std::memcpy(page->memory, noise.data(), noise.size());

    CompressedPage compressed;
    EXPECT_FALSE(PageCompression::compress(*page, compressed, store.pool, store.owner));
    EXPECT_FALSE(compressed.holdsPage());
    EXPECT_EQ(std::memcmp(page->memory, noise.data(), noise.size()), 0);
    // The owner is asked for memory only once the result is known to be worth keeping, so a page
    // that stays plain costs it no allocation at all.
    EXPECT_EQ(store.owner.allocations(), 0u);

    // The pool started empty, so the one free block is the scratch that compress took and gave
    // back.
    ASSERT_EQ(store.pool.freeCount(), 1u);
    Result<std::byte*> scratch = store.pool.take();
    ASSERT_TRUE(scratch.ok());
    // Users of the pool count on zeroed blocks. Leftovers of the compression attempt would
    // otherwise turn up as content in the next page laid out there.
    EXPECT_TRUE(std::all_of(*scratch, *scratch + standardPageSize,
                            [](std::byte b) { return b == std::byte{0}; }));
    store.pool.release(*scratch);
}

TEST(PageCompression, OnlyBlocksOfAQualifyingSizeAreTried) {
    struct Case {
        uint64_t size;
        bool tried;
    };
    // Zero bytes: a qualifying block is tried (a scratch block is taken); 34 bytes cannot save
    // 33, so nothing is kept compressed either way.
    const Case cases[] = {{0, false}, {33, false}, {34, true}, {Lz4Block::maxInputSize + 1, false}};
    // Far smaller than the largest case claims to be. That works because a size that does not
    // qualify is turned down before the memory is read.
    std::vector<std::byte> memory(4096);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        Store store;
        Page page;
        page.memory = memory.data();
        page.memorySize = c.size;
        CompressedPage compressed;
        EXPECT_FALSE(PageCompression::compress(page, compressed, store.pool, store.owner));
        // The pool is new in each round and has no free block, so taking scratch must show up as
        // one page memory allocation. That tells a block that was tried from one refused by size,
        // although compress returns false for both.
        EXPECT_EQ(store.pageMemory.allocations(), c.tried ? 1u : 0u);
        EXPECT_FALSE(compressed.holdsPage());
    }
    EXPECT_FALSE(PageCompression::sizeQualifies(33));
    EXPECT_TRUE(PageCompression::sizeQualifies(34));
    EXPECT_TRUE(PageCompression::sizeQualifies(Lz4Block::maxInputSize));
}

TEST(PageCompression, ScratchIsAPooledBlockUpToTheLimitAndAnOwnBlockBeyond) {
    // The limit itself still uses the pool, and one byte more does not, which pins the comparison
    // as inclusive.
    for (const uint64_t size : {standardPageSize, PageCompression::pooledScratchLimit,
                                PageCompression::pooledScratchLimit + 1}) {
        SCOPED_TRACE(size);
        const bool pooled = size <= PageCompression::pooledScratchLimit;
        Store store;
        ASSERT_EQ(store.pool.preheat(1), Status::success());
        // Counted after preheat, so the block already waiting in the pool is not mistaken for
        // scratch. The difference is then 0 for pooled scratch and 1 for a block of its own.
        const size_t preheated = store.pageMemory.allocations();
        // Comes straight from the page allocator and not from the counted one, so the page's own
        // memory stays out of the counts below.
        OwnBlock memory(size);
        Page page;
        page.memory = memory.bytes;
        page.memorySize = size;

        CompressedPage compressed;
        ASSERT_TRUE(PageCompression::compress(page, compressed, store.pool, store.owner));
        EXPECT_EQ(store.pageMemory.allocations() - preheated, pooled ? 0u : 1u);
        EXPECT_EQ(store.pool.freeCount(), 1u);
        EXPECT_EQ(store.pageMemory.liveBlocks(), 1u);  // only the pooled block remains
        ASSERT_EQ(PageCompression::restore(page, compressed), Status::success());
        EXPECT_TRUE(blockIsZero(page));
    }
}

TEST(PageCompression, ACompressedPageIsNotCompressedAgainAndAPlainOneRestoresAsItIs) {
    Store store;
    TestPage page;
    fillPage(*page, 3);
    const Snapshot before(*page);

    // An empty CompressedPage means the page was never compressed. Restore then succeeds and must
    // leave the memory alone.
    CompressedPage none;
    EXPECT_EQ(PageCompression::restore(*page, none), Status::success());
    EXPECT_EQ(std::memcmp(page->memory, before.block.data(), before.block.size()), 0);

    CompressedPage compressed;
    ASSERT_TRUE(PageCompression::compress(*page, compressed, store.pool, store.owner));
    const uint8_t* bytes = compressed.bytes().data();
    // The block is all zeros by now. A second run would encode those zeros over the only copy of
    // the content, so the call has to be refused and the first buffer kept, which the unchanged
    // address shows.
    EXPECT_FALSE(PageCompression::compress(*page, compressed, store.pool, store.owner));
    EXPECT_EQ(compressed.bytes().data(), bytes);
    EXPECT_EQ(store.owner.liveBlocks(), 1u);
    ASSERT_EQ(PageCompression::restore(*page, compressed), Status::success());
    expectSamePage(*page, before.page);
}

TEST(PageCompression, OutOfMemoryLeavesThePagePlain) {
    struct Case {
        const char* name;
        // Makes one allocator of the Store fail. It runs after the page is filled, so that only
        // compress meets the shortage.
        std::function<void(Store&)> starve;
    };
    const Case cases[] = {
        {"no buffer for the result", [](Store& s) { s.owner.failAll(true); }},
        {"no scratch block", [](Store& s) { s.pageMemory.failAll(true); }},
        {"no room in the pool's list", [](Store& s) { s.arrays.failAll(true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Store store;
        TestPage page;
        fillPage(*page, 5);
        const Snapshot before(*page);
        c.starve(store);
        CompressedPage compressed;
        EXPECT_FALSE(PageCompression::compress(*page, compressed, store.pool, store.owner));
        EXPECT_FALSE(compressed.holdsPage());
        EXPECT_EQ(std::memcmp(page->memory, before.block.data(), before.block.size()), 0);
        // Depending on where the shortage strikes, the scratch block is either back in the pool or
        // was not kept at all.
        EXPECT_LE(store.pool.freeCount(), 1u);
        // Each live block has to be a free one in the pool. A higher number would be scratch lost
        // on a failure path.
        EXPECT_EQ(store.pageMemory.liveBlocks(), store.pool.freeCount());
    }
}

TEST(PageCompression, RefusedMemoryAdviceLeavesThePagePlain) {
    // The system refuses to drop locked memory.
    Store store;
    // A tiny page keeps the locked range to a single system page, which fits the usual limits on
    // locked memory.
    TestPage page(PageCapacity{0, 0, 10, 4, 0, 0, 0});
    page->cell(1, 1) = Cell::text('x');
    const Snapshot before(*page);
    // Straight to the system: the address sanitizer turns the library's mlock into nothing.
    ASSERT_EQ(syscall(SYS_mlock, page->memory, page->memorySize), 0) << "locking one page";
    CoreLogCapture log;
    CompressedPage compressed;
    EXPECT_FALSE(PageCompression::compress(*page, compressed, store.pool, store.owner));
    // Unlocked right after the call and before the checks, since a failing ASSERT leaves the test
    // at once.
    syscall(SYS_munlock, page->memory, page->memorySize);
    EXPECT_FALSE(compressed.holdsPage());
    // Refusal comes after the encoding, so the compressed bytes have to be dropped and the block
    // must still hold its content. Keeping both would leave two owners of the same page.
    EXPECT_EQ(std::memcmp(page->memory, before.block.data(), before.block.size()), 0);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].level, static_cast<uint8_t>(LogLevel::warning));
    EXPECT_EQ(log.lines[0].scope, "terminal_mem");
    // Linux answers EINVAL when asked to drop locked pages, and this is how the log line words it.
    // The text is compared whole, so a change of wording in the core has to be made here too.
    EXPECT_EQ(log.lines[0].text, "madvise(FREE_REUSABLE) failed err=error.InvalidSyscall");
}

TEST(PageCompression, DiscardingFreesTheBytesWithoutDecoding) {
    Store store;
    TestPage page;
    fillPage(*page, 9);
    CompressedPage compressed;
    ASSERT_TRUE(PageCompression::compress(*page, compressed, store.pool, store.owner));
    compressed.mutableBytes()[0] ^= 0xFF;  // would not decode; never read
    CoreLogCapture log;
    PageCompression::discard(*page, compressed);
    EXPECT_FALSE(compressed.holdsPage());
    EXPECT_EQ(store.owner.liveBlocks(), 0u);
    // Bytes that fail to decode leave an error line in restore and clone, so an empty log shows
    // that discard freed the damaged bytes without trying.
    EXPECT_TRUE(log.lines.empty());
}

TEST(PageCompression, ACloneIsAPrivateCopyAndTheNodeStaysCompressed) {
    Store store;
    // Separate from the Store's allocators, so that private copies are counted apart from the
    // compressed bytes and the scratch.
    FailingAllocator copies(pageAllocator());
    TestPage page;
    fillPage(*page, 13);
    const Snapshot before(*page);

    {
        // With nothing compressed the view borrows the page's own memory and allocates nothing, so
        // it is valid only as long as that memory is.
        Result<PageView> borrowed = PageCompression::clone(*page, CompressedPage{}, copies);
        ASSERT_TRUE(borrowed.ok());
        EXPECT_FALSE(borrowed->isPrivateCopy());
        EXPECT_EQ(borrowed->page().memory, page->memory);
    }
    EXPECT_EQ(copies.allocations(), 0u);

    CompressedPage compressed;
    ASSERT_TRUE(PageCompression::compress(*page, compressed, store.pool, store.owner));
    {
        // Decodes into a new block from copies and leaves both the node's zeroed block and its
        // compressed bytes as they were. The view owns that block and frees it at the end of this
        // scope, which the counts after the brace rely on.
        Result<PageView> view = PageCompression::clone(*page, compressed, copies);
        ASSERT_TRUE(view.ok());
        EXPECT_TRUE(view->isPrivateCopy());
        EXPECT_EQ(view->copyAllocator(), &copies);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(view->page().memory) % systemPageSize, 0u);
        expectSamePage(view->page(), before.page);
        EXPECT_TRUE(compressed.holdsPage());
        EXPECT_TRUE(blockIsZero(*page));
        EXPECT_EQ(copies.liveBlocks(), 1u);
    }
    EXPECT_EQ(copies.liveBlocks(), 0u);
    EXPECT_EQ(copies.mismatchedFrees(), 0u);

    copies.failAll(true);
    // A failed clone must not use up the compressed bytes, because they are the only copy of the
    // page. The restore below proves that they are still whole.
    Result<PageView> starved = PageCompression::clone(*page, compressed, copies);
    ASSERT_FALSE(starved.ok());
    EXPECT_EQ(starved.error(), CoreError::outOfMemory);
    ASSERT_TRUE(compressed.holdsPage());
    ASSERT_EQ(PageCompression::restore(*page, compressed), Status::success());
    expectSamePage(*page, before.page);
}

// Damage done to the compressed bytes of an all-zero standard page, whose block is one literal,
// one long match at offset 1 and five last literals: 1F 00 01 00 FF.. xx 50 00 00 00 00 00.
struct Damage {
    const char* name;
    CoreError expected;
    // Takes the bytes by value and returns the damaged version, so the caller's bytes stay intact.
    std::function<Bytes(Bytes)> apply;
};

const std::vector<Damage>& damages() {
    static const std::vector<Damage> all = {
        {"ends inside the offset", CoreError::truncatedInput,
         [](Bytes b) {
             // Keeps 1F 00 01: token, literal and only the first of the two offset bytes.
             b.erase(b.begin() + 3, b.end());
             return b;
         }},
        {"offset 0", CoreError::invalidOffset,
         [](Bytes b) {
             // The high byte of the offset is already 0, so clearing the low one makes the offset
             // 0, which LZ4 does not allow.
             b[2] = 0;
             return b;
         }},
        {"last literals missing", CoreError::outputSizeMismatch,
         [](Bytes b) {
             // Removes the token 50 and its five literals. The input then ends cleanly after the
             // match, but the output is five bytes short.
             b.erase(b.end() - 6, b.end());
             return b;
         }},
        {"one literal too many", CoreError::outputTooSmall,
         [](Bytes b) {
             // The upper half of the token counts literals, so 0x60 asks for six instead of five.
             // The extra input byte supplies the sixth, leaving the full output as the only thing
             // that can fail.
             b[b.size() - 6] = 0x60;
             b.push_back(0);
             return b;
         }},
    };
    return all;
}

// Builds a second compressed page from changed bytes and leaves the original as it was. Both hold
// memory from owner until they are reset, restored or destroyed.
CompressedPage damaged(const CompressedPage& original, const Damage& damage, Allocator& owner) {
    const Bytes bytes = damage.apply(Bytes(original.bytes().begin(), original.bytes().end()));
    Result<CompressedPage> copy = CompressedPage::copyOf(bytes, owner);
    EXPECT_TRUE(copy.ok());
    return std::move(*copy);
}

TEST(PageCompression, BytesThatDoNotDecodeAreLoggedAndThePageComesBackEmpty) {
    for (const Damage& damage : damages()) {
        SCOPED_TRACE(damage.name);
        Store store;
        TestPage page;
        std::memset(page->memory, 0, page->memorySize);
        const Page layout = *page;
        CompressedPage compressed;
        ASSERT_TRUE(PageCompression::compress(*page, compressed, store.pool, store.owner));
        ASSERT_EQ(compressed.size(), 1568u);
        // The damage functions edit by fixed position, so the token before the last literals is
        // checked first. If the encoding changed, the test would stop here and not report a
        // puzzling error code.
        ASSERT_EQ(compressed.bytes()[compressed.size() - 6], 0x50);
        CompressedPage broken = damaged(compressed, damage, store.owner);
        compressed.reset();

        CoreLogCapture log;
        EXPECT_EQ(PageCompression::restore(*page, broken), Status(damage.expected));
        // Unlike a failed clone, a failed restore gives up the bytes: the page is plain again,
        // only empty, and a second attempt would have nothing to decode.
        EXPECT_FALSE(broken.holdsPage());
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0].level, static_cast<uint8_t>(LogLevel::error));
        EXPECT_EQ(log.lines[0].scope, "page_list");
        EXPECT_EQ(log.lines[0].text, "failed to restore compressed page err=error." +
                                         std::string(errorName(damage.expected)));
        // The zero page was laid out again: its rows point at their cells once more.
        EXPECT_EQ(page->row(3).cells_offset(), layout.row(3).cells_offset());
        EXPECT_EQ(page->verifyIntegrity(), Status::success());
    }
}

TEST(PageCompression, ADamagedPageKeepsItsShapeAndTakesNewContent) {
    Store store;
    TestPage page;
    fillPage(*page, 17);
    // Rows in use are separate from the capacity the block is laid out for. The recovery has to
    // keep both and not fall back to the full row count.
    page->rows = 200;  // in use: fewer rows than its capacity
    const PageCapacity capacity = page->capacity;
    CompressedPage compressed;
    ASSERT_TRUE(PageCompression::compress(*page, compressed, store.pool, store.owner));
    // Only the function is used from this Damage. The named error is not compared, as the place
    // where the cut lands depends on the content.
    CompressedPage broken =
        damaged(compressed,
                {"cut in half", CoreError::truncatedInput,
                 [](Bytes b) {
                     b.erase(b.begin() + static_cast<long>(b.size() / 2), b.end());
                     return b;
                 }},
                store.owner);
    compressed.reset();

    EXPECT_FALSE(PageCompression::restore(*page, broken).ok());
    EXPECT_EQ(page->capacity, capacity);
    EXPECT_EQ(page->rows, 200);
    EXPECT_EQ(page->cols, capacity.cols);
    // The old content is lost, so the page counts as changed.
    EXPECT_TRUE(page->dirty);
    for (uint16_t y = 0; y < page->rows; ++y) {
        for (uint16_t x = 0; x < page->cols; ++x) ASSERT_TRUE(page->cell(x, y).isZero());
    }
    EXPECT_EQ(page->verifyIntegrity(), Status::success());
    // Adding a style and a link shows that the tables behind the cells are usable again, not just
    // that the cells are blank.
    Style bold;
    bold.set(Style::bold, true);
    EXPECT_TRUE(page->addStyle(bold).ok());
    EXPECT_TRUE(
        page->internHyperlink({"https://again.example", HyperlinkIdKind::implicit, {}, 1}).ok());
}

TEST(PageCompression, ACloneOfBytesThatDoNotDecodeIsAnError) {
    for (const Damage& damage : damages()) {
        SCOPED_TRACE(damage.name);
        Store store;
        FailingAllocator copies(pageAllocator());
        TestPage page;
        std::memset(page->memory, 0, page->memorySize);
        CompressedPage compressed;
        ASSERT_TRUE(PageCompression::compress(*page, compressed, store.pool, store.owner));
        CompressedPage broken = damaged(compressed, damage, store.owner);

        CoreLogCapture log;
        Result<PageView> view = PageCompression::clone(*page, broken, copies);
        ASSERT_FALSE(view.ok());
        EXPECT_EQ(view.error(), damage.expected);
        EXPECT_EQ(copies.liveBlocks(), 0u);
        EXPECT_EQ(copies.mismatchedFrees(), 0u);
        // Clone only reads, so even bytes that do not decode stay with the node, and the partly
        // written copy is freed before the error is returned.
        EXPECT_TRUE(broken.holdsPage());
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0].scope, "page_list");
        EXPECT_EQ(log.lines[0].text, "failed to clone compressed page err=error." +
                                         std::string(errorName(damage.expected)));
        // The intact bytes still restore the page.
        ASSERT_EQ(PageCompression::restore(*page, compressed), Status::success());
        EXPECT_TRUE(blockIsZero(*page));
    }
}

TEST(PageCompression, RandomDamageNeverEscapesTheBlock) {
    // Whatever the damage, restore ends with a consistent page: the original one (the damage
    // hit a literal and decoded) or an empty one.
    Store store;
    TestPage page;
    TestRandom rng(21);
    // Counts the rounds whose damage was noticed, so that the test cannot pass by decoding nearly
    // everything.
    int refused = 0;
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        fillPage(*page, 100 + round);
        CompressedPage compressed;
        ASSERT_TRUE(PageCompression::compress(*page, compressed, store.pool, store.owner));
        Bytes bytes(compressed.bytes().begin(), compressed.bytes().end());
        compressed.reset();
        // A few overwritten bytes per round. A byte may get the value it already had, so a round
        // can end up undamaged.
        const size_t flips = 1 + rng.below(4);
        for (size_t i = 0; i < flips; ++i) bytes[rng.below(bytes.size())] = rng.byte();
        // Some rounds are also cut short. The added 1 keeps at least one byte, so the input is
        // never empty here.
        if (rng.chance(30))
            bytes.erase(bytes.begin() + static_cast<long>(rng.below(bytes.size()) + 1),
                        bytes.end());
        Result<CompressedPage> broken = CompressedPage::copyOf(bytes, store.owner);
        ASSERT_TRUE(broken.ok());
        CoreLogCapture log;
        const Status restored = PageCompression::restore(*page, *broken);
        // A restore that succeeds is silent and a failed one logs exactly once, whatever kind of
        // damage was met.
        EXPECT_EQ(log.lines.size(), restored.ok() ? 0u : 1u);
        if (!restored.ok()) {
            EXPECT_EQ(page->verifyIntegrity(), Status::success());
            ++refused;
        }
        // Start the next round from a fresh layout.
        std::memset(page->memory, 0, page->memorySize);
        *page = *Page::init(page->memory, page->memorySize, page->capacity);
    }
    // At least 11 of the 60 rounds must be refused. The seeds are fixed, so the count changes only
    // when the encoder, the decoder or the page content does.
    EXPECT_GT(refused, 10);
}

}  // namespace
}  // namespace zaririrovi
