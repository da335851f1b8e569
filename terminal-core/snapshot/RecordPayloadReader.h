#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/ByteReader.h"
#include "base/CoreError.h"
#include "snapshot/RecordHeader.h"

namespace zaririrovi {

class SnapshotInput;

// Reads one record's payload and checks it when the record is finished.
//
// Slice mode, when the input buffer holds the whole payload: the payload is read in place and
// its checksum computed once at finish; the input stays at the payload's start until then.
// Streaming mode otherwise: the payload goes through a 256-byte buffer and a running CRC-32C,
// and reads never pass the payload's end (EndOfStream there, or where the input ends).
//
// Consumers read fixed-size items straight from window() when it holds them and through
// readExact when an item straddles the buffer's end.
class RecordPayloadReader final : public ByteReader {
public:
    static constexpr size_t streamBufferSize = 256;

    RecordPayloadReader(SnapshotInput& input, const RecordHeader& header) noexcept;
    // A payload already in memory and checked elsewhere: finish checks only that every byte
    // was consumed.
    static RecordPayloadReader overBytes(std::span<const std::byte> bytes) noexcept;

    bool sliceMode() const noexcept { return slice_; }
    const RecordHeader& header() const noexcept { return header_; }

    // Payload bytes not yet consumed.
    uint64_t remaining() const noexcept {
        return slice_ ? header_.length - at_ : unread_ + (end_ - at_);
    }
    // The payload bytes ready in memory now (all of the rest in slice mode; possibly none in
    // streaming mode while bytes remain).
    std::span<const std::byte> window() const noexcept { return {base() + at_, end_ - at_}; }
    void advance(size_t n) noexcept { at_ += n; }

    Result<size_t> read(std::span<std::byte> out) noexcept override;
    // Consumes n bytes unread; EndOfStream when fewer remain.
    Status skip(uint64_t n) noexcept;

    // Ends the record: PayloadNotExhausted unless every byte was consumed, InvalidChecksum
    // when the checksum does not match; on success the input stands after the payload.
    Status finish() noexcept;

private:
    RecordPayloadReader() noexcept = default;
    Status refill() noexcept;
    // The payload's bytes in slice mode, the stream buffer otherwise.
    const std::byte* base() const noexcept { return slice_ ? data_ : buffer_.data(); }

    SnapshotInput* input_ = nullptr;
    RecordHeader header_;
    bool slice_ = true;
    const std::byte* data_ = nullptr;  // slice mode only
    size_t at_ = 0;
    size_t end_ = 0;
    // Streaming mode: payload bytes still in the input, and the running checksum of the bytes
    // taken from it.
    uint64_t unread_ = 0;
    uint32_t running_ = 0;
    std::array<std::byte, streamBufferSize> buffer_{};
};

}  // namespace zaririrovi
