#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/FailingAllocator.h"
#include "support/ScreenIntegrity.h"
#include "terminal/Terminal.h"

namespace zaririrovi::testing {

// A terminal over counting allocators for print tests; every block must be back at the end and
// the cursor's page must pass its integrity check.
class PrintTest : public ::testing::Test {
  protected:
    void TearDown() override {
        for (auto* t : {&terminal, &second}) {
            if (*t) {
                expectPagesIntact(**t);
            }
            t->reset();
        }
        EXPECT_EQ(general.liveBlocks(), 0u);
        EXPECT_EQ(pages.liveBlocks(), 0u);
        EXPECT_EQ(general.mismatchedFrees(), 0u);
    }

    // The test's terminal; with other set, a second one to compare it with.
    Terminal& make(uint16_t cols, uint16_t rows, bool other = false) {
        std::unique_ptr<Terminal>& slot = other ? second : terminal;
        slot.reset();
        slot = std::make_unique<Terminal>(general, pages);
        TerminalOptions options;
        options.columns = cols;
        options.rows = rows;
        EXPECT_EQ(slot->init(std::move(options)), Status::success());
        return *slot;
    }

    // Every page of the active screen keeps its invariants (the cursor's references counted).
    static void expectPagesIntact(Terminal& t) { expectScreenPagesIntact(t.screen()); }

    static Status printAll(Terminal& t, std::u32string_view text) {
        for (char32_t c : text) {
            if (Status printed = t.print(static_cast<uint32_t>(c)); !printed) {
                return printed;
            }
        }
        return Status::success();
    }
    static Cell& cellAt(Terminal& t, uint16_t x, uint16_t y) {
        return t.screen().activeRow(y).cells()[x];
    }
    static Row& rowAt(Terminal& t, uint16_t y) { return t.screen().activeRow(y).row(); }
    static std::vector<uint32_t> graphemeAt(Terminal& t, uint16_t x, uint16_t y) {
        const Screen::RowRef ref = t.screen().activeRow(y);
        const auto extra = ref.page().grapheme(ref.cells()[x]);
        return {extra.begin(), extra.end()};
    }
    // Active row y as text: '.' for an empty cell, '#' for any codepoint above 0x7F.
    static std::string text(Terminal& t, uint16_t y) {
        std::string out;
        for (uint16_t x = 0; x < t.cols(); ++x) {
            const uint32_t c = cellAt(t, x, y).codepoint();
            out += c == 0 ? '.' : c > 0x7F ? '#' : static_cast<char>(c);
        }
        return out;
    }

    FailingAllocator general{heapAllocator()};
    FailingAllocator pages{pageAllocator()};
    std::unique_ptr<Terminal> terminal;
    std::unique_ptr<Terminal> second;
};

}  // namespace zaririrovi::testing
