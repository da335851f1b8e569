/*
 * Checks how the bytes of a theme file become colours, palette entries and diagnostics. Trouble
 * with the file as a whole, its size or its encoding, throws a Failure, while a bad line adds a
 * diagnostic with its line number and reading goes on. One helper parses text, and the other turns
 * the thrown failure into a value that can be compared.
 */
#include <gtest/gtest.h>

#include <string>

#include "TermEngine/theme/TesseltThemePreview.h"

using TermEngine::RGB;
using TermEngine::TesseltThemePreview;
using Reason = TesseltThemePreview::Diagnostic::Reason;

namespace {

// The span covers the string by its size and not up to a NUL, so tests can pass bytes that are no
// valid text.
TesseltThemePreview preview(const std::string& text) {
    return TesseltThemePreview(
        std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// Expects parsing to throw and returns the kind of failure.
TesseltThemePreview::Failure::Case failure(const std::string& text) {
    try {
        preview(text);
    } catch (const TesseltThemePreview::Failure& f) {
        return f.kind();
    }
    // ADD_FAILURE marks the test as failed but does not leave the function, so a value still has
    // to be returned; it carries no meaning here.
    ADD_FAILURE() << "no failure";
    return TesseltThemePreview::Failure::Case::tooLarge;
}

TEST(TesseltThemePreview, SizeLimitAndEncoding) {
    // The limit of 131,072 bytes is inclusive: one byte more fails. A run of # is a comment, so
    // the accepted file has nothing else to object to.
    EXPECT_EQ(failure(std::string(131073, '#')), TesseltThemePreview::Failure::Case::tooLarge);
    EXPECT_NO_THROW(preview(std::string(131072, '#')));
    // The explicit length of 22 takes in the NUL after the 21 bytes of text; without it the string
    // would end before that byte. A NUL is refused as bad encoding.
    EXPECT_EQ(failure(std::string("foreground = #ffffff\n\0", 22)),
              TesseltThemePreview::Failure::Case::invalidUTF8);
    // The byte 0xff never occurs in UTF-8.
    EXPECT_EQ(failure("foreground = \xff\n"), TesseltThemePreview::Failure::Case::invalidUTF8);
    const auto empty = preview("");
    EXPECT_FALSE(empty.foreground || empty.background || empty.cursor);
    EXPECT_TRUE(empty.palette.empty());
    EXPECT_TRUE(empty.diagnostics.empty());
}

TEST(TesseltThemePreview, ColoursInEveryAcceptedSpelling) {
    // The # and the quotes are each optional and hex digits may be of either case. The CR before
    // the line feed must not become part of the value.
    for (const char* value : {"#A0B1C2", "a0b1c2", "\"#A0B1C2\"", "\"a0b1c2\""}) {
        const auto p = preview(std::string("background = ") + value + "\r\n");
        EXPECT_EQ(p.background, (RGB{0xA0, 0xB1, 0xC2})) << value;
        EXPECT_TRUE(p.diagnostics.empty()) << value;
    }
    // Short hex, colour names and a comment after the value are all refused. A # starts a comment
    // at the head of a line, not behind a value.
    const auto bad =
        preview("background = #abc\nforeground = red\ncursor-color = #102030 # comment\n");
    EXPECT_EQ(bad.diagnostics,
              (std::vector<TesseltThemePreview::Diagnostic>{{1, Reason::unsupportedColor},
                                                            {2, Reason::unsupportedColor},
                                                            {3, Reason::unsupportedColor}}));
}

TEST(TesseltThemePreview, LinesDirectivesAndResets) {
    const auto p = preview(
        "\n\n# comment\n   # indented comment\nbogus\n"
        "background = #010203\nbackground =\ntheme = dark\nBackground = #010203\n= x\n"
        "palette = 0x0f=#112233\npalette = 3=445566\npalette = 256=000000\npalette = -1=000000\n"
        "palette = 1a=000000\npalette = 0X0f=000000\npalette = 7\n");
    EXPECT_FALSE(p.background.has_value());  // reset by the empty value after it was set
    // 0x0f is read as hex and gives 15. The indexes 256, -1, 1a without its prefix and 0X with a
    // capital X are all refused.
    EXPECT_EQ(p.palette, (std::map<std::uint8_t, RGB>{{15, RGB{0x11, 0x22, 0x33}},
                                                      {3, RGB{0x44, 0x55, 0x66}}}));
    EXPECT_EQ(p.diagnostics, (std::vector<TesseltThemePreview::Diagnostic>{
                                 {5, Reason::malformedAssignment},
                                 {7, Reason::sourceDefaultReset},
                                 {8, Reason::externalReference},
                                 {9, Reason::unsupportedDirective},
                                 {10, Reason::malformedAssignment},
                                 {13, Reason::invalidPaletteIndex},
                                 {14, Reason::invalidPaletteIndex},
                                 {15, Reason::invalidPaletteIndex},
                                 {16, Reason::invalidPaletteIndex},
                                 {17, Reason::malformedAssignment},
                             }));
    // An empty palette value drops every entry collected so far and is itself noted in the
    // diagnostics.
    const auto cleared = preview("palette = 1=010101\npalette =\n");
    EXPECT_TRUE(cleared.palette.empty());
    EXPECT_EQ(cleared.diagnostics,
              (std::vector<TesseltThemePreview::Diagnostic>{{2, Reason::sourceDefaultReset}}));
}

TEST(TesseltThemePreview, DiagnosticsStopAtSixtyFour) {
    std::string text;
    for (int i = 0; i < 70; ++i) text += "nonsense\n";
    const auto p = preview(text);
    ASSERT_EQ(p.diagnostics.size(), 64u);
    EXPECT_EQ(p.diagnostics.back().line, 64);
    EXPECT_EQ(p.omittedDiagnosticCount, 6);
}

TEST(TesseltThemePreview, PaletteIndexRadixes) {
    EXPECT_EQ(TesseltThemePreview::parsePaletteIndex("0b101"), 5);
    EXPECT_EQ(TesseltThemePreview::parsePaletteIndex("0o17"), 15);
    // Spaces around the number are ignored, and 255 is the highest index.
    EXPECT_EQ(TesseltThemePreview::parsePaletteIndex(" 255 "), 255);
    // A digit outside the radix, a prefix with no digits after it and a plus sign each give no
    // index at all.
    EXPECT_EQ(TesseltThemePreview::parsePaletteIndex("0b102"), std::nullopt);
    EXPECT_EQ(TesseltThemePreview::parsePaletteIndex("0x"), std::nullopt);
    EXPECT_EQ(TesseltThemePreview::parsePaletteIndex("+1"), std::nullopt);
}

}  // namespace
