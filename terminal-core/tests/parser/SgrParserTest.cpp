/*
 * Feeds parameter lists to SgrParser and compares the attributes it yields, in order, with the
 * expected ones. Most cases are written as text: expectParses has csiOf turn a body into
 * parameters, parse drains the parser, and the results are matched one by one. Parameters the
 * parser cannot use become an unknown attribute that records which ones it covers, and parsing
 * then goes on behind them. The last two tests work at the limit of 24 parameters, one of them
 * also with a raw list and colon mask.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parser/SgrParser.h"
#include "support/CsiTestSupport.h"

namespace zaririrovi {
namespace {

using testing::csiOf;
using Kind = SgrAttribute::Kind;

// Leaves every field but kind at its default; the helpers below start from this and fill in what
// their kind carries.
SgrAttribute attr(Kind kind) {
    SgrAttribute a;
    a.kind = kind;
    return a;
}

SgrAttribute underline(SgrUnderline style) {
    SgrAttribute a = attr(Kind::underline);
    a.underline = style;
    return a;
}

SgrAttribute colour(Kind kind, SgrColor color) {
    SgrAttribute a = attr(kind);
    a.color = color;
    return a;
}

// The first argument is an index into the parameter list, not an SGR code, and the second is the
// number of parameters covered. In 38:2:1:2, unknown(1, 3) stands for 2:1:2.
SgrAttribute unknown(std::uint8_t first, std::uint8_t count) {
    SgrAttribute a = attr(Kind::unknown);
    a.firstParameter = first;
    a.parameterCount = count;
    return a;
}

SgrAttribute fgPalette(std::uint8_t i) {
    return colour(Kind::paletteFg, SgrColor::palette(i));
}
SgrAttribute fgRgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return colour(Kind::directColorFg, SgrColor::rgb(r, g, b));
}

// Calls next until it returns nothing. The limit in the loop stops a parser that never finishes,
// and the list is then too long for the size check in expectParses, so the case fails instead of
// hanging.
std::vector<SgrAttribute> parse(const CsiParameters& parameters) {
    SgrParser parser(parameters);
    std::vector<SgrAttribute> out;
    while (auto attribute = parser.next()) {
        out.push_back(*attribute);
        if (out.size() > CsiParameters::kMaxCount + 1) break;  // a parser that never ends
    }
    return out;
}

struct Case {
    std::string_view parameters;  // the body of CSI ... m, without the final
    std::vector<SgrAttribute> expected;
};

void expectParses(const std::vector<Case>& cases) {
    for (const auto& [body, expected] : cases) {
        SCOPED_TRACE("CSI " + std::string(body) + " m");
        const auto got = parse(csiOf(std::string(body) + "m").parameters);
        // The sizes must match before the loop indexes both lists. On a mismatch ASSERT_EQ returns
        // from this helper, so the cases after it in the same table are not run.
        ASSERT_EQ(got.size(), expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_TRUE(got[i] == expected[i]) << "attribute " << i << ": kind " << int(got[i].kind)
                                               << " expected " << int(expected[i].kind);
        }
    }
}

// An empty body means reset, and ";" gives a single unset because an empty last parameter is not
// counted. Code 22 undoes bold and faint with one resetBold, and 5 and 6 both read as blink.
// Unknown codes cover one parameter each and do not stop the bold that follows.
TEST(SgrParser, FlagsAndTheirResets) {
    expectParses({
        {"", {attr(Kind::unset)}},
        {"0", {attr(Kind::unset)}},
        {";", {attr(Kind::unset)}},
        {"1;22", {attr(Kind::bold), attr(Kind::resetBold)}},
        {"2;1;22", {attr(Kind::faint), attr(Kind::bold), attr(Kind::resetBold)}},
        {"3;23", {attr(Kind::italic), attr(Kind::resetItalic)}},
        {"5;6;25", {attr(Kind::blink), attr(Kind::blink), attr(Kind::resetBlink)}},
        {"7;27", {attr(Kind::inverse), attr(Kind::resetInverse)}},
        {"8;28", {attr(Kind::invisible), attr(Kind::resetInvisible)}},
        {"9;29", {attr(Kind::strikethrough), attr(Kind::resetStrikethrough)}},
        {"53;55", {attr(Kind::overline), attr(Kind::resetOverline)}},
        {"39;49;59", {attr(Kind::resetFg), attr(Kind::resetBg), attr(Kind::resetUnderlineColor)}},
        {"10;26;65535;1", {unknown(0, 1), unknown(1, 1), unknown(2, 1), attr(Kind::bold)}},
    });
}

// Only a colon ties a style to the 4; after a semicolon the 3 is italic. A style above 5 falls
// back to single, but a third member makes the whole chain unknown: 4:3:1 covers three parameters
// and sets no underline.
TEST(SgrParser, UnderlineStyles) {
    expectParses({
        {"4", {underline(SgrUnderline::single)}},
        {"21", {underline(SgrUnderline::doubled)}},
        {"24", {underline(SgrUnderline::none)}},
        {"4:0", {underline(SgrUnderline::none)}},
        {"4:1", {underline(SgrUnderline::single)}},
        {"4:2", {underline(SgrUnderline::doubled)}},
        {"4:3", {underline(SgrUnderline::curly)}},
        {"4:4", {underline(SgrUnderline::dotted)}},
        {"4:5", {underline(SgrUnderline::dashed)}},
        {"4:9", {underline(SgrUnderline::single)}},
        {"4:65535", {underline(SgrUnderline::single)}},
        {"4:3;1", {underline(SgrUnderline::curly), attr(Kind::bold)}},
        {"4:3:1", {unknown(0, 3)}},
        {"4:3:1;7", {unknown(0, 3), attr(Kind::inverse)}},
        {"4:", {unknown(0, 1)}},  // a colon with nothing after it
        {"4;3", {underline(SgrUnderline::single), attr(Kind::italic)}},
    });
}

TEST(SgrParser, SixteenColours) {
    // The index is the palette slot: 30 to 37 map to 0 to 7 and 90 to 97 to 8 to 15, so 97 gives
    // 97 - 90 + 8 = 15.
    const auto pal = [](Kind kind, std::uint8_t i) { return colour(kind, SgrColor::palette(i)); };
    expectParses({
        {"30;37", {pal(Kind::paletteFg8, 0), pal(Kind::paletteFg8, 7)}},
        {"40;47", {pal(Kind::paletteBg8, 0), pal(Kind::paletteBg8, 7)}},
        {"90;97", {pal(Kind::brightPaletteFg8, 8), pal(Kind::brightPaletteFg8, 15)}},
        {"100;107", {pal(Kind::brightPaletteBg8, 8), pal(Kind::brightPaletteBg8, 15)}},
        {"38;48;98;108", {unknown(0, 1), unknown(1, 1), unknown(2, 1), unknown(3, 1)}},
    });
}

// A palette colour takes three parameters with either separator, so in 38;5;255;1 the 1 is left
// over and reads as bold.
TEST(SgrParser, PaletteColoursInBothSeparatorForms) {
    expectParses({
        {"38;5;300", {fgPalette(44)}},  // the index wraps to its low 8 bits
        {"38:5:12", {fgPalette(12)}},
        {"38;5;255;1", {fgPalette(255), attr(Kind::bold)}},
        {"48;5;1", {colour(Kind::paletteBg, SgrColor::palette(1))}},
        {"58;5;1", {colour(Kind::underlineColorPalette, SgrColor::palette(1))}},
        {"58:5:1;59",
         {colour(Kind::underlineColorPalette, SgrColor::palette(1)),
          attr(Kind::resetUnderlineColor)}},
        // Too short: only 38 is consumed and the rest reads as attributes.
        {"38;5", {unknown(0, 1), attr(Kind::blink)}},
        {"38", {unknown(0, 1)}},
    });
}

// A colon chain may have five members, or six with an extra one before red that is skipped:
// 38:2:99:10:20:30 ignores the 99. Components keep their low 8 bits, so 256, 257 and 511 become 0,
// 1 and 255. With fewer than five parameters left, only the 38 is consumed and parsing resumes at
// the 2: it is faint in 38;2;10;20, but starts an unknown chain of three in 38:2:1:2.
TEST(SgrParser, DirectColoursInBothSeparatorForms) {
    expectParses({
        {"38;2;10;20;30", {fgRgb(10, 20, 30)}},
        {"38:2:10:20:30", {fgRgb(10, 20, 30)}},
        {"38:2::10:20:30", {fgRgb(10, 20, 30)}},
        {"38:2:0:10:20:30", {fgRgb(10, 20, 30)}},
        {"38:2:99:10:20:30;3", {fgRgb(10, 20, 30), attr(Kind::italic)}},
        {"38;2;256;257;511", {fgRgb(0, 1, 255)}},
        {"48;2;1;2;3", {colour(Kind::directColorBg, SgrColor::rgb(1, 2, 3))}},
        {"48:2:1:2:3", {colour(Kind::directColorBg, SgrColor::rgb(1, 2, 3))}},
        {"58:2::1:2:3", {colour(Kind::underlineColorRgb, SgrColor::rgb(1, 2, 3))}},
        {"38;2;1:2:3", {fgRgb(1, 2, 3)}},  // without a colon after 38, five are taken
        {"38;2;10;20", {unknown(0, 1), attr(Kind::faint), unknown(2, 1), unknown(3, 1)}},
        {"38;7;1", {unknown(0, 1), attr(Kind::inverse), attr(Kind::bold)}},
        // A colon chain of the wrong length is consumed whole.
        {"38:2:1:2:3:4:5", {unknown(0, 7)}},
        {"38:2:1:2:3:4:5;1", {unknown(0, 7), attr(Kind::bold)}},
        {"38:2;1;2;3", {unknown(0, 2), attr(Kind::bold), attr(Kind::faint), attr(Kind::italic)}},
        {"38:2:1:2", {unknown(0, 1), unknown(1, 3)}},
    });
}

// The whole chain is consumed, so its later members are not read as codes: the 1s in 7:1:1:1 do
// not turn on bold, and the 8 after the semicolon still works.
TEST(SgrParser, ColonsOnPlainAttributesMakeOneUnknown) {
    expectParses({
        {"1:2", {unknown(0, 2)}},
        {"1:2;3", {unknown(0, 2), attr(Kind::italic)}},
        {"7:1:1:1;8", {unknown(0, 4), attr(Kind::invisible)}},
        {"0:", {unknown(0, 1)}},
    });
}

TEST(SgrParser, TwentyFourParametersAreTheMostRead) {
    std::string body;
    for (int i = 0; i < 24; ++i) body += i == 0 ? "1" : ";1";
    const auto attributes = parse(csiOf(body + "m").parameters);
    ASSERT_EQ(attributes.size(), 24u);
    for (const auto& a : attributes) EXPECT_EQ(a.kind, Kind::bold);

    // A longer list handed in directly is cut at 24; colon bits past it count as ';'.
    std::vector<std::uint16_t> thirty(30, 3);
    // Bit i of the mask says that a colon follows parameter i. Clearing bit 23 ends the chain
    // after the 24th parameter, so bits 0 to 22 join exactly 24 of the 30 values.
    SgrParser parser(thirty, 0xFFFFFFFFu & ~(1u << 23));
    int count = 0;
    while (auto a = parser.next()) {
        ++count;
        EXPECT_EQ(a->kind, Kind::unknown);
        // The covered range has to end inside the 24 parameters kept, although the list passed in
        // is longer.
        EXPECT_LE(a->firstParameter + a->parameterCount, 24);
    }
    EXPECT_EQ(count, 1);  // 3:3:...:3, one chain of 24
}

TEST(SgrParser, ColourFormCutByTheListEnd) {
    // A 2:r:g:b chain that the 24-parameter limit cuts short.
    std::string body;
    for (int i = 0; i < 21; ++i) body += "1;";
    // The 21 bold parameters take indices 0 to 20, which leaves 38, 2 and 1 at 21 to 23. That is
    // two short of the five a direct colour needs.
    const auto attributes = parse(csiOf(body + "38:2:1m").parameters);
    ASSERT_EQ(attributes.size(), 23u);
    EXPECT_EQ(attributes[21], unknown(21, 1));
    // Once the 38 is given up, 2:1 is still a colon chain, so it becomes one unknown of two
    // parameters and not faint and bold. That makes 21 + 2 = 23 attributes.
    EXPECT_EQ(attributes[22], unknown(22, 2));
}

}  // namespace
}  // namespace zaririrovi
