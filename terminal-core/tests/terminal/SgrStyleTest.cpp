/*
 * Checks applySgrAttributes, which applies a whole parameter list to a style in one call, against
 * known results and against a slower reference. The reference pulls attributes from SgrParser one
 * at a time and hands each to applySgrAttribute. A hand-written table pins down exact styles
 * first. The two later tests only demand agreement between both paths, so a mistake shared by
 * parser and direct application would show up in the table alone.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "parser/SgrParser.h"
#include "support/CsiTestSupport.h"
#include "support/TestRandom.h"
#include "terminal/SgrStyle.h"

namespace zaririrovi {
namespace {

using testing::csiOf;
using testsupport::TestRandom;

// The reference: every attribute the parser yields, applied in order.
Style applyAttributeByAttribute(Style style, const CsiParameters& parameters) {
    SgrParser parser(parameters);
    while (const auto attribute = parser.next()) applySgrAttribute(style, *attribute);
    return style;
}

// Some draws return the default style, so lists are also applied where there is nothing to clear.
// The others get a palette foreground, random flags and an underline kind cast from a number below
// 6.
Style randomStyle(TestRandom& random) {
    Style style;
    if (random.chance(30)) return style;
    style.set_fg_color(StyleColor::palette(random.byte()));
    if (random.chance(50)) style.set_bg_color(StyleColor::rgb(random.byte(), 1, 2));
    if (random.chance(30)) style.set_underline_color(StyleColor::palette(3));
    style.set_flags(random.byte());
    style.set_underline(static_cast<Underline>(random.below(6)));
    return style;
}

TEST(SgrStyle, AppliesCommonForms) {
    struct Case {
        std::string_view body;
        Style expected;
    };
    Style boldRed;
    boldRed.set(Style::bold, true);
    boldRed.set_fg_color(StyleColor::palette(1));
    Style rgbOnBlue;
    rgbOnBlue.set_fg_color(StyleColor::rgb(10, 20, 30));
    rgbOnBlue.set_bg_color(StyleColor::palette(12));
    Style underlinePalette;
    underlinePalette.set_underline(Underline::curly);
    underlinePalette.set_underline_color(StyleColor::palette(200));
    Style boldRedBlinking = boldRed;
    boldRedBlinking.set(Style::blink, true);
    // Equal expected styles show that forms are interchangeable: 104 picks background palette 104
    // - 100 + 8 = 12, the same as 48;5;12, and the colon form with an empty field gives the same
    // RGB as the semicolon form.
    const Case cases[] = {
        {"m", Style{}},
        {"01;31m", boldRed},
        {"38;2;10;20;30;104m", rgbOnBlue},
        {"38:2::10:20:30;48;5;12m", rgbOnBlue},
        {"4:3;58;5;200m", underlinePalette},
        // A colour form cut short by the list's end skips only its 38: the 5 is blink.
        {"1;31;38;5m", boldRedBlinking},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.body));
        EXPECT_EQ(applySgrAttributes(Style{}, csiOf(c.body).parameters), c.expected);
    }
}

// Every code alone, and after each code, from styles with every flag, underline and colour
// kind: the direct application agrees with the parser's.
TEST(SgrStyle, EveryCodeMatchesTheParser) {
    TestRandom random(0x5C0DE);
    std::array<Style, 24> starts{};
    // Index 0 is left out so that one start remains the default style.
    for (size_t i = 1; i < starts.size(); ++i) starts[i] = randomStyle(random);
    // Turns on what the clearing codes should remove, so a code that clears too little or too much
    // differs from the reference.
    starts[1].set_flags(0xFF);
    starts[1].set_underline(Underline::dashed);
    starts[1].set_underline_color(StyleColor::rgb(1, 2, 3));
    for (std::uint16_t first = 0; first < 300; ++first) {
        for (std::uint16_t second : {std::uint16_t{0}, std::uint16_t{1}, std::uint16_t{22},
                                     std::uint16_t{39}, std::uint16_t{107}}) {
            // With count 1 the second value still sits in the array, so this also shows that
            // values past the count are ignored.
            for (std::uint8_t count = 1; count <= 2; ++count) {
                CsiParameters parameters;
                parameters.values[0] = first;
                parameters.values[1] = second;
                parameters.count = count;
                for (const Style& start : starts) {
                    ASSERT_EQ(applySgrAttributes(start, parameters),
                              applyAttributeByAttribute(start, parameters))
                        << first << ";" << second << " count " << int(count);
                }
            }
        }
    }
}

// The direct application and the attribute-by-attribute one agree on any list, separators
// included, from any starting style.
TEST(SgrStyle, MatchesTheParserOnRandomLists) {
    static constexpr std::array<std::uint16_t, 25> interesting = {
        0,  1,  2,  3,  4,  5,  7,  21, 22, 24,  30,  37, 38,
        39, 40, 48, 49, 53, 58, 59, 90, 100, 107, 255, 256};
    TestRandom random(0x5A17E5);
    for (int round = 0; round < 200000; ++round) {
        CsiParameters parameters;
        // The bound lets empty lists and counts above kMaxCount come up, and both paths must treat
        // those alike too.
        parameters.count = static_cast<std::uint8_t>(random.below(CsiParameters::kMaxCount + 3));
        for (std::uint16_t& value : parameters.values) {
            value = random.chance(80) ? random.pick(interesting)
                                      : static_cast<std::uint16_t>(random.below(65536));
        }
        if (random.chance(20)) parameters.colonBits = static_cast<std::uint32_t>(random.next());
        // Adds a single separator bit to a list that may have none, so lone colons are met as well
        // as dense random masks. The shift stays below 32, the width of the unsigned operand.
        if (random.chance(20)) parameters.colonBits |= 1u << random.below(32);
        const Style start = randomStyle(random);
        ASSERT_EQ(applySgrAttributes(start, parameters),
                  applyAttributeByAttribute(start, parameters))
            << "round " << round;
    }
}

}  // namespace
}  // namespace zaririrovi
