// Names from hosts that may or may not name local files, and how each is shown.
#include <gtest/gtest.h>

#include "OmbryLibrary/files/SafeLocalName.h"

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

}  // namespace
}  // namespace OmbryLibrary
