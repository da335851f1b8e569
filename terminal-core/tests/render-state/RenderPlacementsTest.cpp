// Ordinary kitty placements read for drawing: records from real commands, layers, parent chains,
// clipping at the screen's edges, scrolling across page nodes, the generation, hostile values
// and running out of memory.
#include <gtest/gtest.h>

#include <limits>

#include "page-list/PageNode.h"
#include "support/PlacementTestSupport.h"

namespace zaririrovi {
namespace {

using testing::kittyReply;

class RenderPlacementsTest : public testing::PlacementFixture {
  protected:
    // 20 x 60 pixels: 2 x 3 cells.
    RenderPlacementsTest() { transmit(1, 20, 60); }
};

TEST_F(RenderPlacementsTest, RecordsOfDisplayCommands) {
    t.write("\x1b[4;6H");
    EXPECT_EQ(send("a=p,i=1,p=7,z=-5,X=3,Y=4,x=2,y=4,w=10,h=30,C=1"), kittyReply("i=1,p=7", "OK"));
    EXPECT_EQ(send("a=p,i=1,p=8,c=4,r=1,X=25,C=1"), kittyReply("i=1,p=8", "OK"));
    const std::vector<PlacementDraw> list = draws();
    ASSERT_EQ(list.size(), 2u);

    const PlacementDraw& cut = list[0];
    EXPECT_EQ(cut.imageReference, reference(1));
    EXPECT_EQ(cut.kind, PlacementDraw::Kind::pin);
    EXPECT_EQ(cut.placementId, 7u);
    EXPECT_EQ(cut.imageId, 1u);
    EXPECT_EQ(cut.layer, PlacementDraw::Layer::belowText);
    EXPECT_EQ(cut.z, -5);
    EXPECT_EQ(cut.viewportColumn, 5);
    EXPECT_EQ(cut.viewportRow, 3);
    // 3 + 10 pixels span 2 columns, 4 + 30 pixels 2 rows.
    EXPECT_EQ(cut.gridColumns, 2u);
    EXPECT_EQ(cut.gridRows, 2u);
    EXPECT_EQ(cut.offsetX, 3u);
    EXPECT_EQ(cut.offsetY, 4u);
    EXPECT_EQ(cut.width, 10u);
    EXPECT_EQ(cut.height, 30u);
    EXPECT_EQ(cut.sourceX, 2u);
    EXPECT_EQ(cut.sourceY, 4u);
    EXPECT_EQ(cut.sourceWidth, 10u);
    EXPECT_EQ(cut.sourceHeight, 30u);

    // Scaled into 4 x 1 cells; the x offset was limited to the cell's last pixel.
    const PlacementDraw& scaled = list[1];
    EXPECT_EQ(scaled.placementId, 8u);
    EXPECT_EQ(scaled.layer, PlacementDraw::Layer::aboveText);
    EXPECT_EQ(scaled.gridColumns, 4u);
    EXPECT_EQ(scaled.gridRows, 1u);
    EXPECT_EQ(scaled.offsetX, 9u);
    EXPECT_EQ(scaled.width, 31u);
    EXPECT_EQ(scaled.height, 20u);
    EXPECT_EQ(scaled.sourceWidth, 20u);
    EXPECT_EQ(scaled.sourceHeight, 60u);
}

TEST_F(RenderPlacementsTest, LayersFollowZ) {
    const struct {
        int32_t z;
        PlacementDraw::Layer layer;
    } cases[] = {
        {std::numeric_limits<int32_t>::min(), PlacementDraw::Layer::belowBackground},
        {-1'073'741'825, PlacementDraw::Layer::belowBackground},
        {-1'073'741'824, PlacementDraw::Layer::belowText},
        {-1, PlacementDraw::Layer::belowText},
        {0, PlacementDraw::Layer::aboveText},
        {std::numeric_limits<int32_t>::max(), PlacementDraw::Layer::aboveText},
    };
    uint32_t id = 1;
    for (const auto& c : cases) {
        send("a=p,i=1,q=2,C=1,p=" + std::to_string(id++) + ",z=" + std::to_string(c.z));
    }
    const std::vector<PlacementDraw> list = draws();
    ASSERT_EQ(list.size(), std::size(cases));
    for (size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i].z, cases[i].z);
        EXPECT_EQ(list[i].layer, cases[i].layer) << cases[i].z;
    }
}

TEST_F(RenderPlacementsTest, ParentChainsUpToEightLinks) {
    transmit(2, 20, 60);
    t.write("\x1b[2;3H");
    send("a=p,i=1,p=1,q=2,C=1");
    // Eight links, each one cell right of its parent.
    for (uint32_t id = 2; id <= 9; ++id) {
        if (id > 2) transmit(id, 20, 60);
        ASSERT_EQ(
            send("a=p,H=1,i=" + std::to_string(id) + ",p=1,P=" + std::to_string(id - 1) + ",Q=1"),
            kittyReply("i=" + std::to_string(id) + ",p=1", "OK"));
    }
    // A ninth link cannot be made by a command, but the storage may hold one.
    transmit(10, 20, 60);
    ImagePlacement deep;
    deep.location = PlacementLocation::relative;
    deep.parent = PlacementKey::explicitId(1, 9);
    deep.horizontalOffset = 1;
    Screen& screen = t.core().screen();
    ASSERT_EQ(screen.images().addPlacement(t.core().screen().pages().allocator(), screen.pages(),
                                           PlacementKey::explicitId(1, 10), deep, std::nullopt),
              Status::success());
    screen.images().bumpCounters();

    const std::vector<PlacementDraw> list = draws();
    ASSERT_EQ(list.size(), 9u);
    for (uint32_t id = 1; id <= 9; ++id) {
        const PlacementDraw& draw = list[id - 1];
        EXPECT_EQ(draw.imageId, id);
        EXPECT_EQ(draw.kind, id == 1 ? PlacementDraw::Kind::pin : PlacementDraw::Kind::relative);
        EXPECT_EQ(draw.viewportColumn, int32_t(2 + id - 1));
        EXPECT_EQ(draw.viewportRow, 1);
    }

    // The root deleted with its image: its children lose their anchor and go with it.
    send("a=d,d=I,i=1,q=2");
    EXPECT_TRUE(draws().empty());
}

TEST_F(RenderPlacementsTest, ClippedAtTheScreenEdges) {
    transmit(2, 20, 60);
    send("a=p,i=1,p=1,q=2,C=1");  // the root, 2 x 3 cells at the top left
    const struct {
        int32_t h;
        int32_t v;
        bool visible;
    } cases[] = {
        {78, 0, true},
        {79, 0, true},
        {80, 0, false},
        {-1, 0, true},
        {-2, 0, false},
        {0, -2, true},
        {0, -3, false},
        {0, 23, true},
        {0, 24, false},
        {std::numeric_limits<int32_t>::max(), 0, false},
        {std::numeric_limits<int32_t>::min(), 0, false},
        {0, std::numeric_limits<int32_t>::min(), false},
    };
    uint32_t id = 1;
    for (const auto& c : cases) {
        ASSERT_EQ(send("a=p,i=2,P=1,Q=1,q=2,p=" + std::to_string(id++) +
                       ",H=" + std::to_string(c.h) + ",V=" + std::to_string(c.v)),
                  "");
    }
    const std::vector<PlacementDraw> list = draws();
    for (uint32_t i = 0; i < std::size(cases); ++i) {
        const auto found = std::find_if(list.begin(), list.end(), [&](const PlacementDraw& d) {
            return d.imageId == 2 && d.placementId == i + 1;
        });
        SCOPED_TRACE(::testing::Message() << "H=" << cases[i].h << " V=" << cases[i].v);
        ASSERT_EQ(found != list.end(), cases[i].visible);
        if (found != list.end()) {
            EXPECT_EQ(found->viewportColumn, cases[i].h);
            EXPECT_EQ(found->viewportRow, cases[i].v);
        }
    }
}

TEST_F(RenderPlacementsTest, ScrolledOutAndBackIntoView) {
    send("a=p,i=1,p=1,q=2,C=1");
    ASSERT_EQ(draws().size(), 1u);
    const uint64_t before = generation();

    t.write("\x1b[24;1H\n\n");  // two rows into the scrollback: two of its three rows show
    std::vector<PlacementDraw> list = draws();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].viewportRow, -2);
    EXPECT_GT(generation(), before);

    t.write("\n");
    EXPECT_TRUE(draws().empty());

    TesseltViewportScroll scroll{};
    scroll.tag = TESSELT_SCROLL_DELTA_ROW;
    scroll.value.delta = -3;
    ASSERT_EQ(tesselt_terminal_scroll_viewport(t.term, scroll), TESSELT_SUCCESS);
    list = draws();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].viewportRow, 0);
}

// The page list flags a pin whose row it discarded; the placement stays stored until the next
// command cleans it up, but is not drawn any more.
TEST_F(RenderPlacementsTest, PinWhoseRowWasDiscardedIsNotDrawn) {
    send("a=p,i=1,p=1,q=2,C=1");
    ASSERT_EQ(draws().size(), 1u);
    Pin* pin =
        t.core().screen().images().getPlacement(PlacementKey::explicitId(1, 1).placement, 1)->pin;
    pin->garbage = true;
    t.write("\x1b[24;1H\n");
    EXPECT_TRUE(draws().empty());
}

// An image hanging into view from a page node above the viewport's first one, checked line by
// line against the pin's distance from the viewport's top row.
TEST_F(RenderPlacementsTest, FoundAcrossPageNodes) {
    // Output until the last row starts a new page node: the rows above it end the previous one.
    const Screen& screen = t.core().screen();
    const PageNode* first = screen.cursor().pin->node;
    for (int line = 0; line < 20'000 && screen.cursor().pin->node == first; ++line)
        t.write("line\r\n");
    ASSERT_NE(screen.cursor().pin->node, first);
    t.write("\x1b[14;1H");  // ten rows before the new node
    send("a=p,i=1,p=1,c=2,r=30,q=2,C=1");
    t.write("\x1b[24;1H");

    const PageList& list = screen.pages();
    const Pin* pin = screen.images().getPlacement(PlacementKey::explicitId(1, 1).placement, 1)->pin;
    bool sawOtherNode = false;
    for (int line = 0; line < 60; ++line) {
        t.write("line\r\n");
        const std::vector<PlacementDraw> shown = draws();
        const Pin top = list.getTopLeft(PointTag::viewport);
        const int64_t expected = int64_t(list.pointFromPin(PointTag::screen, *pin)->y) -
                                 list.pointFromPin(PointTag::screen, top)->y;
        ASSERT_EQ(shown.size(), expected + 30 > 0 ? 1u : 0u) << "line " << line;
        if (!shown.empty()) {
            ASSERT_EQ(shown[0].viewportRow, expected) << "line " << line;
            sawOtherNode |= pin->node != top.node;
        }
    }
    EXPECT_TRUE(sawOtherNode);
}

// A child shifted up from a root that lies below the viewport (the viewport scrolled back).
TEST_F(RenderPlacementsTest, ChildAboveARootBelowTheViewport) {
    transmit(2, 20, 60);
    for (int line = 0; line < 100; ++line) t.write("line\r\n");
    t.write("\x1b[24;1H");
    send("a=p,i=1,p=1,q=2,C=1");
    send("a=p,i=2,p=1,P=1,Q=1,V=-30,q=2");
    EXPECT_EQ(draws().size(), 1u);  // only the root, on the last row

    TesseltViewportScroll scroll{};
    scroll.tag = TESSELT_SCROLL_DELTA_ROW;
    scroll.value.delta = -30;
    ASSERT_EQ(tesselt_terminal_scroll_viewport(t.term, scroll), TESSELT_SUCCESS);
    const std::vector<PlacementDraw> list = draws();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].imageId, 2u);
    EXPECT_EQ(list[0].viewportRow, 23);
}

TEST_F(RenderPlacementsTest, GenerationMovesOnlyWithTheDraws) {
    update();
    const uint64_t empty = generation();
    update();
    EXPECT_EQ(generation(), empty);

    send("a=p,i=1,p=1,q=2,C=1");
    update();
    const uint64_t placed = generation();
    EXPECT_GT(placed, empty);
    update();
    EXPECT_EQ(generation(), placed);

    // Text and cursor motion elsewhere change nothing drawn.
    t.write("\x1b[10;1Hhello\x1b[5;5H");
    update();
    EXPECT_EQ(generation(), placed);

    t.write("\x1b[24;1H\n");
    update();
    const uint64_t scrolled = generation();
    EXPECT_GT(scrolled, placed);

    send("a=d,d=i,i=1,q=2");
    update();
    EXPECT_GT(generation(), scrolled);
    EXPECT_TRUE(state->placements().draws().empty());
}

TEST_F(RenderPlacementsTest, HostileValuesStayInRange) {
    constexpr uint32_t big = std::numeric_limits<uint32_t>::max();
    const std::string huge = std::to_string(big);
    send("a=p,i=1,p=1,q=2,C=1,x=" + huge + ",y=" + huge + ",w=" + huge + ",h=" + huge);
    send("a=p,i=1,p=2,q=2,C=1,c=" + huge + ",r=" + huge + ",X=" + huge + ",Y=" + huge);
    send("a=p,i=1,p=3,q=2,C=1,x=19,y=59,w=" + huge + ",h=" + huge + ",c=" + huge);
    send("a=p,i=1,p=4,q=2,C=1,w=0,h=0,x=0,y=0,r=" + huge);
    for (const PlacementDraw& draw : draws()) {
        SCOPED_TRACE(draw.placementId);
        EXPECT_LE(uint64_t{draw.sourceX} + draw.sourceWidth, 20u);
        EXPECT_LE(uint64_t{draw.sourceY} + draw.sourceHeight, 60u);
        EXPECT_LT(draw.offsetX, 10u);
        EXPECT_LT(draw.offsetY, 20u);
        EXPECT_EQ(draw.viewportColumn, 0);
        EXPECT_EQ(draw.viewportRow, 0);
    }
    // A source outside the image shows nothing and is left out.
    EXPECT_EQ(state->placements().draws().size(), 3u);
}

TEST_F(RenderPlacementsTest, RecoversFromRunningOutOfMemory) {
    send("a=p,i=1,p=1,q=2,C=1");
    t.write("\x1b[3;1H" + testing::placeholder() + testing::placeholder());
    const std::vector<PlacementDraw> expected = draws();
    ASSERT_EQ(expected.size(), 1u);
    const size_t start = memory.allocations();
    state = std::make_unique<RenderState>(memory);
    update();
    const size_t perUpdate = memory.allocations() - start;
    for (size_t failAt = 0; failAt <= perUpdate; ++failAt) {
        SCOPED_TRACE(failAt);
        state = std::make_unique<RenderState>(memory);
        memory.failAfter(failAt);
        (void)state->update(t.core());
        memory.noFailures();
        EXPECT_EQ(draws(), expected);
        EXPECT_EQ(runs(2).size(), 1u);
    }
}

}  // namespace
}  // namespace zaririrovi
