/*
 * Formats log messages in a fixed buffer and passes them to one process-wide hook. The number and
 * byte writers all go through text(), which flushes a full buffer when more arrives, and the
 * destructor sends what is left.
 */
#include "Log.h"

#include <atomic>
#include <algorithm>
#include <charconv>

namespace zaririrovi {

namespace {
// Installed once by the host before use; the user data is published before the hook.
std::atomic<LogHook> currentHook{nullptr};
std::atomic<void*> currentUserData{nullptr};
}  // namespace

void setLogHook(LogHook hook, void* userData) {
    // The hook is null while the user data changes, so a record that loads it in between emits
    // nothing.
    currentHook.store(nullptr, std::memory_order_release);
    currentUserData.store(userData, std::memory_order_release);
    currentHook.store(hook, std::memory_order_release);
}

bool logEnabled() { return currentHook.load(std::memory_order_acquire) != nullptr; }

LogRecord::LogRecord(LogLevel level, std::string_view scope)
    : level_(level), scope_(scope), active_(logEnabled()) {}

LogRecord::~LogRecord() {
    if (active_ && length_ > 0) flush();
}

void LogRecord::flush() {
    if (LogHook hook = currentHook.load(std::memory_order_acquire)) {
        hook(currentUserData.load(std::memory_order_acquire), level_, scope_,
             std::string_view(buffer_, length_));
    }
    // Reset even when the hook has gone: the text is dropped, but text() gets its room back and
    // its loop can end.
    length_ = 0;
}

LogRecord& LogRecord::text(std::string_view text) {
    if (!active_) return *this;
    while (!text.empty()) {
        // A message of 5000 bytes goes out as 2048 and 2048 here, and the last 904 wait for the
        // destructor.
        if (length_ == capacity) flush();
        size_t n = std::min(text.size(), capacity - length_);
        text.copy(buffer_ + length_, n);
        length_ += n;
        text.remove_prefix(n);
    }
    return *this;
}

LogRecord& LogRecord::byte(uint8_t value) {
    char c = static_cast<char>(value);
    return text(std::string_view(&c, 1));
}

LogRecord& LogRecord::decimal(uint64_t value) {
    if (!active_) return *this;
    char digits[24];
    auto result = std::to_chars(digits, digits + sizeof digits, value);
    return text(std::string_view(digits, static_cast<size_t>(result.ptr - digits)));
}

LogRecord& LogRecord::hex(uint64_t value) {
    if (!active_) return *this;
    char digits[24];
    auto result = std::to_chars(digits, digits + sizeof digits, value, 16);
    return text(std::string_view(digits, static_cast<size_t>(result.ptr - digits)));
}

}  // namespace zaririrovi
