#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/Allocator.h"
#include "snapshot/RecordPayloadReader.h"

namespace zaririrovi {

// Bytes read from a record payload and kept until their owner takes a copy.
class OwnedBytes final {
public:
    explicit OwnedBytes(Allocator& allocator) noexcept : allocator_(allocator) {}
    ~OwnedBytes() { release(); }
    OwnedBytes(const OwnedBytes&) = delete;
    OwnedBytes& operator=(const OwnedBytes&) = delete;

    // Reads length bytes. False, with nothing kept, when fewer remain in the payload (nothing is
    // allocated then), when memory runs out or when the read fails; outOfMemory tells which.
    bool read(RecordPayloadReader& in, uint64_t length) noexcept {
        release();
        outOfMemory_ = false;
        if (length > in.remaining()) return false;
        data_ = static_cast<char*>(allocator_.allocate(static_cast<size_t>(length), 1));
        if (data_ == nullptr && length != 0) {
            outOfMemory_ = true;
            return false;
        }
        size_ = static_cast<size_t>(length);
        if (in.readExact({reinterpret_cast<std::byte*>(data_), size_})) return true;
        release();
        return false;
    }
    bool outOfMemory() const noexcept { return outOfMemory_; }
    std::string_view view() const noexcept { return {data_, size_}; }

private:
    void release() noexcept {
        if (data_ != nullptr) allocator_.deallocate(data_, size_, 1);
        data_ = nullptr;
        size_ = 0;
    }

    Allocator& allocator_;
    char* data_ = nullptr;
    size_t size_ = 0;
    bool outOfMemory_ = false;
};

}  // namespace zaririrovi
