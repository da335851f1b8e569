// CRC-32C without the crc32 instruction: sliced tables, three lanes for long inputs, and the
// polynomial shift that joins lanes.
#include <array>
#include <cstring>

#include "snapshot/Crc32c.h"
#include "snapshot/Crc32cLanes.h"

namespace zaririrovi {

namespace {

using Tables = std::array<std::array<uint32_t, 256>, 16>;

// Entry t[0][i] is byte i run through eight bit steps: 128 shifts down to 1 in seven, and the
// eighth leaves the polynomial itself. Each further table appends one zero byte, so t[s][i] is
// byte i followed by s zero bytes.
constexpr Tables makeTables() {
    Tables t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) {
            c = (c & 1) != 0 ? (c >> 1) ^ Crc32c::polynomial : c >> 1;
        }
        t[0][i] = c;
    }
    for (size_t s = 1; s < 16; ++s) {
        for (size_t i = 0; i < 256; ++i) {
            t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
        }
    }
    return t;
}

constexpr Tables tables = makeTables();

inline uint32_t load32(const std::byte* p) {
    uint32_t v;
    // memcpy allows any alignment. round16 counts on the low byte being the first in memory, as on
    // little-endian processors.
    std::memcpy(&v, p, 4);
    return v;
}

// One 16-byte round of slicing by 16.
inline uint32_t round16(uint32_t crc, const std::byte* p) {
    const uint32_t a = crc ^ load32(p);
    const uint32_t b = load32(p + 4);
    const uint32_t c = load32(p + 8);
    const uint32_t d = load32(p + 12);
    // The first byte has 15 bytes after it and so uses tables[15]; the last has none and uses
    // tables[0].
    return tables[15][a & 0xFF] ^ tables[14][(a >> 8) & 0xFF] ^ tables[13][(a >> 16) & 0xFF] ^
           tables[12][a >> 24] ^ tables[11][b & 0xFF] ^ tables[10][(b >> 8) & 0xFF] ^
           tables[9][(b >> 16) & 0xFF] ^ tables[8][b >> 24] ^ tables[7][c & 0xFF] ^
           tables[6][(c >> 8) & 0xFF] ^ tables[5][(c >> 16) & 0xFF] ^ tables[4][c >> 24] ^
           tables[3][d & 0xFF] ^ tables[2][(d >> 8) & 0xFF] ^ tables[1][(d >> 16) & 0xFF] ^
           tables[0][d >> 24];
}

inline uint32_t byteStep(uint32_t crc, std::byte b) {
    return (crc >> 8) ^ tables[0][(crc ^ static_cast<uint32_t>(b)) & 0xFF];
}

// For 37 bytes this runs two 16-byte rounds, then two pairs, then one single byte.
uint32_t oneLane(uint32_t crc, const std::byte* p, size_t n) {
    for (; n >= 16; n -= 16, p += 16) {
        crc = round16(crc, p);
    }
    for (; n >= 2; n -= 2, p += 2) {
        crc = byteStep(byteStep(crc, p[0]), p[1]);
    }
    if (n != 0) {
        crc = byteStep(crc, p[0]);
    }
    return crc;
}

// a × b modulo the polynomial, both reflected (bit 31 is x^0).
uint32_t multiplyModP(uint32_t a, uint32_t b) {
    uint32_t product = 0;
    // Walks a from x^0 at the top bit downwards, while b is multiplied by x each time; in
    // reflected form that is a right shift, reduced when a bit falls out.
    for (uint32_t m = 1u << 31; m != 0; m >>= 1) {
        if ((a & m) != 0) {
            product ^= b;
        }
        b = (b & 1) != 0 ? (b >> 1) ^ Crc32c::polynomial : b >> 1;
    }
    return product;
}

// x^(2^k) modulo the polynomial for k = 0 .. 63.
constexpr std::array<uint32_t, 64> makePowers() {
    std::array<uint32_t, 64> p{};
    p[0] = 1u << 30;  // x^1
    for (size_t k = 1; k < p.size(); ++k) {
        // Squares the previous power, so p[3] is x^8, or 1u << 23. The loop is written out because
        // multiplyModP is not constexpr.
        uint32_t a = p[k - 1], b = p[k - 1], product = 0;
        for (uint32_t m = 1u << 31; m != 0; m >>= 1) {
            if ((a & m) != 0) product ^= b;
            b = (b & 1) != 0 ? (b >> 1) ^ Crc32c::polynomial : b >> 1;
        }
        p[k] = product;
    }
    return p;
}

constexpr std::array<uint32_t, 64> powers = makePowers();

}  // namespace

uint32_t Crc32c::shift(uint32_t running, uint64_t bytes) noexcept {
    // x^(8 × bytes): the powers x^(2^k) for k = 3 + each set bit of bytes.
    for (unsigned k = 3; bytes != 0 && k < powers.size(); ++k, bytes >>= 1) {
        // For 5 bytes, bits 0 and 2 select powers[3] and powers[5]: x^8 times x^32 is x^40, which
        // is 8 × 5.
        if ((bytes & 1) != 0) {
            running = multiplyModP(powers[k], running);
        }
    }
    return running;
}

uint32_t Crc32c::updateTable(uint32_t running, std::span<const std::byte> bytes) noexcept {
    const std::byte* p = bytes.data();
    const size_t n = bytes.size();
    if (n < threeLaneThreshold) {
        return oneLane(running, p, n);
    }
    const Crc32cLanes lanes = Crc32cLanes::split(n);
    // Only the first lane carries the running value; join expects the other two to start from 0.
    // For 5,000 bytes laneLength is 1,664 and rest is 8, and those 8 bytes continue the third lane
    // after the loop.
    uint32_t a = running, b = 0, c = 0;
    for (size_t i = 0; i < lanes.laneLength; i += 16) {
        a = round16(a, p + i);
        b = round16(b, p + lanes.laneLength + i);
        c = round16(c, p + 2 * lanes.laneLength + i);
    }
    c = oneLane(c, p + 3 * lanes.laneLength, lanes.rest);
    return lanes.join(a, b, c);
}

}  // namespace zaririrovi
