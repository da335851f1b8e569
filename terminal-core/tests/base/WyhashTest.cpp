/*
 * Checks the hash three ways: one-shot results against fixed expected values, incremental hashing
 * against the one-shot result for the same bytes, and the 32-bit key shortcut against hashing the
 * key's four bytes. The last two compare the class with itself, so a change that shifts all its
 * results alike shows up only in the fixed values. The random generators have constant seeds, so a
 * failing input comes back on the next run.
 */
#include <gtest/gtest.h>

#include <random>
#include <string_view>
#include <vector>

#include "base/Wyhash.h"

namespace zaririrovi {
namespace {

std::span<const std::byte> bytes(std::string_view text) {
    return std::as_bytes(std::span<const char>(text.data(), text.size()));
}

TEST(Wyhash, MatchesPublishedVectors) {
    struct Case {
        uint64_t seed;
        uint64_t expected;
        std::string_view input;
    };
    const Case cases[] = {
        {0, 0x409638ee2bde459ull, ""},
        {1, 0xa8412d091b5fe0a9ull, "a"},
        {2, 0x32dd92e4b2915153ull, "abc"},
        {3, 0x8619124089a3a16bull, "message digest"},
        {4, 0x7a43afb61d7f5f40ull, "abcdefghijklmnopqrstuvwxyz"},
        {5, 0xff42329b90e50d58ull,
         "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"},
        {6, 0xc39cab13b115aad3ull,
         "12345678901234567890123456789012345678901234567890123456789012345678901234567890"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Wyhash::hash(c.seed, bytes(c.input)), c.expected) << c.input;
    }
}

TEST(Wyhash, AnySplitOfTheInputGivesTheSameHash) {
    std::mt19937 random(11);
    for (size_t length = 0; length < 200; ++length) {
        std::vector<std::byte> input(length);
        for (auto& b : input) {
            b = static_cast<std::byte>(random());
        }
        const uint64_t whole = Wyhash::hash(0, input);
        for (int trial = 0; trial < 8; ++trial) {
            Wyhash hasher(0);
            size_t at = 0;
            while (at < length) {
                // A piece is 0 to 69 bytes long, so empty updates are covered too; they leave the
                // position where it was.
                size_t n = std::min<size_t>(length - at, random() % 70);
                hasher.update(std::span<const std::byte>(input).subspan(at, n));
                at += n;
            }
            ASSERT_EQ(hasher.final(), whole) << length;
        }
    }
}

TEST(Wyhash, DirectKeyHashEqualsHashingItsFourBytes) {
    std::mt19937 random(3);
    for (int i = 0; i < 1000; ++i) {
        uint32_t key = static_cast<uint32_t>(random());
        // Shifts fix the little-endian order whatever the host's byte order: 0x11223344 becomes 44
        // 33 22 11.
        std::byte le[4] = {std::byte(key), std::byte(key >> 8), std::byte(key >> 16),
                           std::byte(key >> 24)};
        EXPECT_EQ(Wyhash::hashU32(key), Wyhash::hash(0, le));
    }
}

}  // namespace
}  // namespace zaririrovi
