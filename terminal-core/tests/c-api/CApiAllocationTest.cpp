/*
 * Runs the C interface on a host allocator that tracks live blocks and can refuse one chosen
 * request. The tests set which call fails, then check that the failure is reported, that no block
 * stays behind and that each block is released with the length it was allocated with. Terminal
 * creation, tracked pins and clipboard replies are covered. The heap object must outlive the
 * terminal, which holds its address through the allocator.
 */
#include <map>
#include <string>
#include <vector>

#include "support/CApiTestSupport.h"

namespace zaririrovi::testing {
namespace {

// A host allocator table that counts live blocks and fails the allocation numbered failAt.
struct HostHeap {
    std::map<void*, uint64_t> live;
    uint64_t calls = 0;
    // Compared with the zero-based number of the call; UINT64_MAX means that no call fails.
    uint64_t failAt = UINT64_MAX;
    // Counts releases of an unknown address or with a length other than the allocated one.
    uint64_t mismatched = 0;

    static void* alloc(void* context, uint64_t length, uint8_t alignment, uint64_t) {
        auto& heap = *static_cast<HostHeap*>(context);
        // A refused call is counted too, so the call after it succeeds again: with failAt 2, the
        // third request fails and the fourth does not.
        if (heap.calls++ == heap.failAt) return nullptr;
        void* memory = nullptr;
        // The alignment arrives as a power of two's exponent: 4 means 16 bytes. posix_memalign
        // takes nothing smaller than a pointer, so exponent 0 is raised to sizeof(void*).
        const size_t align = std::max<size_t>(size_t{1} << alignment, sizeof(void*));
        // A request for zero bytes still gets a block of one, because posix_memalign may return
        // null for size zero. The map keeps the requested length, 0, for release to compare.
        if (posix_memalign(&memory, align, length == 0 ? 1 : length) != 0) return nullptr;
        heap.live[memory] = length;
        return memory;
    }
    static void release(void* context, void* memory, uint64_t length, uint8_t, uint64_t) {
        auto& heap = *static_cast<HostHeap*>(context);
        auto it = heap.live.find(memory);
        if (it == heap.live.end() || it->second != length) {
            ++heap.mismatched;
        } else {
            heap.live.erase(it);
        }
        free(memory);
    }
    // Only allocation and release are provided; the two entries between them stay null.
    static constexpr TesseltAllocatorVtable table = {&alloc, nullptr, nullptr, &release};
    TesseltAllocator allocator() { return TesseltAllocator{this, &table}; }
};

TEST(CApiAllocation, EveryFailedAllocationIsReportedAndLeavesNothing) {
    HostHeap heap;
    TesseltAllocator allocator = heap.allocator();
    bool created = false;
    // Each round refuses one later allocation, until creation needs no more than failAt calls and
    // succeeds. The bound of 200 keeps the loop finite if that never happens.
    for (uint64_t failAt = 0; failAt < 200 && !created; ++failAt) {
        heap.calls = 0;
        heap.failAt = failAt;
        // Starts as a non-null value, so the null expected after a failure must have been written
        // by the call itself.
        TesseltTerminal term = reinterpret_cast<TesseltTerminal>(0x1);
        const TesseltResult result = tesselt_terminal_new(&allocator, &term, 40, 10);
        if (result == TESSELT_SUCCESS) {
            created = true;
            tesselt_terminal_free(term);
        } else {
            EXPECT_EQ(result, TESSELT_OUT_OF_MEMORY) << failAt;
            EXPECT_EQ(term, nullptr);
        }
        // Holds on both paths: after a failed creation, and after a successful one was freed.
        EXPECT_TRUE(heap.live.empty()) << failAt;
    }
    EXPECT_TRUE(created);
    EXPECT_EQ(heap.mismatched, 0u);
}

TEST(CApiAllocation, FailedPinsLeaveNoTrace) {
    HostHeap heap;
    TesseltAllocator allocator = heap.allocator();
    TesseltTerminal term = nullptr;
    ASSERT_EQ(tesselt_terminal_new(&allocator, &term, 40, 10), TESSELT_SUCCESS);
    std::vector<TesseltTrackedPin> pins;
    TesseltPoint at{};
    // Past the handle set's first capacities and its index threshold.
    for (int i = 0; i < 40; ++i) {
        at.value.coordinate.x = static_cast<uint16_t>(i);
        const size_t liveBefore = heap.live.size();
        heap.failAt = heap.calls;  // the next allocation fails
        TesseltTrackedPin pin = nullptr;
        const TesseltResult failed = tesselt_tracked_pin_new(term, at, &pin);
        if (failed == TESSELT_OUT_OF_MEMORY) {
            EXPECT_EQ(pin, nullptr);
            EXPECT_EQ(heap.live.size(), liveBefore);
        } else {
            // A pin made without asking the host heap is a valid handle and has to be counted and
            // freed like the others.
            ASSERT_EQ(failed, TESSELT_SUCCESS);  // the host table was not needed
            pins.push_back(pin);
        }
        heap.failAt = UINT64_MAX;
        // The same point is tried again with the heap working, which shows that the failed attempt
        // left the terminal usable.
        ASSERT_EQ(tesselt_tracked_pin_new(term, at, &pin), TESSELT_SUCCESS);
        pins.push_back(pin);
    }
    EXPECT_EQ(term->pins.size(), pins.size());
    // The terminal goes first on purpose: pin handles must still be freeable after it, and only
    // then is the heap expected to be empty.
    tesselt_terminal_free(term);
    for (TesseltTrackedPin pin : pins) tesselt_tracked_pin_free(pin);
    EXPECT_TRUE(heap.live.empty());
    EXPECT_EQ(heap.mismatched, 0u);
}

// Clipboard arrays handed to and taken from the host beyond the few kept on the stack come from
// the terminal's allocator, and go back to it.
struct ClipboardHost {
    HostHeap* heap = nullptr;
    uint64_t callsDuringWrite = 0;
    uint64_t callsDuringRead = 0;
    std::vector<TesseltClipboardItem> items;
    std::vector<TesseltString> offered;
};

TEST(CApiAllocation, ClipboardItemArraysComeFromTheTerminalsAllocator) {
    HostHeap heap;
    TesseltAllocator allocator = heap.allocator();
    TesseltTerminal term = nullptr;
    ASSERT_EQ(tesselt_terminal_new(&allocator, &term, 20, 5), TESSELT_SUCCESS);
    ClipboardHost host;
    host.heap = &heap;
    static const uint8_t kMime[] = "text/plain";
    static const uint8_t kData[] = "pasted";
    // The lengths 10 and 6 leave out the terminating zero of the arrays.
    for (int i = 0; i < 12; ++i) {
        host.items.push_back({{kMime, 10}, {kData, 6}});
        host.offered.push_back({kMime, 10});
    }
    auto onRead = [](TesseltTerminal, void* u, const TesseltClipboardReadRequest* request) {
        auto& h = *static_cast<ClipboardHost*>(u);
        TesseltClipboardReadReply reply{};
        reply.size = sizeof reply;
        reply.status = TESSELT_CLIPBOARD_READ_DATA;
        reply.items = h.items.data();
        reply.item_count = h.items.size();
        reply.offered_mime_types = h.offered.data();
        reply.offered_count = h.offered.size();
        // Counting starts right before the reply, so allocations made while parsing the request
        // are left out.
        const uint64_t before = h.heap->calls;
        request->complete(request, &reply);
        h.callsDuringRead = h.heap->calls - before;
    };
    // The lambda must first become a plain function pointer, since reinterpret_cast cannot convert
    // the lambda object itself.
    TesseltClipboardReadFn readFn = onRead;
    ASSERT_EQ(tesselt_terminal_set(term, TESSELT_OPT_USERDATA, &host), TESSELT_SUCCESS);
    ASSERT_EQ(tesselt_terminal_set(term, TESSELT_OPT_CLIPBOARD_READ,
                                   reinterpret_cast<const void*>(readFn)),
              TESSELT_SUCCESS);
    // OSC 52 with "?" in place of data asks for the clipboard's content, which triggers onRead.
    const std::string request = "\x1b]52;c;?\x1b\\";
    tesselt_terminal_vt_write(term, reinterpret_cast<const uint8_t*>(request.data()),
                              request.size());
    EXPECT_GE(host.callsDuringRead, 2u);  // the item array and the offered types
    tesselt_terminal_free(term);
    EXPECT_TRUE(heap.live.empty());
    EXPECT_EQ(heap.mismatched, 0u);
}

}  // namespace
}  // namespace zaririrovi::testing
