#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "snapshot/SnapshotImageTerminals.h"
#include "support/SnapshotCApiSupport.h"

namespace zaririrovi {
namespace {

using namespace testing;

// A host allocator that refuses to hold more than its budget and counts what is still out.
struct Budget {
    uint64_t limit = 64ull << 20;
    uint64_t live = 0;
    uint64_t peak = 0;

    static void* alloc(void* context, uint64_t length, uint8_t alignment, uint64_t) {
        auto* self = static_cast<Budget*>(context);
        if (length > self->limit - self->live) return nullptr;
        void* memory = nullptr;
        const size_t align = std::max<size_t>(size_t{1} << alignment, sizeof(void*));
        if (posix_memalign(&memory, align, length != 0 ? length : 1) != 0) return nullptr;
        self->live += length;
        self->peak = std::max(self->peak, self->live);
        return memory;
    }
    static void release(void* context, void* memory, uint64_t length, uint8_t, uint64_t) {
        static_cast<Budget*>(context)->live -= length;
        free(memory);
    }
    static constexpr TesseltAllocatorVtable table{alloc, nullptr, nullptr, release};
    TesseltAllocator allocator() { return TesseltAllocator{this, &table}; }
};

// A small snapshot with both screens, scrollback, hyperlinks, graphemes and pending input.
SnapshotBytes sampleSnapshot() {
    const uint64_t capture = 256, bytes = 64 << 20;
    TesseltTerminal t = nullptr;
    EXPECT_EQ(tesselt_terminal_new(nullptr, &t, 12, 4), TESSELT_SUCCESS);
    tesselt_terminal_set(t, TESSELT_OPT_MAX_SCROLLBACK_BYTES, &bytes);
    tesselt_terminal_set(t, TESSELT_OPT_PENDING_TAIL, &capture);
    std::string input;
    for (int i = 0; i < 40; ++i) {
        input += "\x1b[3" + std::to_string(i % 8) + "m" + std::to_string(i) +
                 " \x1b]8;;http://x/\x1b\\l\x1b]8;;\x1b\\ e\xcc\x81\xe4\xb8\x80\r\n";
    }
    input += "\x1b]0;t\x07\x1b[?1049hA\x1b[2;3r\x1b" "7\x1b[4";
    feed(t, input);
    SnapshotBytes out = writeSnapshot(t);
    tesselt_terminal_free(t);
    return out;
}

// A small snapshot with kitty images: still and animated, pinned, relative and virtual
// placements, one in the scrollback, images on both screens and a transmission in progress.
SnapshotBytes imageSnapshot() {
    TesseltTerminal t = newTerminal(12, 4, 64 << 20);
    feed(t, kitty("a=T,f=24,s=2,v=2,i=1,p=1", samplePixels(2, 2, 3)));
    scrollPastPage(t);
    addAnimation(t, 2);
    feed(t, kitty("a=p,i=2,p=1") + kitty("a=p,i=2,p=2,P=2,Q=1,H=1") + kitty("a=p,i=1,U=1,p=3"));
    feed(t, kitty("a=t,f=32,s=1,v=2,i=3", samplePixels(1, 2, 4)));
    feed(t, "\x1b[?1049h" + kitty("a=T,f=24,s=1,v=1,i=4", samplePixels(1, 1, 3)));
    feed(t, kitty("a=t,f=24,s=3,v=3,i=5,m=1", samplePixels(3, 3, 3).substr(0, 9)));
    SnapshotBytes out = writeSnapshot(t);
    tesselt_terminal_free(t);
    return out;
}

// Restores under a 64 MiB budget; everything must come back. A restored terminal must write a
// valid snapshot again.
TesseltResult restoreWithin(std::span<const std::byte> bytes) {
    Budget budget;
    TesseltAllocator allocator = budget.allocator();
    ReaderOptions options;
    options.keepRecording = true;  // the sample ends inside a sequence
    Restore restored = restoreSnapshot(bytes, options, &allocator);
    if (restored.terminal != nullptr) {
        EXPECT_TRUE(listRecords(writeSnapshot(restored.terminal)).valid);
        tesselt_terminal_free(restored.terminal);
    } else {
        EXPECT_NE(restored.result, TESSELT_SUCCESS);
    }
    EXPECT_EQ(budget.live, 0u);
    return restored.result;
}

TEST(SnapshotHostileTest, EveryTruncationIsRefused) {
    const SnapshotBytes bytes = sampleSnapshot();
    ASSERT_TRUE(listRecords(bytes).valid);
    ASSERT_EQ(restoreWithin(bytes), TESSELT_SUCCESS);
    for (size_t n = 0; n < bytes.size(); n += (n < 200 ? 1 : 13)) {
        ASSERT_EQ(restoreWithin(std::span(bytes).first(n)), TESSELT_INVALID_VALUE) << n;
    }
}

// Every cut inside or after the image records, and every record from the kitty record on
// mutated in place: refused or absorbed, never a crash or a leak.
TEST(SnapshotHostileTest, ImageRecordsSurviveTruncationAndMutation) {
    const SnapshotBytes bytes = imageSnapshot();
    const RecordList list = listRecords(bytes);
    ASSERT_TRUE(list.valid);
    ASSERT_EQ(restoreWithin(bytes), TESSELT_SUCCESS);
    // Every cut inside an image record; a few inside the other records after the first of them.
    size_t at = 10, firstKitty = 0;
    while (list.records[firstKitty].tag != 8) at += 10 + list.records[firstKitty++].payload.size();
    for (size_t i = firstKitty; i < list.records.size(); ++i) {
        const size_t size = 10 + list.records[i].payload.size();
        const size_t step = list.records[i].tag >= 8 ? 1 : size / 3 + 1;
        for (size_t n = at; n < at + size; n += step) {
            ASSERT_EQ(restoreWithin(std::span(bytes).first(n)), TESSELT_INVALID_VALUE) << n;
        }
        at += size;
    }
    std::mt19937 random(99);
    int restored = 0;
    for (int round = 0; round < 600; ++round) {
        size_t index = firstKitty + random() % (list.records.size() - firstKitty);
        if (list.records[index].tag < 8) continue;
        SnapshotBytes payload = list.records[index].payload;
        if (payload.empty()) continue;
        for (int k = 0, n = 1 + random() % 3; k < n; ++k) {
            payload[random() % payload.size()] = static_cast<std::byte>(random());
        }
        restored += restoreWithin(withRecord(bytes, index, payload)) == TESSELT_SUCCESS ? 1 : 0;
    }
    EXPECT_GT(restored, 0);
}

TEST(SnapshotHostileTest, DamagedFramesAreRefused) {
    const SnapshotBytes bytes = sampleSnapshot();
    SnapshotBytes wrongCrc = bytes;
    wrongCrc[10 + 6] ^= std::byte{1};
    EXPECT_EQ(restoreWithin(wrongCrc), TESSELT_INVALID_VALUE);
    SnapshotBytes longer = bytes;
    longer[10 + 5] = std::byte{0x7F};  // the terminal record claims about 2 GiB
    EXPECT_EQ(restoreWithin(longer), TESSELT_INVALID_VALUE);
    SnapshotBytes magic = bytes;
    magic[0] = std::byte{'X'};
    EXPECT_EQ(restoreWithin(magic), TESSELT_INVALID_VALUE);
}

TEST(SnapshotHostileTest, HostileValuesBehindValidChecksums) {
    const SnapshotBytes bytes = sampleSnapshot();
    const RecordList list = listRecords(bytes);
    ASSERT_TRUE(list.valid);
    auto patched = [&](size_t record, size_t offset, std::initializer_list<uint8_t> values) {
        SnapshotBytes payload = list.records[record].payload;
        size_t at = offset;
        for (uint8_t v : values) payload.at(at++) = std::byte{v};
        return withRecord(bytes, record, payload);
    };
    // Terminal record: zero columns, a screen count of 3, a string longer than the record.
    EXPECT_EQ(restoreWithin(patched(0, 0, {0, 0})), TESSELT_INVALID_VALUE);
    EXPECT_EQ(restoreWithin(patched(0, 23, {3, 0})), TESSELT_INVALID_VALUE);
    const size_t titleLength = list.records[0].payload.size() - 1 - 4;
    EXPECT_EQ(restoreWithin(patched(0, titleLength, {0xFF, 0xFF, 0xFF, 0x7F})),
              TESSELT_INVALID_VALUE);
    // Values a terminal absorbs: a broken scrolling region, shapes and modes out of range.
    EXPECT_EQ(restoreWithin(patched(0, 12, {9, 0, 1, 0, 50, 0, 2, 0, 7, 9, 9})), TESSELT_SUCCESS);
    EXPECT_EQ(restoreWithin(patched(0, 25, {0x00, 0xD8, 0, 0})), TESSELT_SUCCESS);
    EXPECT_EQ(restoreWithin(patched(0, 30, {9, 9, 9, 9, 9, 9, 9, 99, 2})), TESSELT_SUCCESS);
    // Screen record: key 2, no pages, more pages than rows.
    EXPECT_EQ(restoreWithin(patched(1, 0, {2, 0})), TESSELT_INVALID_VALUE);
    EXPECT_EQ(restoreWithin(patched(1, 2, {0, 0})), TESSELT_INVALID_VALUE);
    EXPECT_EQ(restoreWithin(patched(1, 2, {0xFF, 0xFF})), TESSELT_INVALID_VALUE);
    // A cursor far outside the screen is clamped.
    EXPECT_EQ(restoreWithin(patched(1, 12, {0xF4, 0x01, 0xE8, 0x03, 9, 0xFF})), TESSELT_SUCCESS);
}

// The most memory the process held at its peak, in bytes.
uint64_t peakResidentBytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<uint64_t>(usage.ru_maxrss) * 1024;
}

SnapshotBytes fixture(const std::string& name) {
    std::ifstream in(std::string(SNAPSHOT_FIXTURES) + "/" + name, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto* data = reinterpret_cast<const std::byte*>(text.data());
    return SnapshotBytes(data, data + text.size());
}

// A 5,222-byte snapshot whose first page record claims 3.5 GiB of string room behind a valid
// checksum: the page gets no more room than its record could fill, so restoring it takes a
// few megabytes, not gigabytes.
TEST(SnapshotHostileTest, ADamagedPageClaimingGigabytesTakesOnlyWhatItsRecordHolds) {
    const SnapshotBytes damaged = fixture("page-claims-gigabytes.snapshot");
    ASSERT_EQ(damaged.size(), 5222u);
    ASSERT_TRUE(listRecords(damaged).valid);
    const uint64_t before = peakResidentBytes();
    EXPECT_EQ(restoreWithin(damaged), TESSELT_SUCCESS);
    EXPECT_LT(peakResidentBytes() - before, uint64_t{64} << 20);
}

// A 1,225-byte snapshot (found by fuzzing) whose terminal record claims 4 GiB: refused as
// truncated before a string is sized from the claim.
TEST(SnapshotHostileTest, ARecordLongerThanTheInputIsRefusedBeforeItsStringsAreRead) {
    const SnapshotBytes damaged = fixture("terminal-record-claims-4-gib.snapshot");
    ASSERT_EQ(damaged.size(), 1225u);
    const uint64_t before = peakResidentBytes();
    EXPECT_EQ(restoreWithin(damaged), TESSELT_INVALID_VALUE);
    Restore unbounded = restoreSnapshot(damaged);
    EXPECT_EQ(unbounded.result, TESSELT_INVALID_VALUE);
    EXPECT_EQ(unbounded.terminal, nullptr);
    EXPECT_LT(peakResidentBytes() - before, uint64_t{64} << 20);
}

TEST(SnapshotHostileTest, PendingBytesThatWouldActAreRefused) {
    const SnapshotBytes bytes = sampleSnapshot();
    const RecordList list = listRecords(bytes);
    size_t continuation = 0;
    while (list.records[continuation].tag != 7) ++continuation;
    for (const char* pending : {"abc", "\x1b[1\n", "x\x1b[2", "\x1b\x9b\x31"}) {
        const std::string text(pending);
        SnapshotBytes payload(reinterpret_cast<const std::byte*>(text.data()),
                              reinterpret_cast<const std::byte*>(text.data()) + text.size());
        EXPECT_EQ(restoreWithin(withRecord(bytes, continuation, payload)), TESSELT_INVALID_VALUE)
            << ::testing::PrintToString(text);
    }
}

TEST(SnapshotHostileTest, RandomMutationsNeverCrashOrLeak) {
    const SnapshotBytes bytes = sampleSnapshot();
    const RecordList list = listRecords(bytes);
    std::mt19937 random(1234);
    int restored = 0;
    for (int round = 0; round < 400; ++round) {
        SnapshotBytes mutated;
        if (round % 2 == 0) {
            // Inside one record, checksum fixed, so the record's reader sees the damage.
            const size_t index = random() % list.records.size();
            SnapshotBytes payload = list.records[index].payload;
            if (payload.empty()) continue;
            for (int k = 0, n = 1 + random() % 4; k < n; ++k) {
                payload[random() % payload.size()] = static_cast<std::byte>(random());
            }
            mutated = withRecord(bytes, index, payload);
        } else {
            mutated = bytes;
            for (int k = 0, n = 1 + random() % 3; k < n; ++k) {
                mutated[random() % mutated.size()] = static_cast<std::byte>(random());
            }
        }
        restored += restoreWithin(mutated) == TESSELT_SUCCESS ? 1 : 0;
    }
    EXPECT_GT(restored, 0);
}

}  // namespace
}  // namespace zaririrovi
