/*
 * Every append ends in one copy loop that fills the writer's buffer; flush passes it to the hook
 * captured at construction, so a later hook change does not redirect the line.
 */
#include "base/CoreLog.h"

#include <algorithm>
#include <cstring>

namespace zaririrovi {

namespace detail {
std::atomic<LogHook> logHook{nullptr};
std::atomic<void*> logHookUserData{nullptr};
}  // namespace detail

void setLogHook(LogHook hook, void* userData) noexcept {
    if (hook == nullptr) {
        detail::logHook.store(nullptr, std::memory_order_release);
        detail::logHookUserData.store(userData, std::memory_order_release);
        return;
    }
    // Stored before the hook, so a logger that acquires the new hook also sees this user data.
    detail::logHookUserData.store(userData, std::memory_order_release);
    detail::logHook.store(hook, std::memory_order_release);
}

void LogWriter::append(std::string_view text) noexcept {
    while (!text.empty()) {
        // A full buffer is flushed only when more text arrives: 3,000 bytes into an empty one send
        // 2,048 and leave 952.
        if (length_ == bufferSize) {
            flush();
        }
        size_t n = std::min(text.size(), bufferSize - length_);
        std::memcpy(buffer_ + length_, text.data(), n);
        length_ += n;
        text.remove_prefix(n);
    }
}

void LogWriter::appendHex(uint64_t value) noexcept {
    char digits[2 + 16] = {'0', 'x'};
    auto end = std::to_chars(digits + 2, digits + sizeof digits, value, 16).ptr;
    append(std::string_view(digits, static_cast<size_t>(end - digits)));
}

void LogWriter::appendError(CoreError error) noexcept {
    append("error.");
    append(errorName(error));
}

void LogWriter::flush() noexcept {
    // Keeps the destructor from sending an empty text after an explicit flush.
    if (length_ == 0) {
        return;
    }
    hook_(userData_, static_cast<uint8_t>(level_), scope_.data(), scope_.size(), buffer_,
          length_);
    length_ = 0;
}

}  // namespace zaririrovi
