#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/CoreError.h"

namespace zaririrovi {

// A source of bytes (snapshot input). read fills at most buffer.size() bytes and returns how
// many it wrote; 0 means the input has ended. A failing source returns its own error
// (ReadFailed when it has none more specific).
class ByteReader {
public:
    virtual ~ByteReader() = default;
    virtual Result<size_t> read(std::span<std::byte> buffer) noexcept = 0;

    // Fills the whole buffer: EndOfStream when the input ends early, the source's error when
    // reading fails.
    Status readExact(std::span<std::byte> buffer) noexcept {
        while (!buffer.empty()) {
            Result<size_t> got = read(buffer);
            if (!got) {
                return got.error();
            }
            if (*got == 0) {
                return CoreError::endOfStream;
            }
            buffer = buffer.subspan(*got > buffer.size() ? buffer.size() : *got);
        }
        return Status::success();
    }
};

// Reads from a byte span in memory.
class SpanReader final : public ByteReader {
public:
    explicit SpanReader(std::span<const std::byte> bytes) noexcept : bytes_(bytes) {}

    Result<size_t> read(std::span<std::byte> buffer) noexcept override;
    size_t remaining() const noexcept { return bytes_.size(); }

private:
    std::span<const std::byte> bytes_;
};

}  // namespace zaririrovi
