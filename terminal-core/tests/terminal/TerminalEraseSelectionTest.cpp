#include <gtest/gtest.h>

#include <string>

#include "screen/ScreenSelectionClear.h"
#include "support/StreamTerminalSupport.h"

namespace zaririrovi::testing {
namespace {

// Selects from (x0, y0) to (x1, y1) of the active area with tracked ends, as the host does.
void select(StreamTerminal& t, uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1) {
    PageList& pages = t.screen().pages();
    Selection selection;
    for (auto [end, x, y] : {std::tuple{&selection.start, x0, y0}, {&selection.end, x1, y1}}) {
        const std::optional<Pin> at = pages.pin(Point{PointTag::active, x, y});
        ASSERT_TRUE(at.has_value());
        Result<Pin*> tracked = pages.trackPin(*at);
        ASSERT_TRUE(tracked);
        end->value = **tracked;
        end->tracked = *tracked;
    }
    t.screen().selection = selection;
}

// A clear that erases the selected text takes the highlight with it; one that leaves the
// selected text alone keeps it.
TEST(TerminalEraseSelectionTest, ClearDropsTheSelectionOfErasedText) {
    struct Case {
        const char* name;
        const char* before;  // what the shell printed
        const char* erase;
        bool kept;
    };
    const Case cases[] = {
        {"erase display", "hello\r\nworld\r\n", "\x1b[2J", false},
        {"clear", "hello\r\nworld\r\n", "\x1b[H\x1b[2J\x1b[3J", false},
        {"clear after prompt marks",
         "\x1b]133;A\x07$ \x1b]133;B\x07hello\r\nworld\r\n\x1b]133;A\x07", "\x1b[H\x1b[2J\x1b[3J",
         false},
        {"scrollback erase leaves the screen's selection", "hello\r\nworld\r\n", "\x1b[3J", true},
        {"erase below the selection", "hello\r\nworld\r\n", "\x1b[3;1H\x1b[J", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StreamTerminal t(20, 5);
        t.feed(c.before);
        select(t, 0, 0, 4, 1);
        t.screen().renderDirty = 0;
        t.feed(c.erase);
        EXPECT_EQ(t.screen().selection.has_value(), c.kept);
        EXPECT_EQ((t.screen().renderDirty & selectionChangedBit) != 0, !c.kept);
        // Only the cursor's and the viewport's pins are left when the selection went.
        if (!c.kept) {
            EXPECT_EQ(t.screen().pages().trackedPins().size(), 2u);
        }
    }
}

}  // namespace
}  // namespace zaririrovi::testing
