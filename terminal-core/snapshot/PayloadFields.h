#pragma once

#include <array>
#include <cstddef>

#include "base/ByteReader.h"
#include "base/CoreError.h"
#include "snapshot/LittleEndian.h"
#include "snapshot/PayloadBuffer.h"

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

// Appends little-endian fields to a payload in order, stopping at the first error.
class FieldWriter final {
public:
    explicit FieldWriter(PayloadBuffer& payload) noexcept : payload_(payload) {}

    template <typename... T>
    FieldWriter& operator()(T... fields) noexcept {
        ((status_ = status_ ? payload_.put(fields) : status_), ...);
        return *this;
    }
    FieldWriter& bytes(std::span<const std::byte> data) noexcept {
        if (status_) status_ = payload_.append(data);
        return *this;
    }
    Status status() const noexcept { return status_; }

private:
    PayloadBuffer& payload_;
    Status status_;
};

}  // namespace zaririrovi
