// Log lines of the OSC parsers: a scope word, a level and a message, handed to the host's log
// sink. Nothing is formatted when no sink is set.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zaririrovi {

enum class OscLogLevel : std::uint8_t { error = 0, warning = 1, info = 2, debug = 3 };

// Where log lines go; an empty sink drops them.
struct OscLogSink {
    void (*write)(void* context, OscLogLevel level, std::string_view scope,
                  std::string_view message) = nullptr;
    void* context = nullptr;

    explicit operator bool() const { return write != nullptr; }
};

// A message assembled in a fixed 2048-byte buffer; what does not fit is cut.
class OscLogLine {
  public:
    static constexpr std::size_t kCapacity = 2048;

    OscLogLine& operator<<(std::string_view text) {
        const std::size_t n = text.size() < kCapacity - length_ ? text.size() : kCapacity - length_;
        for (std::size_t i = 0; i < n; ++i) {
            buffer_[length_ + i] = text[i];
        }
        length_ += n;
        return *this;
    }

    OscLogLine& operator<<(std::uint64_t value) { return appendNumber(value); }
    OscLogLine& operator<<(std::int64_t value) { return appendNumber(value); }

    std::string_view text() const { return {buffer_, length_}; }

  private:
    template <typename Number>
    OscLogLine& appendNumber(Number value) {
        char digits[24];
        const auto result = std::to_chars(digits, digits + sizeof digits, value);
        return *this << std::string_view(digits, static_cast<std::size_t>(result.ptr - digits));
    }

    char buffer_[kCapacity];
    std::size_t length_ = 0;
};

// Formats and writes one warning when the sink is set; `compose` fills the line.
template <typename Compose>
void oscWarn(const OscLogSink& sink, std::string_view scope, Compose&& compose) {
    if (!sink) {
        return;
    }
    OscLogLine line;
    compose(line);
    sink.write(sink.context, OscLogLevel::warning, scope, line.text());
}

}  // namespace zaririrovi
