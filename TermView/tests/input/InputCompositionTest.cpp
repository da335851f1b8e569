/*
 * Checks InputComposition with offsets that fall inside, at the end of and beyond the text. An
 * emoji of several UTF-16 units shows where unit offsets and graphemes differ, and small limits
 * make the size arithmetic easy to follow.
 */
#include <gtest/gtest.h>

#include "TermView/input/InputComposition.h"

namespace TermView {
namespace {

// A thumbs-up with a skin-tone modifier: four UTF-16 units, one grapheme.
const QString thumbs = QString::fromUtf8("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD");

TEST(InputCompositionTest, RangesWidenToWholeCharacters) {
    // Units: "a" is 0, the emoji 1 to 4, "b" 5, and the size is 6. So {6, 0} is the valid end
    // position and {7, 0} lies outside.
    InputComposition composition{"a" + thumbs + "b", {}};
    struct Case {
        TextRange asked;
        TextRange widened;
    };
    for (const Case c : {Case{{2, 1}, {1, 4}}, Case{{1, 0}, {1, 0}}, Case{{3, 0}, {1, 0}},
                         Case{{6, 0}, {6, 0}}, Case{{5, 9}, {5, 1}}, Case{{7, 0}, noTextRange},
                         Case{{-1, 1}, noTextRange}, Case{{0, -1}, noTextRange}}) {
        EXPECT_EQ(composition.composedRange(c.asked), c.widened)
            << c.asked.location << "," << c.asked.length;
    }
}

TEST(InputCompositionTest, ReplacementsStayInsideThePreeditAndItsLimit) {
    InputComposition composition{"abc", {}};
    EXPECT_EQ(composition.replacing(noTextRange, "xy", 16)->first, "xy");  // not the preedit plus
    const auto inside = composition.replacing({1, 1}, "XY", 16);
    ASSERT_TRUE(inside.has_value());
    EXPECT_EQ(inside->first, "aXYc");
    EXPECT_EQ(inside->second, 1);
    // Two units from offset 2 run past the three available, and offset 4 in the next check is
    // already beyond the end.
    EXPECT_FALSE(composition.replacing({2, 2}, "x", 16).has_value());
    EXPECT_FALSE(composition.replacing({4, 0}, "x", 16).has_value());
    EXPECT_FALSE(composition.replacing({0, 0}, QString(14, 'x'), 16).has_value());  // 14 + 3 > 16
    // Replacing one unit leaves 14 + 2 = 16, exactly the limit.
    EXPECT_TRUE(composition.replacing({0, 1}, QString(14, 'x'), 16).has_value());

    InputComposition emoji{thumbs, {}};
    EXPECT_EQ(emoji.replacing({1, 1}, "e", 16)->first, "e");  // widened to the whole emoji
}

TEST(InputCompositionTest, MarkedTextKeepsItsSelectionWithinTheLimit) {
    InputComposition composition;
    // Exactly markedLimit units are accepted, and a selection that is not found leaves the caret
    // behind the last one.
    EXPECT_TRUE(composition.setMarked(QString(InputComposition::markedLimit, 'k'),
                                      {TextRange::notFound, 0}, noTextRange));
    EXPECT_EQ(composition.selection, (TextRange{InputComposition::markedLimit, 0}));
    // A copy taken before the refused update, to show that the text survives it.
    const InputComposition kept = composition;
    EXPECT_FALSE(composition.setMarked(QString(InputComposition::markedLimit + 1, 'k'), {0, 0},
                                       noTextRange));
    EXPECT_EQ(composition.text, kept.text);

    // Each of the three characters is one UTF-16 unit, so the offsets count characters here.
    EXPECT_TRUE(composition.setMarked("にほん", {1, 1}, noTextRange));
    EXPECT_EQ(composition.selection, (TextRange{1, 1}));
    // The negative location becomes 0 and the length 9 is cut to the 3 units present.
    EXPECT_TRUE(composition.setMarked("にほん", {-3, 9}, noTextRange));
    EXPECT_EQ(composition.selection, (TextRange{0, 3}));
    const auto part = composition.substring({1, 2});
    ASSERT_TRUE(part.has_value());
    EXPECT_EQ(part->first, "ほん");
    EXPECT_FALSE(composition.substring(noTextRange).has_value());
}

}  // namespace
}  // namespace TermView
