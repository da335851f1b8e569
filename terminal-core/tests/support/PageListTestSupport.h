#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/CoreLog.h"
#include "page-list/PageList.h"
#include "page/Style.h"
#include "support/FailingAllocator.h"

namespace zaririrovi::testing {

// A page list over counting allocators that fail on demand; at the end of the test every block
// must be back, freed with its own size.
class PageListTest : public ::testing::Test {
protected:
    void TearDown() override {
        list.reset();
        EXPECT_EQ(general.liveBlocks(), 0u);
        EXPECT_EQ(pages.liveBlocks(), 0u);
        EXPECT_EQ(general.mismatchedFrees(), 0u);
        EXPECT_EQ(pages.mismatchedFrees(), 0u);
        setLogHook(nullptr, nullptr);
    }

    PageList& make(uint16_t cols, uint16_t rows) {
        list = std::make_unique<PageList>(general, pages);
        EXPECT_EQ(list->init(cols, rows), Status::success());
        return *list;
    }

    // Grows until a new page has been added n times.
    void addPages(PageList& l, int n) {
        for (int added = 0; added < n;) {
            Result<PageNode*> node = l.grow();
            ASSERT_TRUE(node.ok());
            added += *node != nullptr ? 1 : 0;
        }
    }

    // Captures log lines as "scope: text" while the test runs.
    void captureLog() { setLogHook(&PageListTest::hook, &logLines); }

    static Style colour(uint32_t n) {
        Style style;
        style.set_fg_color(StyleColor::rgb(static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8),
                                           static_cast<uint8_t>(n >> 16)));
        return style;
    }

    // Writes text c with the given style into a cell.
    static void putStyled(Page& page, uint16_t x, uint16_t y, uint32_t c, const Style& style) {
        Result<uint16_t> id = page.addStyle(style);
        ASSERT_TRUE(id.ok());
        Cell cell = Cell::text(c);
        cell.set_style_id(*id);
        page.cell(x, y) = cell;
        page.row(y).set_has_styles(true);
        page.row(y).set_known_blank(false);
    }

    static void putText(Page& page, uint16_t x, uint16_t y, uint32_t c) {
        page.cell(x, y) = Cell::text(c);
        page.row(y).set_known_blank(false);
    }

    FailingAllocator general{heapAllocator()};
    FailingAllocator pages{pageAllocator()};
    std::unique_ptr<PageList> list;
    std::vector<std::string> logLines;

private:
    static void hook(void* lines, uint8_t, const char* scope, size_t scopeLength, const char* text,
                     size_t textLength) {
        static_cast<std::vector<std::string>*>(lines)->push_back(
            std::string(scope, scopeLength) + ": " + std::string(text, textLength));
    }
};

}  // namespace zaririrovi::testing
