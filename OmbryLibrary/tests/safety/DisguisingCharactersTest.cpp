// The one rule for characters that do not show as themselves, on the names a person types: which
// are refused, how they are written, and the sentence that says so.
#include <gtest/gtest.h>

#include <string>

#include "OmbryLibrary/safety/DisguisingCharacters.h"

namespace OmbryLibrary {
namespace {

TEST(DisguisingCharactersTest, TypedNamesAreRefusedOrKeptAndShownEscaped) {
    const struct {
        const char* name;
        bool shows;
        const char* escaped;
    } cases[] = {
        // Fillers and blank marks: a pane title of these shows as blanks.
        {"\u3164\u3164", false, "⟦U+3164⟧⟦U+3164⟧"},
        {"\u2800", false, "⟦U+2800⟧"},
        {"a\u034Fb", false, "a⟦U+34F⟧b"},
        {"\uFE0F", false, "⟦U+FE0F⟧"},
        {"\u115F\u1160", false, "⟦U+115F⟧⟦U+1160⟧"},
        {"build\uFFA0log", false, "build⟦U+FFA0⟧log"},
        // Direction controls turn what follows around.
        {"prod\u202Edev", false, "prod⟦U+202E⟧dev"},
        {"\u2067staging\u2069", false, "⟦U+2067⟧staging⟦U+2069⟧"},
        {"left\u200Fmark", false, "left⟦U+200F⟧mark"},
        // Invisible, separating and odd spaces.
        {"two\u2028lines", false, "two⟦U+2028⟧lines"},
        {"zero\u200Bwidth", false, "zero⟦U+200B⟧width"},
        {"no\u00A0break", false, "no⟦U+A0⟧break"},
        {"tab\tname", false, "tab⟦U+9⟧name"},
        {"pay\u200Dpal", false, "pay⟦U+200D⟧pal"},
        // No agreed glyph.
        {"icon\uE0B0", false, "icon⟦U+E0B0⟧"},
        {"gap\u0378", false, "gap⟦U+378⟧"},
        // What shows as itself stays, also a space at the end while a name is being typed.
        {"Build & Deploy", true, "Build & Deploy"},
        {"web ", true, "web "},
        {"\u2764\uFE0F prod", true, "\u2764\uFE0F prod"},
        {"\U0001F468\u200D\U0001F469 home", true, "\U0001F468\u200D\U0001F469 home"},
        {"\u0645\u06CC\u200C\u062E\u0648\u0627\u0645", true,
         "\u0645\u06CC\u200C\u062E\u0648\u0627\u0645"},
        {"\u05E9\u05DC\u05D5\u05DD", true, "\u05E9\u05DC\u05D5\u05DD"},
        {"cafe\u0301", true, "cafe\u0301"},
        {"\u845B\U000E0100", true, "\u845B\U000E0100"},
        {"", true, ""},
        // Bytes that are not UTF-8 are shown as the replacement character, which shows.
        {"bad\xff", true, "bad\uFFFD"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.escaped);
        EXPECT_EQ(showsAsItself(testCase.name), testCase.shows);
        EXPECT_EQ(escapedDisguises(testCase.name), testCase.escaped);
        EXPECT_EQ(disguisedNameProblem(testCase.name).has_value(), !testCase.shows);
    }
}

TEST(DisguisingCharactersTest, TheSentenceNamesTheFieldAndShowsTheNameEscaped) {
    EXPECT_EQ(disguisedNameProblem("prod\u202Edev", "Label"),
              "Label \u201Cprod⟦U+202E⟧dev\u201D holds characters that do not show as "
              "themselves (marked ⟦U+…⟧ here). Remove them.");
    EXPECT_EQ(disguisedNameProblem("\u3164"),
              "\u201C⟦U+3164⟧\u201D holds characters that do not show as themselves (marked "
              "⟦U+…⟧ here). Remove them.");
    EXPECT_EQ(disguisedNameProblem("fine", "Name"), std::nullopt);
}

}  // namespace
}  // namespace OmbryLibrary
