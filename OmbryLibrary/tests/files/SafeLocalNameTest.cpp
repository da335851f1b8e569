// Names from hosts that may or may not name local files, and how each is shown.
#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include <string>

#include "OmbryLibrary/files/SafeLocalName.h"
#include "ai-core/base/UnicodeText.h"

namespace OmbryLibrary {
namespace {

TEST(SafeLocalNameTest, RefusesNamesThatCouldMisleadOrEscape) {
    for (const std::string_view name :
         {std::string_view(""), std::string_view("."), std::string_view(".."),
          std::string_view("a/b"), std::string_view("a\\b"), std::string_view("a\0b", 3),
          std::string_view("bell\x07"), std::string_view("del\x7f"), std::string_view("esc\x1b[2J"),
          std::string_view("c1\xc2\x9b"), std::string_view("bad\xff"),
          std::string_view("lossy\xef\xbf\xbd")})
        EXPECT_FALSE(isSafeLocalName(name)) << name;
    for (const std::string_view name : {"report.pdf", ".bashrc", "Grüße.txt", "a b", "…"})
        EXPECT_TRUE(isSafeLocalName(name)) << name;
}

// Each name that displays as another is refused and shown with its disguise escaped; names
// that look as they are pass unchanged.
TEST(SafeLocalNameTest, InvisibleAndDirectionCharactersAreRefusedAndShownEscaped) {
    const struct {
        const char* name;
        bool safe;
        const char* shown;
    } cases[] = {
        {"invoice\u202Efdp.exe", false, "invoice\u27E6U+202E\u27E7fdp.exe"},
        {"a\u2066b\u2069", false, "a\u27E6U+2066\u27E7b\u27E6U+2069\u27E7"},
        {"a\u2067b", false, "a\u27E6U+2067\u27E7b"},
        {"a\u2068b", false, "a\u27E6U+2068\u27E7b"},
        {"left\u200Eright\u200F", false, "left\u27E6U+200E\u27E7right\u27E6U+200F\u27E7"},
        {"arabic\u061Cmark", false, "arabic\u27E6U+61C\u27E7mark"},
        {"zero\u200Bwidth", false, "zero\u27E6U+200B\u27E7width"},
        {"\uFEFFbom.txt", false, "\u27E6U+FEFF\u27E7bom.txt"},
        {"no\u00A0break", false, "no\u27E6U+A0\u27E7break"},
        {"line\u2028sep", false, "line\u27E6U+2028\u27E7sep"},
        {"para\u2029sep", false, "para\u27E6U+2029\u27E7sep"},
        {"report.pdf ", false, "report.pdf\u27E6U+20\u27E7"},
        {"ideographic\u3000space", false, "ideographic\u27E6U+3000\u27E7space"},
        {"soft\u00ADhyphen", false, "soft\u27E6U+AD\u27E7hyphen"},
        {"word\u2060joiner", false, "word\u27E6U+2060\u27E7joiner"},
        {"pay\u200Dpal", false, "pay\u27E6U+200D\u27E7pal"},
        {"tab\tname", false, "tab\u27E6U+9\u27E7name"},
        {"family \U0001F468\u200D\U0001F469.png", true, "family \U0001F468\u200D\U0001F469.png"},
        {"\u0645\u06CC\u200C\u062E\u0648\u0627\u0645", true,
         "\u0645\u06CC\u200C\u062E\u0648\u0627\u0645"},
        {"\u05E9\u05DC\u05D5\u05DD.txt", true, "\u05E9\u05DC\u05D5\u05DD.txt"},
        {"two words.txt", true, "two words.txt"},
        {" leading.txt", true, " leading.txt"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.shown);
        EXPECT_EQ(isSafeLocalName(testCase.name), testCase.safe);
        EXPECT_EQ(displayedName(testCase.name), testCase.shown);
    }
}

std::string utf8(char32_t scalar) {
    std::string text;
    VarekAICore::appendScalar(text, scalar);
    return text;
}

// Every scalar of a Unicode property, in a name between two letters: the default-ignorable
// code points draw as nothing (the joiners between non-ASCII letters and a variation selector
// after an emoji or ideograph aside), and each is refused, as is each private-use and unassigned
// code point; every combining mark that is not default-ignorable draws on its letter and is kept.
TEST(SafeLocalNameTest, DefaultIgnorableCodePointsAreRefusedAndCombiningMarksKept) {
    int ignorable = 0, marks = 0, noGlyph = 0;
    for (char32_t scalar = 0x20; scalar <= 0x10FFFF; ++scalar) {
        if (scalar >= 0xD800 && scalar <= 0xDFFF) continue;
        const auto character = static_cast<UChar32>(scalar);
        const std::string name = "invoice.pdf" + utf8(scalar) + ".exe";
        if (u_hasBinaryProperty(character, UCHAR_DEFAULT_IGNORABLE_CODE_POINT)) {
            ++ignorable;
            EXPECT_FALSE(isSafeLocalName(name)) << std::hex << std::uint32_t(scalar);
        } else if (u_charType(character) == U_PRIVATE_USE_CHAR ||
                   u_charType(character) == U_UNASSIGNED) {
            // Drawn as whatever a font makes of it, or as nothing where no font has it.
            ++noGlyph;
            EXPECT_FALSE(isSafeLocalName(name)) << std::hex << std::uint32_t(scalar);
        } else if (u_charType(character) == U_NON_SPACING_MARK ||
                   u_charType(character) == U_ENCLOSING_MARK) {
            ++marks;
            EXPECT_TRUE(isSafeLocalName("e" + utf8(scalar) + ".txt")) << std::hex << std::uint32_t(scalar);
        }
    }
    // The properties are read from the Unicode data, not from an empty table.
    EXPECT_GT(ignorable, 4000);
    EXPECT_GT(marks, 1000);
    EXPECT_GT(noGlyph, 137'000 + 700'000);
}

// Blank-looking, ignorable, private-use and unassigned scalars by name, and where a selector or
// joiner is kept.
TEST(SafeLocalNameTest, BlankAndIgnorableScalarsAreRefusedAndShownEscaped) {
    const struct {
        const char* name;
        bool safe;
        const char* shown;
    } cases[] = {
        {"invoice.pdfㅤㅤ.exe", false, "invoice.pdf⟦U+3164⟧⟦U+3164⟧.exe"},
        {"a⠀b", false, "a⟦U+2800⟧b"},
        {"a͏b", false, "a⟦U+34F⟧b"},
        {"️", false, "⟦U+FE0F⟧"},
        {"a️b", false, "a⟦U+FE0F⟧b"},
        {"aᅟᅠb", false, "a⟦U+115F⟧⟦U+1160⟧b"},
        {"halfﾠwidth", false, "half⟦U+FFA0⟧width"},
        {"tag󠁁", false, "tag⟦U+E0041⟧"},
        {"mongolian᠋x", false, "mongolian⟦U+180B⟧x"},
        {"invoice\uE000\uE000.pdf", false, "invoice⟦U+E000⟧⟦U+E000⟧.pdf"},
        {"plane15\U000F0000.txt", false, "plane15⟦U+F0000⟧.txt"},
        {"plane16\U0010FFFD.txt", false, "plane16⟦U+10FFFD⟧.txt"},
        {"greek\u0378gap", false, "greek⟦U+378⟧gap"},
        {"georgian\u1CBCgap", false, "georgian⟦U+1CBC⟧gap"},
        {"nonchar\uFDD0.txt", false, "nonchar⟦U+FDD0⟧.txt"},
        {"last\uFFFF", false, "last⟦U+FFFF⟧"},
        {"heart❤️.png", true, "heart❤️.png"},
        {"葛󠄀.txt", true, "葛󠄀.txt"},
        {"café.txt", true, "café.txt"},
        {"क्ष.txt", true, "क्ष.txt"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.shown);
        EXPECT_EQ(isSafeLocalName(testCase.name), testCase.safe);
        EXPECT_EQ(displayedName(testCase.name), testCase.shown);
    }
}

}  // namespace
}  // namespace OmbryLibrary
