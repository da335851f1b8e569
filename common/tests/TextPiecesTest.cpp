/*
 * Checks splitting on a single separator character, first by the pieces that come out, then by
 * where those pieces point.
 */
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "common/TextPieces.h"

namespace {

using Pieces = std::vector<std::string_view>;

// In "a::b:" one empty piece lies between the colons and one after the last, so only a and b
// remain.
TEST(TextPiecesTest, emptyPiecesAreDroppedWhereverTheyFall) {
    const struct {
        std::string_view text;
        char separator;
        Pieces pieces;
    } rows[] = {
        {"", ':', {}},
        {":", ':', {}},
        {"a", ':', {"a"}},
        {"a::b:", ':', {"a", "b"}},
        {"::https://host", ':', {"https", "//host"}},
        {"  git  push ", ' ', {"git", "push"}},
        {"one\ntwo\n\n", '\n', {"one", "two"}},
        {"no separator here", ',', {"no separator here"}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(OmbryCommon::nonEmptyPieces(row.text, row.separator), row.pieces) << row.text;
}

TEST(TextPiecesTest, thePiecesAreViewsIntoTheText) {
    const std::string_view text = "left:right";
    const auto pieces = OmbryCommon::nonEmptyPieces(text, ':');
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0].data(), text.data());
    // "left" fills offsets 0 to 3 and the colon 4, so "right" starts at 5.
    EXPECT_EQ(pieces[1].data(), text.data() + 5);
}

}  // namespace
