#pragma once

#include <array>
#include <cstddef>

#include "base/ByteReader.h"
#include "base/CoreError.h"
#include "snapshot/LittleEndian.h"

namespace zaririrovi {

// One little-endian field from a payload; the reader's error (EndOfStream past the end).
template <typename T>
Status readField(ByteReader& reader, T& out) noexcept {
    std::array<std::byte, sizeof(T)> bytes{};
    if (Status read = reader.readExact(bytes); !read) return read;
    out = le::load<T>(bytes.data());
    return Status::success();
}

// Reads fields in order, stopping at the first error.
class FieldReader final {
public:
    explicit FieldReader(ByteReader& reader) noexcept : reader_(reader) {}

    template <typename... T>
    FieldReader& operator()(T&... fields) noexcept {
        ((status_ = status_ ? readField(reader_, fields) : status_), ...);
        return *this;
    }
    Status status() const noexcept { return status_; }

private:
    ByteReader& reader_;
    Status status_;
};

}  // namespace zaririrovi
