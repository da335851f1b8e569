// Lists the sequences of an LZ4 block, to look at what an encoder chose. Test helper: stops at
// the first sequence that does not fit in the block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace zaririrovi::testsupport {

struct Lz4Sequence {
    std::size_t literals;
    std::size_t matchStart;   // position in the decoded output where the match begins
    std::size_t offset;       // 0 in the final, literal-only sequence (or when the block says 0)
    std::size_t matchLength;  // 0 in the final sequence
};

inline std::vector<Lz4Sequence> lz4Sequences(std::span<const std::uint8_t> block) {
    std::vector<Lz4Sequence> out;
    std::size_t i = 0, position = 0;
    auto length = [&](std::size_t nibble) {
        if (nibble == 15) {
            std::uint8_t b = 255;
            while (b == 255 && i < block.size()) nibble += b = block[i++];
        }
        return nibble;
    };
    while (i < block.size()) {
        const std::uint8_t token = block[i++];
        Lz4Sequence s{length(token >> 4), 0, 0, 0};
        if (s.literals > block.size() - i) break;
        i += s.literals;
        position += s.literals;
        s.matchStart = position;
        if (i < block.size()) {
            if (block.size() - i < 2) break;
            s.offset = block[i] | block[i + 1] << 8;
            i += 2;
            s.matchLength = length(token & 15) + 4;
            position += s.matchLength;
        }
        out.push_back(s);
    }
    return out;
}

}  // namespace zaririrovi::testsupport
