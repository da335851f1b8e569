// Encoder and decoder of the LZ4 block format, used to keep scrollback pages compressed in
// memory. The encoder is one fast pass tuned for page memory (long zero runs, repeated cell
// words) whose output is fully determined by its input; any conforming LZ4 block decoder
// reads it. The decoder checks every bound and insists on filling the destination exactly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "base/CoreError.h"

namespace zaririrovi {

class Lz4Block {
  public:
    // Largest input the block format allows.
    static constexpr std::size_t maxInputSize = 0x7E000000;

    // Bytes of the output past the encoded length that encode may write as well.
    static constexpr std::size_t encodeOverrun = 16;

    // Encodes `input` as one block into `output`, whose size is the output limit. Returns the
    // encoded length, or nothing when the block does not fit in the limit (the bytes of
    // `output` written so far are then meaningless). Never writes past the output, but may
    // write up to encodeOverrun bytes past the encoded length. Uses no heap memory.
    static std::optional<std::size_t> encode(std::span<const std::uint8_t> input,
                                             std::span<std::uint8_t> output) noexcept;

    // Decodes one block from `source` into `destination`. Success only when every source byte
    // was consumed and the destination is exactly full; never reads or writes outside either
    // span. On failure the destination's contents are unspecified. The errors:
    //   TruncatedInput      the source ends inside a length, literal run or offset, or a length
    //                       overflows
    //   InvalidOffset       offset 0, or reaching before the start of the output
    //   OutputTooSmall      a literal run or match would pass the end of the destination
    //   OutputSizeMismatch  the source is used up before the destination is full
    static Status decode(std::span<const std::uint8_t> source,
                         std::span<std::uint8_t> destination) noexcept;

    // Where a prefix decode stopped: bytes of the source read and of the destination written,
    // and the part of a long match cut at the wanted length that is still to be copied.
    struct DecodePosition {
        std::size_t sourceRead = 0;
        std::size_t written = 0;
        std::size_t matchOffset = 0;
        std::size_t matchLeft = 0;
    };

    // Decodes from `at` on until at least `wanted` bytes of the destination are written (a
    // short sequence may write a little past them; a long match is cut at them), then records
    // where it stopped; a later call with a larger `wanted` goes on from there. The destination's first at.written bytes
    // must be what the earlier calls wrote: matches read back into them. Bounds as for decode;
    // when the block ends, it must have filled the destination exactly. The errors of decode,
    // and InvalidValue for a position outside the buffers. A block that decodes here decodes
    // byte for byte the same with decode.
    static Status decodePrefix(std::span<const std::uint8_t> source,
                               std::span<std::uint8_t> destination, std::size_t wanted,
                               DecodePosition& at) noexcept;
};

}  // namespace zaririrovi
