#include <gtest/gtest.h>

#include "support/FailingAllocator.h"
#include "support/SamplePage.h"
#include "support/SnapshotTestSupport.h"
#include "support/TestRandom.h"

namespace zaririrovi {
namespace {

using namespace testing;
using testsupport::TestRandom;

// Re-frames a damaged payload so that the checksum passes and the decoder sees the damage.
Bytes reframe(const Bytes& record) {
    const std::span<const std::byte> payload = std::span(record).subspan(RecordHeader::size);
    return frame(le::load<uint16_t>(record.data()), payload);
}

Bytes mutate(const Bytes& record, TestRandom& rng) {
    Bytes out = record;
    const size_t edits = 1 + rng.below(4);
    for (size_t i = 0; i < edits; ++i) {
        // Damage is aimed at the payload's start, where the header and the sets lie, as often
        // as at a random place.
        const size_t span = rng.chance(50) ? std::min<size_t>(out.size(), 200) : out.size();
        const size_t at = rng.below(span);
        switch (rng.below(5)) {
            case 0: out[at] ^= std::byte{static_cast<uint8_t>(1u << rng.below(8))}; break;
            case 1: out[at] = std::byte{rng.byte()}; break;
            case 2: out[at] = std::byte{static_cast<uint8_t>(rng.chance(50) ? 0 : 0xFF)}; break;
            case 3: out.resize(std::max<size_t>(RecordHeader::size, at)); break;
            case 4: out.insert(out.begin() + static_cast<ptrdiff_t>(at), std::byte{rng.byte()}); break;
        }
        if (out.size() <= RecordHeader::size) break;
    }
    if (out.size() >= RecordHeader::size && rng.chance(85)) {
        // Keep the length field honest most of the time so decoding goes deep.
        if (rng.chance(80)) {
            const auto length = static_cast<uint32_t>(out.size() - RecordHeader::size);
            le::store(out.data() + 2, length);
        }
        out = reframe(out);
    }
    return out;
}

TEST(PageRecordMutation, DamagedRecordsNeverCrashLeakOrBreakAPage) {
    std::vector<Bytes> records;
    {
        TestPage rich(PageCapacity{4096, 4096, 40, 30, 64, 384, 128});
        testsupport::fillPage(*rich, 11);
        records.push_back(pageRecord(*rich));
        TestPage plain(PageCapacity{0, 0, 80, 24, 0, 0, 0});
        for (uint16_t y = 0; y < 24; ++y)
            for (uint16_t x = 0; x < 40 + y; ++x) plain->cell(x, y) = Cell::text('a' + (x % 26));
        records.push_back(pageRecord(*plain));
    }
    TestRandom rng(3535);
    size_t decoded = 0, refused = 0;
    for (int i = 0; i < 1500; ++i) {
        const Bytes& original = records[rng.below(records.size())];
        const Bytes damaged = mutate(original, rng);
        FailingAllocator allocator(heapAllocator());
        if (rng.chance(5)) allocator.failAfter(rng.below(3));
        {
            DecodedPage page = decodePage(damaged, rng.chance(30), allocator);
            if (page.status.ok()) {
                ++decoded;
                ASSERT_EQ((**page.page).verifyIntegrity(), Status::success()) << "iteration " << i;
            } else {
                ++refused;
            }
        }
        ASSERT_EQ(allocator.liveBlocks(), 0u) << "iteration " << i;
        ASSERT_EQ(allocator.mismatchedFrees(), 0u) << "iteration " << i;
    }
    // Both outcomes are reached often, so the test covers the repairs and the refusals.
    EXPECT_GT(decoded, 100u);
    EXPECT_GT(refused, 100u);
}

}  // namespace
}  // namespace zaririrovi
