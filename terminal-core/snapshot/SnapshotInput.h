#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "base/ByteReader.h"
#include "base/CoreError.h"

namespace zaririrovi {

// The bytes of a snapshot being read: either the caller's bytes in memory (all of them
// buffered), or a stream read through a buffer the caller provides. Record readers parse a
// payload in place when the buffer holds all of it, and stream it otherwise.
class SnapshotInput final : public ByteReader {
public:
    explicit SnapshotInput(std::span<const std::byte> bytes) noexcept
        : data_(bytes.data()), end_(bytes.size()) {}
    SnapshotInput(ByteReader& source, std::span<std::byte> buffer) noexcept
        : data_(buffer.data()), source_(&source), buffer_(buffer) {}

    // The bytes buffered after the read position.
    std::span<const std::byte> buffered() const noexcept { return {data_ + at_, end_ - at_}; }
    // Moves the read position over n buffered bytes.
    void consume(size_t n) noexcept {
        at_ += n;
        position_ += n;
    }
    // Buffered bytes first, then the stream's; 0 once the input has ended.
    Result<size_t> read(std::span<std::byte> out) noexcept override;

    // Bytes read from the input so far.
    uint64_t position() const noexcept { return position_; }
    // The bytes left of an input held wholly in memory; nothing for a stream, whose end is not
    // known before it comes.
    std::optional<uint64_t> knownRemaining() const noexcept {
        if (source_ != nullptr) return std::nullopt;
        return end_ - at_;
    }

private:
    const std::byte* data_;
    size_t at_ = 0;
    size_t end_ = 0;
    uint64_t position_ = 0;
    ByteReader* source_ = nullptr;
    std::span<std::byte> buffer_;
};

}  // namespace zaririrovi
