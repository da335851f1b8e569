#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/CoreLog.h"
#include "base/ReplySink.h"

namespace zaririrovi::testing {

// Keeps every reply write as one string.
struct RecordingSink {
    std::vector<std::string> writes;

    ReplySink sink() {
        return ReplySink{this, [](void* self, const uint8_t* bytes, size_t length) {
                             static_cast<RecordingSink*>(self)->writes.emplace_back(
                                 reinterpret_cast<const char*>(bytes), length);
                         }};
    }
};

// Installs the core's log hook for its lifetime and keeps each line as "scope: text".
class CoreLogLines final {
  public:
    CoreLogLines() { setLogHook(&CoreLogLines::hook, this); }
    ~CoreLogLines() { setLogHook(nullptr, nullptr); }
    CoreLogLines(const CoreLogLines&) = delete;
    CoreLogLines& operator=(const CoreLogLines&) = delete;

    std::vector<std::string> lines;

  private:
    static void hook(void* self, uint8_t, const char* scope, size_t scopeLength, const char* text,
                     size_t textLength) {
        static_cast<CoreLogLines*>(self)->lines.push_back(std::string(scope, scopeLength) + ": " +
                                                          std::string(text, textLength));
    }
};

// Upper-case hexadecimal of the bytes, as the capability answers write them.
inline std::string upperHex(std::string_view bytes) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    for (char c : bytes) {
        out += digits[static_cast<uint8_t>(c) >> 4];
        out += digits[static_cast<uint8_t>(c) & 0xF];
    }
    return out;
}

}  // namespace zaririrovi::testing
