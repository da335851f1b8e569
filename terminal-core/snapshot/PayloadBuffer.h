#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/Allocator.h"
#include "base/CoreError.h"
#include "snapshot/LittleEndian.h"

namespace zaririrovi {

// A record payload collected in memory before it is framed. Encoders reserve room and write
// straight into it; the block doubles when full and is kept across records.
class PayloadBuffer final {
public:
    explicit PayloadBuffer(Allocator& allocator) noexcept : allocator_(&allocator) {}
    ~PayloadBuffer() { release(); }
    PayloadBuffer(const PayloadBuffer&) = delete;
    PayloadBuffer& operator=(const PayloadBuffer&) = delete;

    // Room for n more bytes at tail(); OutOfMemory leaves the buffer as it was.
    Status reserve(size_t n) noexcept;
    std::byte* tail() noexcept { return bytes_ + length_; }
    // Takes n bytes written at tail() into the payload.
    void commit(size_t n) noexcept { length_ += n; }

    Status append(std::span<const std::byte> bytes) noexcept;
    template <typename T>
    Status put(T value) noexcept {
        if (Status room = reserve(sizeof value); !room) {
            return room;
        }
        le::store(tail(), value);
        commit(sizeof value);
        return Status::success();
    }

    std::span<const std::byte> bytes() const noexcept { return {bytes_, length_}; }
    size_t size() const noexcept { return length_; }
    void clear() noexcept { length_ = 0; }
    void release() noexcept;

private:
    static constexpr size_t minimumCapacity = 4096;

    Allocator* allocator_;
    std::byte* bytes_ = nullptr;
    size_t capacity_ = 0;
    size_t length_ = 0;
};

}  // namespace zaririrovi
