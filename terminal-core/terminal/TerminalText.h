#pragma once

#include <cstddef>
#include <string_view>

#include "base/Allocator.h"
#include "base/CoreError.h"

namespace zaririrovi {

// A piece of text the terminal keeps (its title, its working directory): the bytes followed by
// one NUL, in storage that grows as needed and is kept when the text is emptied. Empty means
// none was set.
class TerminalText final {
public:
    explicit TerminalText(Allocator& allocator) noexcept : allocator_(&allocator) {}
    ~TerminalText() { release(); }

    TerminalText(const TerminalText&) = delete;
    TerminalText& operator=(const TerminalText&) = delete;

    // Replaces the text; an empty one keeps the storage. Storage that is too small grows to the
    // length + NUL and half as much again plus 128 bytes, in place when the allocator can.
    // OutOfMemory keeps the previous text.
    Status assign(std::string_view text) noexcept;
    // No text; the storage stays for the next one.
    void clear() noexcept { length_ = 0; }

    bool empty() const noexcept { return length_ == 0; }
    // The text without its NUL.
    std::string_view view() const noexcept {
        return length_ == 0 ? std::string_view{} : std::string_view(data_, length_ - 1);
    }
    // The text with its NUL (null when empty).
    const char* c_str() const noexcept { return length_ == 0 ? nullptr : data_; }
    size_t capacity() const noexcept { return capacity_; }

private:
    void release() noexcept;

    Allocator* allocator_;
    char* data_ = nullptr;
    size_t length_ = 0;  // bytes in use with the NUL; 0 when there is no text
    size_t capacity_ = 0;
};

}  // namespace zaririrovi
