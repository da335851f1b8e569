/*
 * Checks CRC-32C against its published values, against a slow bitwise reference, and one code path
 * against another. Tests on the fixture repeat their body for the SIMD variants the machine
 * accepts, so Crc32c::update runs on different paths while updateTable gives a second opinion.
 * Both take and return the raw running state: the caller starts from Crc32c::initial and inverts
 * at the end, which Crc32c::of does by itself.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "parser/SimdVariant.h"
#include "snapshot/Crc32c.h"
#include "support/TestRandom.h"

namespace zaririrovi {
namespace {

using testsupport::TestRandom;

// Bit at a time, straight from the definition.
uint32_t bitwise(uint32_t crc, std::span<const std::byte> bytes) {
    for (std::byte b : bytes) {
        crc ^= static_cast<uint32_t>(b);
        for (int k = 0; k < 8; ++k) crc = (crc & 1) != 0 ? (crc >> 1) ^ 0x82F63B78 : crc >> 1;
    }
    // Returned without the final inversion, to compare directly with update and updateTable from
    // the same seed.
    return crc;
}

std::vector<std::byte> randomBytes(TestRandom& rng, size_t n) {
    std::vector<std::byte> out(n);
    for (std::byte& b : out) b = std::byte{rng.byte()};
    return out;
}

class Crc32cVariants : public ::testing::Test {
protected:
    // A forced variant outlasts the call that set it; undone here, it can't leak into a later
    // test, even after a failed ASSERT.
    void TearDown() override { resetSimdVariant(); }

    template <typename Body>
    void forEachVariant(Body&& body) {
        for (SimdVariant variant : allSimdVariants) {
            if (!forceSimdVariant(variant)) continue;
            SCOPED_TRACE(simdVariantName(variant));
            body();
        }
    }
};

TEST_F(Crc32cVariants, CheckValueHoldsHoweverTheBytesAreSplit) {
    const char* text = "123456789";
    const std::span<const std::byte> all(reinterpret_cast<const std::byte*>(text), 9);
    forEachVariant([&] {
        EXPECT_EQ(Crc32c::of(all), 0xE3069283u);
        EXPECT_EQ(~Crc32c::updateTable(Crc32c::initial, all), 0xE3069283u);
        // All 55 splits into three pieces, empty ones included: a = b = 9 passes the whole text
        // first and then nothing twice.
        for (size_t a = 0; a <= 9; ++a) {
            for (size_t b = a; b <= 9; ++b) {
                uint32_t running = Crc32c::update(Crc32c::initial, all.first(a));
                running = Crc32c::update(running, all.subspan(a, b - a));
                running = Crc32c::update(running, all.subspan(b));
                EXPECT_EQ(~running, 0xE3069283u) << a << "," << b;
            }
        }
    });
    // The other published check: 32 zero bytes.
    const std::vector<std::byte> zeros(32);
    EXPECT_EQ(Crc32c::of(zeros), 0x8A9136AAu);
}

TEST_F(Crc32cVariants, EveryPathEqualsTheDefinitionAroundTheLaneThreshold) {
    TestRandom rng(35);
    // Sizes sit on both sides of 16 and 4096, and 4143 and 4144 on both sides of 4096 + 48.
    for (size_t n : {size_t{0}, size_t{1}, size_t{15}, size_t{16}, size_t{17}, size_t{47},
                     size_t{4095}, size_t{4096}, size_t{4097}, size_t{4143}, size_t{4144},
                     size_t{65537}}) {
        const std::vector<std::byte> data = randomBytes(rng, n);
        const uint32_t expected = bitwise(0x12345678, data);
        EXPECT_EQ(Crc32c::updateTable(0x12345678, data), expected) << n;
        forEachVariant([&] { EXPECT_EQ(Crc32c::update(0x12345678, data), expected) << n; });
    }
}

TEST_F(Crc32cVariants, HardwareEqualsTableOnRandomBuffers) {
    if (!simdVariantSupported(SimdVariant::wide16)) GTEST_SKIP() << "no SSE4.2 here";
    TestRandom rng(99);
    forEachVariant([&] {
        for (int i = 0; i < 300; ++i) {
            const size_t n = i < 200 ? rng.below(300) : rng.below(40000);
            const std::vector<std::byte> data = randomBytes(rng, n);
            // Unaligned starts too.
            const size_t skip = n == 0 ? 0 : rng.below(std::min<size_t>(n, 8));
            // skip is below both n and 8, so a buffer that isn't empty keeps at least one byte.
            const std::span<const std::byte> slice = std::span(data).subspan(skip);
            const uint32_t seed = static_cast<uint32_t>(rng.next());
            ASSERT_EQ(Crc32c::update(seed, slice), Crc32c::updateTable(seed, slice)) << n;
        }
    });
}

TEST(Crc32c, ShiftJoinsTwoHalves) {
    TestRandom rng(7);
    const std::vector<std::byte> data = randomBytes(rng, 1000);
    const std::span<const std::byte> all(data);
    for (size_t cut : {size_t{0}, size_t{1}, size_t{500}, size_t{999}}) {
        const uint32_t first = Crc32c::updateTable(Crc32c::initial, all.first(cut));
        // The second half starts from 0, not initial: the shifted first half already carries the
        // initial state, and the XOR would otherwise mix it in twice.
        const uint32_t second = Crc32c::updateTable(0, all.subspan(cut));
        EXPECT_EQ(Crc32c::shift(first, 1000 - cut) ^ second,
                  Crc32c::updateTable(Crc32c::initial, all))
            << cut;
    }
}

}  // namespace
}  // namespace zaririrovi
