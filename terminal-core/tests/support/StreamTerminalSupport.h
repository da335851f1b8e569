#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/Allocator.h"
#include "stream/TerminalVtStream.h"
#include "terminal/Terminal.h"

namespace zaririrovi::testing {

// A real terminal with its whole byte stream, and what the host slots received.
struct StreamTerminal {
    Terminal terminal;
    std::unique_ptr<TerminalVtStream> vt;
    std::string written;  // every writePty call, concatenated
    std::vector<std::string> events;

    explicit StreamTerminal(uint16_t cols = 80, uint16_t rows = 24,
                            Allocator& general = heapAllocator(),
                            Allocator& pages = pageAllocator(),
                            std::optional<uint64_t> scrollbackBytes = 10'000)
        : terminal(general, pages) {
        TerminalOptions options;
        options.columns = cols;
        options.rows = rows;
        options.scrollbackByteLimit = scrollbackBytes;
        if (!terminal.init(std::move(options)).ok()) throw std::runtime_error("terminal init");
        vt = std::make_unique<TerminalVtStream>(terminal);
        handler().host.writePty = ReplySink{this, [](void* self, const uint8_t* bytes, size_t n) {
                                                static_cast<StreamTerminal*>(self)->written.append(
                                                    reinterpret_cast<const char*>(bytes), n);
                                            }};
    }

    TerminalStreamHandler& handler() { return vt->handler(); }
    Screen& screen() { return terminal.screen(); }
    ScreenCursor& cursor() { return terminal.screen().cursor(); }

    void feed(std::string_view bytes) {
        vt->write(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }

    // Active row y as text, '.' for a cell without text (code points above 0x7F as '?').
    std::string row(uint16_t y) {
        const Screen::RowRef ref = screen().activeRow(y);
        std::string out;
        for (uint16_t x = 0; x < terminal.cols(); ++x) {
            const uint32_t c = ref.cells()[x].codepoint();
            out += c == 0 ? '.' : c < 0x80 ? static_cast<char>(c) : '?';
        }
        return out;
    }
    // Writes ASCII text into active row y from column x without the print path.
    void put(uint16_t x, uint16_t y, std::string_view text) {
        const Screen::RowRef ref = screen().activeRow(y);
        for (char c : text) ref.cells()[x++] = Cell::text(static_cast<uint8_t>(c));
        ref.row().set_known_blank(false);
    }
};

}  // namespace zaririrovi::testing
