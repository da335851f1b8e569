#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/FailingAllocator.h"
#include "terminal/Terminal.h"

namespace zaririrovi::testing {

// A terminal over counting allocators; every block must be back at the end.
class TerminalTest : public ::testing::Test {
protected:
    void TearDown() override {
        terminal.reset();
        EXPECT_EQ(general.liveBlocks(), 0u);
        EXPECT_EQ(pages.liveBlocks(), 0u);
        EXPECT_EQ(general.mismatchedFrees(), 0u);
    }

    Terminal& make(uint16_t cols, uint16_t rows, std::optional<uint64_t> byteLimit = std::nullopt) {
        terminal = std::make_unique<Terminal>(general, pages);
        TerminalOptions options;
        options.columns = cols;
        options.rows = rows;
        options.scrollbackByteLimit = byteLimit;
        EXPECT_EQ(terminal->init(std::move(options)), Status::success());
        return *terminal;
    }

    // Writes ASCII text into active row y from column x (the print path is not used).
    static void put(Terminal& t, uint16_t x, uint16_t y, std::string_view text) {
        const Screen::RowRef ref = t.screen().activeRow(y);
        for (char c : text) {
            ref.cells()[x++] = Cell::text(static_cast<uint8_t>(c));
        }
        ref.row().set_known_blank(false);
    }
    // Fills every active row with its own letter: "AAAAA", "BBBBB", ...
    static void fillRows(Terminal& t) {
        for (uint16_t y = 0; y < t.rows(); ++y) {
            put(t, 0, y, std::string(t.cols(), static_cast<char>('A' + y)));
        }
    }
    // Active row y as text, '.' for a cell without text.
    static std::string text(Terminal& t, uint16_t y) {
        const Screen::RowRef ref = t.screen().activeRow(y);
        std::string out;
        for (uint16_t x = 0; x < t.cols(); ++x) {
            const uint32_t c = ref.cells()[x].codepoint();
            out += c == 0 ? '.' : static_cast<char>(c);
        }
        return out;
    }
    static std::vector<std::string> screenText(Terminal& t) {
        std::vector<std::string> out;
        for (uint16_t y = 0; y < t.rows(); ++y) {
            out.push_back(text(t, y));
        }
        return out;
    }
    static Style background(uint8_t index) {
        Style style;
        style.set_bg_color(StyleColor::palette(index));
        return style;
    }

    FailingAllocator general{heapAllocator()};
    FailingAllocator pages{pageAllocator()};
    std::unique_ptr<Terminal> terminal;
};

}  // namespace zaririrovi::testing
