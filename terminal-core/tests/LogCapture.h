#pragma once

#include <string>
#include <vector>

#include "Log.h"

namespace zaririrovi::testing {

// Installs a log hook for its lifetime and keeps each message as "scope: text".
class LogCapture final {
public:
    LogCapture() { setLogHook(&LogCapture::hook, this); }
    ~LogCapture() { setLogHook(nullptr, nullptr); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> lines;

private:
    static void hook(void* self, LogLevel, std::string_view scope, std::string_view text) {
        static_cast<LogCapture*>(self)->lines.push_back(std::string(scope) + ": " +
                                                        std::string(text));
    }
};

}  // namespace zaririrovi::testing
