// Formatter output of a test terminal as a string.
#pragma once

#include <optional>
#include <string>

#include "format/FormatSink.h"
#include "format/TerminalFormatter.h"
#include "support/StreamTerminalSupport.h"

namespace zaririrovi::testing {

// Collects a terminal's formatted output in memory: exportTerminal hands its options to the
// formatter along with a StringSink, which gathers the pieces in call order.
class StringSink final : public FormatSink {
  public:
    bool write(const uint8_t* bytes, size_t length) noexcept override {
        // Appends by length, so successive writes join up and zero bytes are kept.
        text.append(reinterpret_cast<const char*>(bytes), length);
        return true;
    }
    std::string text;
};

struct ExportOptions {
    FormatKind format = FormatKind::plain;
    bool unwrap = false;
    bool trim = true;
    uint16_t extras = 0;
    std::optional<Selection> selection;
};

inline std::string exportTerminal(Terminal& terminal, const ExportOptions& options = {}) {
    TerminalFormatterOptions formatter;
    formatter.terminal = &terminal;
    // Passed by position: unwrap and trim are both bool, so swapping them would still compile.
    formatter.head = PageOptionsHead{options.format, options.unwrap, options.trim};
    formatter.extras = options.extras;
    formatter.selection = options.selection;
    StringSink sink;
    const Status status = TerminalFormatter::format(formatter, sink);
    // Non-fatal, so after a failed format the caller still gets whatever text reached the sink.
    EXPECT_TRUE(status.ok()) << errorName(status.error());
    return sink.text;
}

}  // namespace zaririrovi::testing
