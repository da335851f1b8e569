#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zaririrovi {

enum class LogLevel : uint8_t { error = 0, warning = 1, info = 2 };

// The process-wide log hook: (user data, level, scope, text). Long messages arrive in several
// calls of at most `LogRecord::capacity` bytes. Without a hook nothing is formatted.
using LogHook = void (*)(void* userData, LogLevel level, std::string_view scope,
                         std::string_view text);

void setLogHook(LogHook hook, void* userData);
bool logEnabled();

// One log message being formatted. Emitted when destroyed; does nothing when no hook is installed
// at construction time.
class LogRecord final {
public:
    static constexpr size_t capacity = 2048;

    LogRecord(LogLevel level, std::string_view scope);
    ~LogRecord();
    LogRecord(const LogRecord&) = delete;
    LogRecord& operator=(const LogRecord&) = delete;

    bool active() const { return active_; }
    LogRecord& text(std::string_view text);
    LogRecord& byte(uint8_t value);  // one raw byte
    LogRecord& decimal(uint64_t value);
    LogRecord& hex(uint64_t value);  // lower-case, without prefix

private:
    void flush();

    LogLevel level_;
    std::string_view scope_;
    bool active_;
    size_t length_ = 0;
    char buffer_[capacity];
};

}  // namespace zaririrovi
