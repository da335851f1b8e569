#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

#include "pty/tmux/TmuxReaderFailure.h"

namespace TermPTY {

enum class TmuxControlParserFailureCase : std::uint8_t {
    invalidFraming,    // a byte differs from the DCS opener or the string terminator
    invalidLine,       // not a control line, notification or body content; bad output line
    invalidGuard,      // malformed %begin/%end/%error arguments, or a nested %begin
    mismatchedGuard,   // %end/%error with no open response or with another guard
    invalidOctal,      // a backslash in pane output that is no three-digit octal escape
    lineTooLarge,      // a line longer than maximumLineBytes
    responseTooLarge,  // a response body longer than maximumResponseBytes
    truncated,         // the stream ended where it may not
    trailingBytes,     // a byte after the end of the stream
};
const char* describe(TmuxControlParserFailureCase failureCase);

// Turns the byte stream of tmux in control mode into events: response bodies between %begin and
// %end/%error, pane output (%output, %extended-output, unescaped), notifications and the %exit.
// A value type with no threads; one owner feeds it chunks in stream order.
//
// Invariants: the line buffer never holds more than maximumLineBytes, an open response body never
// more than maximumResponseBytes; the first failure is permanent (every later feed and finish
// throws it again); events are delivered at the line feed that completes their line, in one pass.
class TmuxControlParser {
  public:
    using Bytes = std::span<const std::uint8_t>;
    using Failure = TmuxReaderFailure<TmuxControlParserFailureCase>;

    enum class Framing : std::uint8_t {
        lines,     // tmux -C: control lines from the first byte
        terminal,  // tmux -CC: DCS opener, lines that may end in CR LF, %exit, then ESC backslash
    };

    // The three arguments of a %begin, %end or %error line.
    struct CommandGuard {
        std::int64_t timestamp = 0;
        std::uint32_t number = 0;  // the command number tmux assigns
        std::uint32_t flags = 0;
        bool operator==(const CommandGuard&) const = default;
    };

    // The byte spans of events are lent for the duration of the handler call only.
    struct Response {
        CommandGuard guard;
        bool success = false;  // %end; false for %error
        Bytes body;            // every content line followed by one line feed
    };
    struct PaneOutput {
        std::uint32_t pane = 0;
        std::optional<std::uint64_t> age;  // only for %extended-output
        Bytes bytes;                       // unescaped
    };
    struct Notification {
        std::string_view name;  // without the "%"
        Bytes arguments;        // everything after the first space; empty when none
    };
    struct Exit {
        std::optional<Bytes> reason;  // absent when the %exit line has no space
    };
    using Event = std::variant<Response, PaneOutput, Notification, Exit>;

    static constexpr std::uint8_t opener[] = {0x1B, 'P', '1', '0', '0', '0', 'p'};
    static constexpr std::uint8_t terminator[] = {0x1B, '\\'};

    // Both limits at least 1; a smaller one stops the program.
    TmuxControlParser(Framing framing, std::size_t maximumLineBytes,
                      std::size_t maximumResponseBytes);

    Framing framing() const { return framing_; }

    // Consumes every byte in order, calling handler(const Event&) for each completed event.
    // Throws Failure; events delivered before the failure stand.
    template <typename Handler>
    void feed(Bytes bytes, Handler&& handler) {
        feedInto(bytes, EventSink(handler));
    }

    // The byte stream has ended: returns when it ended cleanly, else throws Failure.
    void finish();

    // Between lines, with no response open and nothing failed or ended: a command may be
    // written without its reply being confused with a half-read line.
    bool isBetweenLines() const;

  private:
    // A non-owning reference to the caller's handler, so feeding allocates nothing.
    class EventSink {
      public:
        template <typename Handler>
        explicit EventSink(Handler& handler)
            : object_(const_cast<void*>(static_cast<const void*>(&handler))), call_([](void* object, const Event& event) {
                  (*static_cast<Handler*>(object))(event);
              }) {}
        void operator()(const Event& event) const { call_(object_, event); }

      private:
        void* object_;
        void (*call_)(void*, const Event&);
    };

    enum class Phase : std::uint8_t { opener, terminator, failed, lines, ended };

    void feedInto(Bytes bytes, const EventSink& sink);
    std::size_t feedLines(Bytes bytes, const EventSink& sink);
    void handleLine(Bytes line, const EventSink& sink);
    void handleOutsideResponse(std::string_view keyword, std::optional<Bytes> tail,
                               const EventSink& sink);
    void appendBodyLine(Bytes line);
    void deliverPaneOutput(std::uint32_t pane, std::optional<std::uint64_t> age, Bytes data,
                           const EventSink& sink);
    [[noreturn]] void fail(TmuxControlParserFailureCase failureCase);

    Framing framing_;
    std::size_t maximumLineBytes_;
    std::size_t maximumResponseBytes_;
    Phase phase_;
    std::size_t matched_ = 0;  // opener or terminator bytes seen
    std::optional<TmuxControlParserFailureCase> failure_;
    std::optional<std::vector<std::uint8_t>> exitReason_;  // kept until the terminator
    std::vector<std::uint8_t> line_;  // keeps its storage between lines
    std::optional<CommandGuard> openGuard_;
    std::vector<std::uint8_t> body_;       // the open response's body; keeps its storage
    std::vector<std::uint8_t> unescaped_;  // pane output of the current line; keeps its storage
};

}  // namespace TermPTY
