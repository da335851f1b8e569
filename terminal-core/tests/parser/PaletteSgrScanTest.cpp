// The 256-colour SGR read whole: where it answers, the colours it gives make the style the
// general SGR path makes from the same sequence; it declines every other form.
#include <gtest/gtest.h>

#include <string>

#include "parser/PaletteSgrScan.h"
#include "support/CsiTestSupport.h"
#include "support/StreamTestSupport.h"
#include "terminal/SgrStyle.h"

namespace zaririrovi::testing {
namespace {

Style withColours(Style style, PaletteColours colours) {
    if (colours.foreground >= 0) {
        style.set_fg_color(StyleColor::palette(static_cast<uint8_t>(colours.foreground)));
    }
    if (colours.background >= 0) {
        style.set_bg_color(StyleColor::palette(static_cast<uint8_t>(colours.background)));
    }
    return style;
}

TEST(PaletteSgrScan, AnswersAsTheGeneralPathOrDeclines) {
    struct Case {
        std::string body;  // after ESC [, 'm' included
        bool scanned;
    };
    const Case cases[] = {
        {"38;5;0m", true},
        {"38;5;7m", true},
        {"48;5;42m", true},
        {"38;5;255m", true},
        {"38;5;300m", true},  // past 255: the general path takes it modulo 256 as well
        {"38;5;12;48;5;200m", true},
        {"48;5;200;38;5;12m", true},
        {"38;5;1;38;5;2m", true},  // the later one wins
        {"48;5;007;48;5;9m", true},
        // Everything else goes the general way.
        {"38;5;1000m", false},
        {"38;5;m", false},
        {"38;5m", false},
        {"38;2;1;2;3m", false},
        {"58;5;3m", false},
        {"28;5;3m", false},
        {"1;38;5;3m", false},
        {"38;5;3;1m", false},
        {"38;5;3;48;5;4;1m", false},
        {"38;5;3;48;5m", false},
        {"38:5:3m", false},
        {"38;5;3H", false},
        {"38;5;3 m", false},
        {"38;5;3;m", false},
        {"48;5;3\x1b[m", false},
    };
    Style start;
    start.set(Style::bold, true);
    start.set_fg_color(StyleColor::rgb(1, 2, 3));
    start.set_bg_color(StyleColor::palette(9));
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.body));
        const std::string input = "\x1b[" + c.body + std::string(paletteSgrReadable, 'x');
        const PaletteSgrScan scan = scanPaletteSgr(bytesOf(input), input.size());
        EXPECT_EQ(scan.length != 0, c.scanned);
        if (scan.length == 0) continue;
        EXPECT_EQ(scan.length, 2 + c.body.size());
        const CsiParameters parameters = csiOf(c.body).parameters;
        for (const Style& from : {Style{}, start}) {
            EXPECT_EQ(withColours(from, scan.colours), applySgrAttributes(from, parameters));
        }
    }
}

// With fewer bytes than the longest form after ESC, nothing is read: declined however short
// the sequence is.
TEST(PaletteSgrScan, DeclinesWithoutTheBytesItsReadsReach) {
    const std::string input = "\x1b[38;5;1m" + std::string(paletteSgrReadable, 'x');
    EXPECT_EQ(scanPaletteSgr(bytesOf(input), paletteSgrReadable - 1).length, 0u);
    EXPECT_EQ(scanPaletteSgr(bytesOf(input), paletteSgrReadable).length, 9u);
}

}  // namespace
}  // namespace zaririrovi::testing
