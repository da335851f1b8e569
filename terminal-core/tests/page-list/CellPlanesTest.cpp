// The byte-plane kernels against their definition, over counts that end inside and after the
// vector steps: cell words (rotated, contiguous) and strided words (not rotated), whose split
// reads and whose join writes only the words themselves.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <vector>

#include "page-list/CellPlanes.h"
#include "support/TestRandom.h"

namespace zaririrovi {
namespace {

using Bytes = std::vector<uint8_t>;
using testsupport::TestRandom;

struct Planes {
    explicit Planes(size_t count) : bytes(8 * count + 1, 0xEE), count(count) {}
    uint8_t* plane(size_t k) { return bytes.data() + k * count; }
    Bytes bytes;
    size_t count;
};

uint64_t wordAt(const Bytes& memory, size_t offset) {
    uint64_t word;
    std::memcpy(&word, memory.data() + offset, 8);
    return word;
}

TEST(CellPlanes, SplitAndJoinFollowTheirDefinition) {
    const size_t counts[] = {0, 1, 15, 16, 17, 31, 32, 33, 47, 100};
    struct Layout {
        const char* name;
        size_t stride;  // 0: cell words, contiguous and rotated
    };
    const Layout layouts[] = {{"cells", 0}, {"stride 8", 8}, {"stride 32", 32}, {"stride 48", 48}};
    for (const Layout& layout : layouts) {
        for (const size_t count : counts) {
            SCOPED_TRACE(std::string(layout.name) + ", count " + std::to_string(count));
            const size_t stride = layout.stride == 0 ? 8 : layout.stride;
            const unsigned rotation = layout.stride == 0 ? simd::cellPlaneRotation : 0;
            TestRandom rng(count * 7 + stride);
            const Bytes memory = rng.bytes(count * stride + 8);
            Planes planes(count);
            uint8_t* out[8];
            for (size_t k = 0; k < 8; ++k) out[k] = planes.plane(k);
            if (layout.stride == 0) {
                simd::splitCellPlanes(memory.data(), count, out);
            } else {
                simd::splitWordPlanes(memory.data(), count, stride, out);
            }
            for (size_t i = 0; i < count; ++i) {
                const uint64_t word = std::rotr(wordAt(memory, i * stride), int(rotation));
                for (size_t k = 0; k < 8; ++k)
                    ASSERT_EQ(out[k][i], uint8_t(word >> (8 * k))) << "word " << i << " byte " << k;
            }
            EXPECT_EQ(planes.bytes.back(), 0xEE) << "wrote past the planes";

            // Joined into memory that holds other bytes between and after the words.
            Bytes back(memory.size(), 0x5A);
            const uint8_t* in[8];
            for (size_t k = 0; k < 8; ++k) in[k] = out[k];
            if (layout.stride == 0) {
                simd::joinCellPlanes(in, count, back.data());
            } else {
                simd::joinWordPlanes(in, count, stride, back.data());
            }
            for (size_t offset = 0; offset < back.size(); ++offset) {
                const bool inWord = offset / stride < count && offset % stride < 8;
                ASSERT_EQ(back[offset], inWord ? memory[offset] : 0x5A) << "offset " << offset;
            }
        }
    }
}

}  // namespace
}  // namespace zaririrovi
