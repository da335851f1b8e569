// Where an encoder writes its bytes: the caller's buffer, while it has room, and always a count
// of every byte, so one pass yields both the output and the length a larger buffer would need.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace zaririrovi {

class KeyOutputSink {
  public:
    KeyOutputSink(uint8_t* buffer, size_t capacity)
        : buffer_(buffer), capacity_(buffer ? capacity : 0) {}

    void put(std::string_view bytes) {
        if (bytes.empty()) return;
        if (fits(bytes.size())) std::memcpy(buffer_ + length_, bytes.data(), bytes.size());
        length_ += bytes.size();
    }
    void put(char byte) { put(std::string_view(&byte, 1)); }
    void putDecimal(uint64_t value) {
        char digits[20];
        const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        put(std::string_view(digits, static_cast<size_t>(end - digits)));
    }

    size_t length() const { return length_; }
    bool overflowed() const { return length_ > capacity_; }

  private:
    bool fits(size_t extra) const { return length_ <= capacity_ && extra <= capacity_ - length_; }

    uint8_t* buffer_;
    size_t capacity_;
    size_t length_ = 0;
};

}  // namespace zaririrovi
