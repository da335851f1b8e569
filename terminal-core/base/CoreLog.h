#pragma once

#include <atomic>
#include <charconv>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

#include "base/CoreError.h"

namespace zaririrovi {

// The core's logging. One process-wide hook receives every line as (user data, level, scope,
// text). Without a hook (the application installs none) a log statement costs one test of the
// hook pointer and nothing is formatted.
enum class LogLevel : uint8_t { error = 0, warning = 1, info = 2, debug = 3 };

// Scope and text are not NUL-terminated. The hook may be called from any thread that uses a
// terminal, so it must be thread-safe itself.
using LogHook = void (*)(void* userData, uint8_t level, const char* scope, size_t scopeLength,
                         const char* text, size_t textLength);

// The scope words of the core's components.
namespace LogScope {
inline constexpr std::string_view terminal = "terminal";
inline constexpr std::string_view screen = "screen";
inline constexpr std::string_view pageList = "page_list";
inline constexpr std::string_view parser = "parser";
inline constexpr std::string_view osc = "osc";
inline constexpr std::string_view stream = "stream";
inline constexpr std::string_view streamTerminal = "stream_terminal";
inline constexpr std::string_view terminalDcs = "terminal_dcs";
inline constexpr std::string_view terminalApc = "terminal_apc";
inline constexpr std::string_view kittyGraphics = "kitty_gfx";
inline constexpr std::string_view kittyClipboard = "kitty_clipboard";
inline constexpr std::string_view terminalMemory = "terminal_mem";
inline constexpr std::string_view renderState = "render_state";
inline constexpr std::string_view zlib = "wuffs_zlib";
// Lines the kitty image loader writes without a scope of their own.
inline constexpr std::string_view defaultScope = "default";
}  // namespace LogScope

// Installs (or with a null hook removes) the process-wide hook. Install it before terminals are
// in use on other threads: a line being formatted while the hook changes may still go to the
// previous hook.
void setLogHook(LogHook hook, void* userData) noexcept;

namespace detail {
extern std::atomic<LogHook> logHook;
extern std::atomic<void*> logHookUserData;
}  // namespace detail

inline bool logHookInstalled() noexcept {
    return detail::logHook.load(std::memory_order_acquire) != nullptr;
}

// A number written as lower-case hexadecimal after "0x" (bytes, codepoints).
struct Hex {
    uint64_t value;
};

// An enumeration value written as "." followed by its name.
struct EnumName {
    std::string_view name;
};

// Formats one log line into a 2,048-byte buffer and hands it to the hook, in several calls
// when the line is longer than the buffer.
class LogWriter final {
public:
    static constexpr size_t bufferSize = 2048;

    LogWriter(LogHook hook, void* userData, LogLevel level, std::string_view scope) noexcept
        : hook_(hook), userData_(userData), level_(level), scope_(scope) {}
    ~LogWriter() { flush(); }

    LogWriter(const LogWriter&) = delete;
    LogWriter& operator=(const LogWriter&) = delete;

    void append(std::string_view text) noexcept;
    void append(char c) noexcept { append(std::string_view(&c, 1)); }
    void appendHex(uint64_t value) noexcept;
    void appendError(CoreError error) noexcept;

    template <std::integral Int>
        requires(!std::same_as<Int, bool> && !std::same_as<Int, char>)
    void appendDecimal(Int value) noexcept {
        char digits[24];
        auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        append(std::string_view(digits, static_cast<size_t>(end - digits)));
    }

    LogWriter& operator<<(std::string_view text) noexcept { return append(text), *this; }
    LogWriter& operator<<(const char* text) noexcept { return append(std::string_view(text)), *this; }
    LogWriter& operator<<(char c) noexcept { return append(c), *this; }
    LogWriter& operator<<(bool value) noexcept { return append(value ? "true" : "false"), *this; }
    LogWriter& operator<<(Hex hex) noexcept { return appendHex(hex.value), *this; }
    LogWriter& operator<<(EnumName e) noexcept { return append('.'), append(e.name), *this; }
    LogWriter& operator<<(CoreError error) noexcept { return appendError(error), *this; }
    LogWriter& operator<<(Status status) noexcept {
        return status.ok() ? append("success") : appendError(status.error()), *this;
    }
    template <std::integral Int>
        requires(!std::same_as<Int, bool> && !std::same_as<Int, char>)
    LogWriter& operator<<(Int value) noexcept {
        return appendDecimal(value), *this;
    }

    // Hands what is buffered to the hook.
    void flush() noexcept;

private:
    LogHook hook_;
    void* userData_;
    LogLevel level_;
    std::string_view scope_;
    size_t length_ = 0;
    char buffer_[bufferSize];
};

// Logs one line made of the given parts: texts as they are, integers in decimal, Hex values,
// CoreError as "error." and its name, EnumName as "." and its name.
template <typename... Parts>
inline void logMessage(LogLevel level, std::string_view scope, const Parts&... parts) noexcept {
    LogHook hook = detail::logHook.load(std::memory_order_acquire);
    if (hook == nullptr) [[likely]] {
        return;
    }
    LogWriter writer(hook, detail::logHookUserData.load(std::memory_order_acquire), level, scope);
    (writer << ... << parts);
}

// Logs one line written by body(LogWriter&), for messages with their own formatting.
template <typename Body>
    requires std::invocable<Body&, LogWriter&>
inline void logFormatted(LogLevel level, std::string_view scope, Body&& body) noexcept {
    LogHook hook = detail::logHook.load(std::memory_order_acquire);
    if (hook == nullptr) [[likely]] {
        return;
    }
    LogWriter writer(hook, detail::logHookUserData.load(std::memory_order_acquire), level, scope);
    body(writer);
}

}  // namespace zaririrovi
