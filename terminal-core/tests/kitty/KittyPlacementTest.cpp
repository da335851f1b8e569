// The display action: placement ids, parent chains, pixel offsets and the cursor after it.
#include <gtest/gtest.h>

#include "support/KittyTestSupport.h"

namespace zaririrovi {
namespace {

using testing::ApcTerminal;
using testing::base64;
using testing::kittyReply;

// Checks the display action against a screen of known cell size: which placement a command creates
// or replaces, which parents it may refer to, and where the cursor ends up. The constructor loads
// twelve equal images, so the tests can send bare display commands. Commands in a test build on
// one another, since placements and cursor position carry over from one send to the next.
class KittyPlacementTest : public ::testing::Test {
protected:
    // 800 / 80 columns and 480 / 24 rows give the cell size, which makes each 20 x 60 image 2
    // cells wide and 3 high. q=2 silences the uploads, so no reply is waiting when a test reads
    // its first one.
    KittyPlacementTest() {
        // 10 x 20 pixel cells.
        t.core().widthPx = 800;
        t.core().heightPx = 480;
        for (uint32_t id = 1; id <= 12; ++id) {
            t.apc("Gi=" + std::to_string(id) + ",s=20,v=60,q=2;" + base64(testing::samplePixels(20, 60, 4)));
        }
    }
    std::string send(std::string_view keys) {
        t.apc("G" + std::string(keys));
        return t.takeReplies();
    }
    ImageStorage& storage() { return t.core().screen().images(); }
    const ScreenCursor& cursor() { return t.core().screen().cursor(); }

    ApcTerminal t{80, 24};
};

TEST_F(KittyPlacementTest, IdsAndReplacement) {
    EXPECT_EQ(send("a=p,i=5,p=1,C=1"), kittyReply("i=5,p=1", "OK"));
    EXPECT_EQ(send("a=p,i=5,p=1,C=1"), kittyReply("i=5,p=1", "OK"));
    // Repeating p=1 replaces the placement, so one remains. Without p, as for image 6 below, each
    // command adds another.
    EXPECT_EQ(storage().findImage(5)->placementCount(), 1u);
    EXPECT_EQ(send("a=p,i=6,C=1"), kittyReply("i=6", "OK"));
    EXPECT_EQ(send("a=p,i=6,C=1"), kittyReply("i=6", "OK"));
    EXPECT_EQ(storage().findImage(6)->placementCount(), 2u);
    // The keys are not the p values themselves: the two placements without p are found under 0 and
    // 2, while p=3 in the offsets test is found under 7. This fits even keys for generated ids and
    // 2p + 1 for given ones, which keeps the two kinds apart.
    EXPECT_TRUE(storage().getPlacement(0, 6).has_value());
    EXPECT_TRUE(storage().getPlacement(2, 6).has_value());
    EXPECT_EQ(send("a=p,p=1"), "");  // no image id or number: logged, never answered
    EXPECT_EQ(send("a=p,i=99"), kittyReply("i=99", "ENOENT: image not found"));
}

TEST_F(KittyPlacementTest, ParentChains) {
    struct Step {
        std::string keys;
        std::string reply;
    };
    // The order matters, as each row relies on the placements before it. Image 5 has no placement
    // when it is first named as a parent, hence ENOPARENT; once it has one, the same keys mean its
    // own parent. The chain 3 to 2 to 1 is then built, so giving 1 the parent 3 closes a cycle.
    const Step steps[] = {
        {"a=p,i=5,P=5,U=1", kittyReply("i=5", "EINVAL: virtual placement cannot refer to a parent")},
        {"a=p,i=1,p=1,C=1", kittyReply("i=1,p=1", "OK")},
        {"a=p,i=5,p=1,P=5,Q=1", kittyReply("i=5,p=1", "ENOPARENT: parent placement not found")},
        {"a=p,i=5,p=1,C=1", kittyReply("i=5,p=1", "OK")},
        {"a=p,i=5,p=1,P=5,Q=1", kittyReply("i=5,p=1", "EINVAL: placement cannot be its own parent")},
        {"a=p,i=2,p=1,P=1,Q=1", kittyReply("i=2,p=1", "OK")},
        {"a=p,i=3,p=1,P=2", kittyReply("i=3,p=1", "OK")},
        {"a=p,i=1,p=1,P=3,Q=1", kittyReply("i=1,p=1", "ECYCLE: parent chain creates a cycle")},
        {"a=p,i=4,p=1,P=77", kittyReply("i=4,p=1", "ENOPARENT: parent image not found")},
        {"a=p,i=4,p=1,P=6", kittyReply("i=4,p=1", "ENOPARENT: parent placement not found")},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.keys);
        EXPECT_EQ(send(step.keys), step.reply);
    }
}

TEST_F(KittyPlacementTest, ChainDepthLimit) {
    EXPECT_EQ(send("a=p,i=1,p=1,C=1"), kittyReply("i=1,p=1", "OK"));
    for (uint32_t id = 2; id <= 8; ++id) {  // seven relative placements on the anchored one
        const std::string keys = "a=p,i=" + std::to_string(id) + ",p=1,P=" + std::to_string(id - 1) + ",Q=1";
        ASSERT_EQ(send(keys), kittyReply("i=" + std::to_string(id) + ",p=1", "OK"));
    }
    EXPECT_EQ(send("a=p,i=9,p=1,P=8,Q=1"), kittyReply("i=9,p=1", "OK"));  // the eighth link
    EXPECT_EQ(send("a=p,i=10,p=1,P=9,Q=1"), kittyReply("i=10,p=1", "ETOODEEP: parent chain too deep"));
}

TEST_F(KittyPlacementTest, CursorMovementAndOffsets) {
    // 20 x 60 pixels: 2 x 3 cells.
    EXPECT_EQ(send("a=p,i=1"), kittyReply("i=1", "OK"));
    // Counted from 0: the cursor moves right by the 2 columns and stops on the last of the 3 rows.
    EXPECT_EQ(cursor().x, 2);
    EXPECT_EQ(cursor().y, 2);
    t.write("\x1b[1;79H");  // column 78
    // 78 + 2 = 80 is past the last column, so the cursor goes to column 0 of the row below the
    // image: 0 + 2 + 1 = 3.
    EXPECT_EQ(send("a=p,i=2"), kittyReply("i=2", "OK"));
    EXPECT_EQ(cursor().x, 0);
    EXPECT_EQ(cursor().y, 3);
    // C=1 leaves the cursor where it is, and so does the virtual placement (U=1) after it.
    EXPECT_EQ(send("a=p,i=3,C=1"), kittyReply("i=3", "OK"));
    EXPECT_EQ(cursor().y, 3);
    EXPECT_EQ(send("a=p,i=4,U=1"), kittyReply("i=4", "OK"));
    EXPECT_EQ(cursor().y, 3);
    EXPECT_EQ(send("a=p,i=5,p=3,X=50,Y=7,C=1"), kittyReply("i=5,p=3", "OK"));
    const std::optional<ImagePlacement> placement = storage().getPlacement(7, 5);
    ASSERT_TRUE(placement.has_value());
    // An offset has to stay within one cell: X=50 is cut to 9 in a cell 10 pixels wide, while Y=7
    // fits the height of 20 and is kept.
    EXPECT_EQ(placement->xOffset, 9u);
    EXPECT_EQ(placement->yOffset, 7u);
    // Near the bottom the line feeds scroll the screen.
    t.write("\x1b[24;1H");
    EXPECT_EQ(send("a=p,i=6"), kittyReply("i=6", "OK"));
    // The cursor starts on the bottom row, so moving down two rows scrolls the content and the row
    // stays 23.
    EXPECT_EQ(cursor().y, 23);
    EXPECT_EQ(cursor().x, 2);
}

}  // namespace
}  // namespace zaririrovi
