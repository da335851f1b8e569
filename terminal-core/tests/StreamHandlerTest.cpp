/*
 * Feeds escape sequences to a terminal and checks the charset state of its active screen: the four
 * slots, the GL and GR selections and a pending single shift. Each table row gives the input and
 * the complete state expected after it, so a side effect on another field fails too.
 */
#include <gtest/gtest.h>

#include <string>

#include "LogCapture.h"
#include "StreamTerminalSupport.h"

namespace zaririrovi::testing {
namespace {

TEST(StreamHandlerTest, DesignationsAndShiftsChangeTheActiveScreensCharsets) {
    struct Case {
        std::string input;
        std::array<Charset, 4> slots;
        uint8_t gl;
        uint8_t gr;
        std::optional<uint8_t> singleShift;
    };
    const Charset u = Charset::unmapped;
    // For example ESC ) 0 puts decSpecial in slot 1 and the 0x0E after it moves gl from 0 to 1,
    // while gr stays 2. The refused "\x1b" "0" is written as two literals because a hex escape
    // would otherwise take in the 0.
    const Case cases[] = {
        {"\x1b(0", {Charset::decSpecial, u, u, u}, 0, 2, {}},
        {"\x1b)0\x0e", {u, Charset::decSpecial, u, u}, 1, 2, {}},
        {"\x1b)0\x0e\x0f", {u, Charset::decSpecial, u, u}, 0, 2, {}},
        {"\x1b*A\x1b+B", {u, u, Charset::british, Charset::ascii}, 0, 2, {}},
        {"\x1bn", {u, u, u, u}, 2, 2, {}},
        {"\x1bo", {u, u, u, u}, 3, 2, {}},
        {"\x1b~", {u, u, u, u}, 0, 1, {}},
        {"\x1b|", {u, u, u, u}, 0, 3, {}},
        {"\x1b}", {u, u, u, u}, 0, 2, {}},
        {"\x1bN", {u, u, u, u}, 0, 2, 2},
        {"\x1bO", {u, u, u, u}, 0, 2, 3},
        // Refused forms change nothing.
        {"\x1b" "0", {u, u, u, u}, 0, 2, {}},
        {"\x1b((0", {u, u, u, u}, 0, 2, {}},
        {"\x1b-A", {u, u, u, u}, 0, 2, {}},
        {"\x1b#n", {u, u, u, u}, 0, 2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.input));
        // A new terminal for each row, so the expected state counts from the defaults: unmapped
        // slots, gl 0, gr 2 and no single shift.
        StreamTerminal t;
        t.feed(c.input);
        const CharsetState& charsets = t.screen().charsets;
        EXPECT_EQ(charsets.slots, c.slots);
        EXPECT_EQ(charsets.gl, c.gl);
        EXPECT_EQ(charsets.gr, c.gr);
        EXPECT_EQ(charsets.singleShift, c.singleShift);
    }
}

}  // namespace
}  // namespace zaririrovi::testing
