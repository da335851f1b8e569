// The delete action's targets on placed images; a delete is never answered.
#include <gtest/gtest.h>

#include "support/KittyTestSupport.h"
#include "support/LogCapture.h"

namespace zaririrovi {
namespace {

using testing::ApcTerminal;
using testing::base64;

class KittyDeleteTest : public ::testing::Test {
protected:
    KittyDeleteTest() {
        t.core().widthPx = 800;
        t.core().heightPx = 480;
    }
    // Image id of w x h cells (10 x 20 pixel cells), no reply.
    // With a number instead of an id (id 0) the image takes the lowest free id.
    void image(uint32_t id, uint32_t columns = 1, uint32_t rows = 1, uint32_t number = 0) {
        t.apc("G" + (id ? "i=" + std::to_string(id) : "I=" + std::to_string(number)) +
              ",s=" + std::to_string(columns * 10) + ",v=" + std::to_string(rows * 20) + ",q=2;" +
              base64(testing::samplePixels(columns * 10, rows * 20, 4)));
    }
    // Places image id at cell (x, y) (0-based) without moving the cursor.
    void place(uint32_t id, uint32_t placement, uint16_t x, uint16_t y, int32_t z = 0) {
        t.write("\x1b[" + std::to_string(y + 1) + ";" + std::to_string(x + 1) + "H");
        t.apc("Ga=p,q=2,C=1,i=" + std::to_string(id) + ",p=" + std::to_string(placement) +
              ",z=" + std::to_string(z));
    }
    void del(std::string_view keys) {
        t.apc("Ga=d," + std::string(keys));
        EXPECT_EQ(t.takeReplies(), "");
    }
    ImageStorage& storage() { return t.core().screen().images(); }
    bool placed(uint32_t id, uint32_t placement) {
        return storage().getPlacement(PlacementKey::explicitId(placement, id).placement, id).has_value();
    }

    ApcTerminal t{80, 24};
};

TEST_F(KittyDeleteTest, ByIdNumberAndRange) {
    image(3);
    place(3, 1, 0, 0);
    place(3, 2, 5, 0);
    del("d=I,i=3,p=9");  // no such placement: nothing, image kept
    EXPECT_EQ(storage().placementCount(), 2u);
    del("d=i,i=3");
    EXPECT_EQ(storage().placementCount(), 0u);
    EXPECT_NE(storage().findImage(3), nullptr);
    place(3, 1, 0, 0);
    del("d=I,i=3");
    EXPECT_EQ(storage().findImage(3), nullptr);

    image(0, 1, 1, 7);  // id 1
    image(0, 1, 1, 7);  // id 2
    place(1, 1, 0, 0);
    place(2, 1, 0, 1);
    del("d=N,I=7");  // the latest with number 7
    EXPECT_EQ(storage().findImage(2), nullptr);
    EXPECT_NE(storage().findImage(1), nullptr);

    image(10);
    image(11);
    del("d=R,x=10,y=5");  // last below first: nothing
    EXPECT_EQ(storage().imageCount(), 3u);
    del("d=R,x=10,y=11");
    EXPECT_EQ(storage().imageCount(), 1u);
}

TEST_F(KittyDeleteTest, CellColumnRowAndZ) {
    testing::LogCapture log;
    image(1, 3, 1);  // columns 1 to 3 when placed at column 1
    image(2, 3, 1);
    place(1, 1, 1, 0);
    place(2, 1, 3, 2, -1);
    del("d=P,x=0,y=5");
    EXPECT_TRUE(log.has("kitty_gfx", "delete intersect cell coords must be at least 1"));
    del("d=x,x=0");
    EXPECT_TRUE(log.has("kitty_gfx", "delete column must be greater than zero"));
    EXPECT_EQ(storage().placementCount(), 2u);
    del("d=x,x=1");  // column 0: neither
    EXPECT_EQ(storage().placementCount(), 2u);
    del("d=x,x=3");  // column 2: image 1 only
    EXPECT_FALSE(placed(1, 1));
    EXPECT_TRUE(placed(2, 1));
    place(1, 1, 1, 0);
    del("d=q,x=5,y=3,z=0");  // image 2 has z -1
    EXPECT_TRUE(placed(2, 1));
    del("d=p,x=5,y=3");
    EXPECT_FALSE(placed(2, 1));
    place(2, 1, 3, 2, -1);
    del("d=y,y=1");
    EXPECT_FALSE(placed(1, 1));
    EXPECT_TRUE(placed(2, 1));
    del("d=Z,z=-1");
    EXPECT_FALSE(placed(2, 1));
    EXPECT_EQ(storage().findImage(2), nullptr);
    EXPECT_NE(storage().findImage(1), nullptr);
}

TEST_F(KittyDeleteTest, AllAtCursorAndChildren) {
    image(1);
    image(2);
    place(1, 1, 0, 0);
    place(2, 1, 4, 4);
    t.apc("Ga=p,q=2,i=2,p=2,P=1,Q=1");  // relative to (1, 1)
    t.write("\x1b[1;1H");
    del("d=C");
    EXPECT_FALSE(placed(1, 1));
    EXPECT_FALSE(placed(2, 2));  // the child went in the clean-up
    EXPECT_TRUE(placed(2, 1));
    EXPECT_EQ(storage().findImage(1), nullptr);
    // Scrolled into the scrollback: not in the active area any more.
    place(2, 3, 0, 0);
    t.write("\x1b[24;1H" + std::string(30, '\n'));
    place(2, 4, 0, 5);
    del("d=A");
    EXPECT_TRUE(placed(2, 3));
    EXPECT_TRUE(placed(2, 1));  // scrolled out as well
    EXPECT_FALSE(placed(2, 4));
    EXPECT_NE(storage().findImage(2), nullptr);  // still placed in the scrollback
}

TEST_F(KittyDeleteTest, FramesOfAStillImage) {
    testing::LogCapture log;
    image(4);
    place(4, 1, 0, 0);
    del("d=f");
    EXPECT_TRUE(log.has("kitty_gfx", "delete animation frames requires image id or number"));
    del("d=f,i=9");
    EXPECT_TRUE(log.has("kitty_gfx", "delete animation frames for unknown image id=9 number=0"));
    del("d=f,i=4");
    EXPECT_NE(storage().findImage(4), nullptr);
    del("d=F,i=4");
    EXPECT_EQ(storage().findImage(4), nullptr);
    EXPECT_EQ(storage().placementCount(), 0u);
}

}  // namespace
}  // namespace zaririrovi
