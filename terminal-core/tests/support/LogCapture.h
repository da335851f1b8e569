#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/CoreLog.h"

namespace zaririrovi::testing {

struct LogEntry {
    int level;
    std::string scope;
    std::string message;
};

// Captured log lines: each as "scope: text" and as an entry with its level. Copyable, so a
// helper can hand what it captured to its caller.
struct CapturedLog {
    std::vector<std::string> lines;
    std::vector<LogEntry> entries;

    bool has(std::string_view scope, std::string_view message) const {
        for (const LogEntry& entry : entries) {
            if (entry.scope == scope && entry.message == message) return true;
        }
        return false;
    }
    void clear() {
        lines.clear();
        entries.clear();
    }
};

// Installs the core's log hook for its lifetime and keeps what it receives.
class LogCapture final : public CapturedLog {
public:
    LogCapture() { setLogHook(&LogCapture::hook, this); }
    ~LogCapture() { setLogHook(nullptr, nullptr); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

private:
    static void hook(void* self, uint8_t level, const char* scope, size_t scopeLength,
                     const char* text, size_t textLength) {
        auto& log = *static_cast<LogCapture*>(self);
        const std::string scopeText(scope, scopeLength);
        const std::string message(text, textLength);
        log.lines.push_back(scopeText + ": " + message);
        log.entries.push_back({level, scopeText, message});
    }
};

}  // namespace zaririrovi::testing
