#include "base/Lz4Block.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

namespace zaririrovi {

static_assert(std::endian::native == std::endian::little,
              "word loads below read the block format's little-endian layout directly");

namespace {

constexpr std::size_t minMatch = 4;
constexpr unsigned nibbleMax = 15;
// The last match must start at least this many bytes before the end of the input ...
constexpr std::size_t matchStartMargin = 12;
// ... and end at least this many bytes before it: the last bytes are always literals.
constexpr std::size_t lastLiterals = 5;
// The skip acceleration starts after this many bytes without a match.
constexpr std::size_t skipStartDistance = 1024;
constexpr unsigned skipStepShift = 6;
// Literal runs up to this long are copied in 16-byte steps rather than by memcpy.
constexpr std::size_t shortLiteralRun = 64;

constexpr unsigned hashBits = 12;
constexpr std::uint32_t hashMultiplier = 0x9E3779B1u;
constexpr std::uint32_t emptySlot = 0xFFFF;

std::uint32_t load32(const std::uint8_t* p) noexcept {
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

std::uint64_t load64(const std::uint8_t* p) noexcept {
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

std::uint32_t hashAt(const std::uint8_t* p) noexcept {
    return (load32(p) * hashMultiplier) >> (32 - hashBits);
}

// Bytes of extension that a length needs beyond its nibble.
std::size_t extensionSize(std::size_t length) noexcept {
    return length >= nibbleMax ? (length - nibbleMax) / 255 + 1 : 0;
}

std::uint8_t* writeExtension(std::uint8_t* op, std::size_t length) noexcept {
    if (length < nibbleMax) return op;
    length -= nibbleMax;
    while (length >= 255) {
        *op++ = 255;
        length -= 255;
    }
    *op++ = static_cast<std::uint8_t>(length);
    return op;
}

// Hash table of one block: per hash, the low 16 bits of the two most recent positions (newest in
// the low half); 0xFFFF marks an empty slot, so positions with those low bits are never stored.
class MatchTable {
  public:
    MatchTable() noexcept { std::memset(slots_, 0xFF, sizeof slots_); }

    std::uint32_t exchange(std::uint32_t hash, std::size_t position) noexcept {
        const std::uint32_t entry = slots_[hash];
        store(hash, entry, position);
        return entry;
    }

    void insert(std::uint32_t hash, std::size_t position) noexcept {
        store(hash, slots_[hash], position);
    }

  private:
    void store(std::uint32_t hash, std::uint32_t entry, std::size_t position) noexcept {
        const auto low = static_cast<std::uint32_t>(position & 0xFFFF);
        if (low != emptySlot) slots_[hash] = (entry << 16) | low;
    }

    std::uint32_t slots_[std::size_t{1} << hashBits];
};

// The most recent position below `p` whose low 16 bits are `slot`, when that makes a usable
// candidate (slot not empty, distance 1 to 65,535).
bool candidateFor(std::uint32_t slot, std::size_t p, std::size_t& candidate) noexcept {
    if (slot == emptySlot) return false;
    const std::size_t distance = (p - slot) & 0xFFFF;
    if (distance == 0 || distance > p) return false;
    candidate = p - distance;
    return true;
}

class Encoder {
  public:
    Encoder(std::span<const std::uint8_t> input, std::span<std::uint8_t> output) noexcept
        : in_(input.data()), length_(input.size()), out_(output.data()), limit_(output.size()) {}

    std::optional<std::size_t> run() noexcept {
        if (length_ >= matchStartMargin && !scan()) return std::nullopt;
        if (!emitLiterals(anchor_, length_)) return std::nullopt;
        return written_;
    }

  private:
    bool scan() noexcept {
        const std::size_t lastStart = length_ - matchStartMargin;
        std::size_t p = 0;
        unsigned misses = 0;
        while (p <= lastStart) {
            std::size_t candidate;
            if (!findCandidate(p, candidate)) {
                if (misses == 0) {
                    ++p;
                    if (p - anchor_ >= skipStartDistance) misses = 1;
                } else {
                    ++misses;
                    p += 1 + (misses >> skipStepShift);
                }
                continue;
            }
            misses = 0;
            const std::optional<std::size_t> end = emitMatch(p, candidate);
            if (!end) return false;
            const std::size_t reinsert = *end - 2;
            if (*end + 2 <= length_) table_.insert(hashAt(in_ + reinsert), reinsert);
            anchor_ = p = *end;
        }
        return true;
    }

    // Reads the table entry for `p`, stores `p`, and picks the candidate to match from: the
    // newest when its first 4 bytes agree, else the one before when 5 bytes agree (4 when the
    // newest slot gave no candidate at all).
    bool findCandidate(std::size_t p, std::size_t& candidate) noexcept {
        const std::uint32_t entry = table_.exchange(hashAt(in_ + p), p);
        const std::uint32_t word = load32(in_ + p);
        std::size_t newest, previous;
        if (candidateFor(entry & 0xFFFF, p, newest)) {
            if (load32(in_ + newest) == word) {
                candidate = newest;
                return true;
            }
            if (candidateFor(entry >> 16, p, previous) && load32(in_ + previous) == word &&
                in_[previous + 4] == in_[p + 4]) {
                candidate = previous;
                return true;
            }
            return false;
        }
        if (candidateFor(entry >> 16, p, previous) && load32(in_ + previous) == word) {
            candidate = previous;
            return true;
        }
        return false;
    }

    // Extends the match at `p` from `candidate` both ways and emits it with the literals before
    // it. Returns the end of the match, or nothing when the sequence does not fit in the limit.
    std::optional<std::size_t> emitMatch(std::size_t p, std::size_t candidate) noexcept {
        const std::size_t offset = p - candidate;
        std::size_t start = p, source = candidate;
        while (start - anchor_ >= 8 && source >= 8) {
            const std::uint64_t diff = load64(in_ + start - 8) ^ load64(in_ + source - 8);
            if (diff != 0) {
                const auto same = static_cast<std::size_t>(std::countl_zero(diff)) / 8;
                start -= same;
                source -= same;
                break;
            }
            start -= 8;
            source -= 8;
        }
        while (start > anchor_ && source > 0 && in_[start - 1] == in_[source - 1]) {
            --start;
            --source;
        }

        const std::size_t scanLimit = length_ - matchStartMargin;
        const std::size_t matchLimit = length_ - lastLiterals;
        std::size_t end = p + minMatch;
        while (end < scanLimit) {
            const std::uint64_t diff = load64(in_ + end) ^ load64(in_ + end - offset);
            if (diff != 0) {
                end += static_cast<std::size_t>(std::countr_zero(diff)) / 8;
                break;
            }
            end += 8;
        }
        while (end < matchLimit && in_[end] == in_[end - offset]) ++end;

        const std::size_t literals = start - anchor_;
        const std::size_t matchCode = end - start - minMatch;
        const std::size_t need =
            1 + extensionSize(literals) + literals + 2 + extensionSize(matchCode);
        if (need > limit_ - written_) return std::nullopt;

        std::uint8_t* op = out_ + written_;
        *op++ = token(literals, matchCode);
        op = writeExtension(op, literals);
        copyLiteralRun(op, in_ + anchor_, literals, limit_ - written_ - need, length_ - start);
        op += literals;
        *op++ = static_cast<std::uint8_t>(offset);
        *op++ = static_cast<std::uint8_t>(offset >> 8);
        op = writeExtension(op, matchCode);
        written_ = static_cast<std::size_t>(op - out_);
        return end;
    }

    // Copies a literal run in 16-byte steps when both the output (`outputRoom` bytes left after
    // the sequence) and the input (`inputRoom` bytes from the run's end) reach far enough: up to
    // 15 bytes past the run are then read and written, the latter within Lz4Block::encodeOverrun
    // of the sequence's end.
    static void copyLiteralRun(std::uint8_t* op, const std::uint8_t* from, std::size_t literals,
                               std::size_t outputRoom, std::size_t inputRoom) noexcept {
        if (literals <= shortLiteralRun && outputRoom >= 16 && inputRoom >= 16) {
            const std::uint8_t* const end = from + literals;
            do {
                std::memcpy(op, from, 16);
                op += 16;
                from += 16;
            } while (from < end);
            return;
        }
        std::memcpy(op, from, literals);
    }

    bool emitLiterals(std::size_t from, std::size_t to) noexcept {
        const std::size_t literals = to - from;
        const std::size_t need = 1 + extensionSize(literals) + literals;
        if (need > limit_ - written_) return false;
        std::uint8_t* op = out_ + written_;
        *op++ = token(literals, 0);
        op = writeExtension(op, literals);
        if (literals != 0) std::memcpy(op, in_ + from, literals);
        written_ = static_cast<std::size_t>(op + literals - out_);
        return true;
    }

    static std::uint8_t token(std::size_t literals, std::size_t matchCode) noexcept {
        const auto high = static_cast<unsigned>(literals < nibbleMax ? literals : nibbleMax);
        const auto low = static_cast<unsigned>(matchCode < nibbleMax ? matchCode : nibbleMax);
        return static_cast<std::uint8_t>(high << 4 | low);
    }

    const std::uint8_t* in_;
    std::size_t length_;
    std::uint8_t* out_;
    std::size_t limit_;
    std::size_t written_ = 0;
    std::size_t anchor_ = 0;
    MatchTable table_;
};

// Adds a length extension to `length`; false when the source ends inside it or the sum would
// overflow.
bool readExtension(const std::uint8_t*& ip, const std::uint8_t* iend,
                   std::size_t& length) noexcept {
    constexpr std::size_t ceiling = std::numeric_limits<std::size_t>::max() - 255 - minMatch;
    for (;;) {
        if (ip == iend || length > ceiling) return false;
        const unsigned byte = *ip++;
        length += byte;
        if (byte != 255) return true;
    }
}

// Bytes a wide copy may write past its end (and read past its source end), which the caller
// must leave room for; with less room the exact copies below are used.
constexpr std::size_t wideSlack = 16;
// Matches with an offset of 1 at least this long are filled by memset.
constexpr std::size_t longRunLength = 512;

// Copies in 16-byte steps until `end`; the source may overlap only when it lies 16 or more
// bytes back.
inline void wideCopy16(std::uint8_t* op, const std::uint8_t* from,
                       const std::uint8_t* end) noexcept {
    do {
        std::memcpy(op, from, 16);
        op += 16;
        from += 16;
    } while (op < end);
}

inline void wideCopy8(std::uint8_t* op, const std::uint8_t* from,
                      const std::uint8_t* end) noexcept {
    do {
        std::memcpy(op, from, 8);
        op += 8;
        from += 8;
    } while (op < end);
}

// The 8-byte word repeating a pattern of 1, 2 or 4 bytes.
inline std::uint64_t patternWord(const std::uint8_t* match, std::size_t offset) noexcept {
    switch (offset) {
        case 1:
            return match[0] * 0x0101010101010101ull;
        case 2:
            return (std::uint64_t{match[0]} | std::uint64_t{match[1]} << 8) * 0x0001000100010001ull;
        default:
            return std::uint64_t{load32(match)} * 0x0000000100000001ull;
    }
}

// Copies a match of `length` bytes from `offset` bytes back, with the meaning of a byte-by-byte
// copy (a short offset repeats its pattern). The caller checked that the match fits before
// `oend`; wide stores are used only when they stay before it too.
inline void copyMatch(std::uint8_t* op, std::size_t offset, std::size_t length,
                      const std::uint8_t* oend) noexcept {
    std::uint8_t* const end = op + length;
    const std::uint8_t* match = op - offset;
    const bool roomy = static_cast<std::size_t>(oend - end) >= wideSlack;

    if (offset >= 16) {
        if (roomy) return wideCopy16(op, match, end);
    } else if (offset == 1 && length >= longRunLength) {
        std::memset(op, *match, length);
        return;
    } else if (offset == 1 || offset == 2 || offset == 4) {
        const std::uint64_t word = patternWord(match, offset);
        const std::uint64_t pattern[2] = {word, word};
        if (roomy) {
            do {
                std::memcpy(op, pattern, 16);
                op += 16;
            } while (op < end);
            return;
        }
        while (end - op >= 8) {
            std::memcpy(op, pattern, 8);
            op += 8;
        }
        std::memcpy(op, pattern, static_cast<std::size_t>(end - op));
        return;
    } else if (offset < 8) {
        // Lay down the pattern byte by byte until a whole multiple of it spans 8 bytes; from
        // there on 8-byte copies from that distance back never overlap their source.
        static constexpr std::uint8_t wideDistance[8] = {0, 8, 8, 9, 8, 10, 12, 14};
        const std::size_t distance = wideDistance[offset];
        const std::size_t head = length < distance ? length : distance;
        for (std::size_t i = 0; i < head; ++i) op[i] = match[i];
        op += head;
        match = op - distance;
        if (roomy && op < end) return wideCopy8(op, match, end);
    } else if (roomy) {
        return wideCopy8(op, match, end);
    }
    // Near the end of the destination: exact copies only. From here on the source lies at
    // least 8 bytes back.
    while (end - op >= 8) {
        std::memcpy(op, match, 8);
        op += 8;
        match += 8;
    }
    while (op < end) *op++ = *match++;
}

// Copies a literal run of `length` bytes; the caller checked that it fits in both buffers.
inline void copyLiterals(std::uint8_t* op, const std::uint8_t* ip, std::size_t length,
                         const std::uint8_t* iend, const std::uint8_t* oend) noexcept {
    if (length < longRunLength && static_cast<std::size_t>(iend - ip) >= length + wideSlack &&
        static_cast<std::size_t>(oend - op) >= length + wideSlack) {
        wideCopy16(op, ip, op + length);
    } else if (length != 0) {
        std::memcpy(op, ip, length);
    }
}

}  // namespace

std::optional<std::size_t> Lz4Block::encode(std::span<const std::uint8_t> input,
                                            std::span<std::uint8_t> output) noexcept {
    return Encoder(input, output).run();
}

namespace {

// A match longer than this that runs past the bytes a prefix decode wants is cut there and its
// rest carried over to the next call (long zero runs would otherwise write far past them).
constexpr std::size_t carriedMatchSlack = 64;

// Decodes sequences from ip on until the source is used up or, when stopping early, until at
// least `wanted` bytes are written; ip, op and the carried match are left where it stopped. A
// source used up must fill the destination exactly.
template <bool stopEarly>
Status decodeSequences(const std::uint8_t*& ip, const std::uint8_t* const iend,
                       std::uint8_t* const ostart, std::uint8_t*& op, std::uint8_t* const oend,
                       const std::uint8_t* const wanted,
                       Lz4Block::DecodePosition* carry) noexcept {
    if constexpr (stopEarly) {
        if (carry->matchLeft != 0 && op < wanted) {
            const std::size_t take =
                std::min(carry->matchLeft, static_cast<std::size_t>(wanted - op));
            copyMatch(op, carry->matchOffset, take, oend);
            op += take;
            carry->matchLeft -= take;
            if (carry->matchLeft != 0) return Status::success();
        }
    }
    while (ip < iend) {
        if constexpr (stopEarly) {
            if (op >= wanted) return Status::success();
        }
        const unsigned token = *ip++;

        std::size_t literals = token >> 4;
        if (literals != nibbleMax && iend - ip >= 16 && oend - op >= 16) {
            std::memcpy(op, ip, 16);
        } else {
            if (literals == nibbleMax && !readExtension(ip, iend, literals))
                return CoreError::truncatedInput;
            if (literals > static_cast<std::size_t>(iend - ip)) return CoreError::truncatedInput;
            if (literals > static_cast<std::size_t>(oend - op)) return CoreError::outputTooSmall;
            copyLiterals(op, ip, literals, iend, oend);
        }
        ip += literals;
        op += literals;
        if (ip == iend) break;

        if (iend - ip < 2) return CoreError::truncatedInput;
        const std::size_t offset = std::size_t{ip[0]} | std::size_t{ip[1]} << 8;
        ip += 2;
        if (offset == 0 || offset > static_cast<std::size_t>(op - ostart))
            return CoreError::invalidOffset;

        std::size_t matchLength = token & 15;
        if (matchLength != nibbleMax && offset >= 8 && oend - op >= 18) {
            const std::uint8_t* match = op - offset;
            std::memcpy(op, match, 8);
            std::memcpy(op + 8, match + 8, 8);
            std::memcpy(op + 16, match + 16, 2);
            op += matchLength + minMatch;
            continue;
        }
        if (matchLength == nibbleMax && !readExtension(ip, iend, matchLength))
            return CoreError::truncatedInput;
        matchLength += minMatch;
        if (matchLength > static_cast<std::size_t>(oend - op)) return CoreError::outputTooSmall;
        if constexpr (stopEarly) {
            if (op + matchLength > wanted + carriedMatchSlack) {
                const std::size_t take = op < wanted ? static_cast<std::size_t>(wanted - op) : 0;
                if (take != 0) copyMatch(op, offset, take, oend);
                op += take;
                carry->matchOffset = offset;
                carry->matchLeft = matchLength - take;
                return Status::success();
            }
        }
        copyMatch(op, offset, matchLength, oend);
        op += matchLength;
    }
    return op == oend ? Status::success() : CoreError::outputSizeMismatch;
}

}  // namespace

Status Lz4Block::decode(std::span<const std::uint8_t> source,
                        std::span<std::uint8_t> destination) noexcept {
    const std::uint8_t* ip = source.data();
    std::uint8_t* op = destination.data();
    return decodeSequences<false>(ip, ip + source.size(), destination.data(), op,
                                  op + destination.size(), nullptr, nullptr);
}

Status Lz4Block::decodePrefix(std::span<const std::uint8_t> source,
                              std::span<std::uint8_t> destination, std::size_t wanted,
                              DecodePosition& at) noexcept {
    if (at.sourceRead > source.size() || at.written > destination.size() ||
        at.matchLeft > destination.size() - at.written ||
        (at.matchLeft != 0 && (at.matchOffset == 0 || at.matchOffset > at.written))) {
        return CoreError::invalidValue;
    }
    if (wanted > destination.size()) wanted = destination.size();
    const std::uint8_t* ip = source.data() + at.sourceRead;
    std::uint8_t* op = destination.data() + at.written;
    std::uint8_t* const oend = destination.data() + destination.size();
    Status status = Status::success();
    if (op < destination.data() + wanted) {
        status = decodeSequences<true>(ip, source.data() + source.size(), destination.data(), op,
                                       oend, destination.data() + wanted, &at);
    }
    at.sourceRead = static_cast<std::size_t>(ip - source.data());
    at.written = static_cast<std::size_t>(op - destination.data());
    return status;
}

}  // namespace zaririrovi
