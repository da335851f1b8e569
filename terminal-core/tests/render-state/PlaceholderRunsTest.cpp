// Kitty placeholder cells in the render state: the marks list, runs found in rebuilt rows, their
// resolution into image slices (checked against slices worked out by hand), placements anchored
// at virtual placements, and the logged cases.
#include <gtest/gtest.h>

#include "support/LogCapture.h"
#include "support/PlacementTestSupport.h"

namespace zaririrovi {
namespace {

using testing::placeholder;

// Feeds kitty graphics commands and placeholder cells to a terminal as bytes, updates the render
// state and checks what it offers for drawing. A cell's foreground colour names the image, its
// underline colour the placement, and its marks the image row, the image column and the high byte
// of the image id. Neighbouring cells that fit together become one run, which is matched with a
// virtual placement and given a source and a destination rectangle. The tests write first and
// update afterwards, because the records show the screen as of the last update.
TEST(PlaceholderDiacriticsTest, ListLookups) {
    EXPECT_EQ(PlaceholderDiacritics::value(0x0305), 0u);
    EXPECT_EQ(PlaceholderDiacritics::value(0x030D), 1u);
    EXPECT_EQ(PlaceholderDiacritics::value(0x2DFF), 244u);
    EXPECT_EQ(PlaceholderDiacritics::value(0xA66F), 245u);
    EXPECT_EQ(PlaceholderDiacritics::value(0x1D244), 296u);
    // Most of these lie right beside a listed mark, where a search that is off by one would show:
    // 0x0304 and 0x0306 surround 0x0305, and 0x2DFE + 2 is 0x2E00, just past 0x2DFF.
    for (uint32_t cp :
         {0u, 0x0300u, 0x0304u, 0x0306u, 0x2DFEu + 2, 0xA670u, 0x1D245u, 0x10FFFFu, 0xFFFFFFFFu}) {
        EXPECT_FALSE(PlaceholderDiacritics::value(cp).has_value()) << std::hex << cp;
    }
    uint32_t previous = 0;
    for (uint32_t v = 0; v < PlaceholderDiacritics::count; ++v) {
        const uint32_t mark = PlaceholderDiacritics::mark(v);
        // Strictly rising marks rule out duplicates, so the round trip through value() has one
        // possible answer.
        EXPECT_GT(mark, previous);
        EXPECT_EQ(PlaceholderDiacritics::value(mark), v);
        previous = mark;
    }
}

// A run to write, given by the marks of its first cell and its length, and the slice it must give.
// The rectangles are x, y, width, height: source in image pixels, destination in screen pixels
// from the run's first cell. When resolved is false the rectangles are not compared.
struct ExpectedSlice {
    uint32_t imageRow;
    uint32_t imageColumn;
    uint16_t cells;
    bool resolved;
    uint32_t source[4];
    int32_t destination[4];
};

struct ExpectedRun {
    uint16_t column;
    uint16_t cells;
    uint32_t imageId;
    uint32_t placementId;
    uint32_t imageRow;
    uint32_t imageColumn;
};

class PlaceholderRunsTest : public testing::PlacementFixture {
  protected:
    // Writes one run per case at rows 0.., resolves them, and compares with the slices worked out
    // by hand for a 10 x 20 pixel cell.
    void checkSlices(const std::vector<ExpectedSlice>& cases, uint64_t reference) {
        // Foreground 0;0;1 is image 1 and underline 0;0;1 is placement 1. The colours are set once
        // and hold for all the rows that follow.
        std::string out = "\x1b[H\x1b[38;2;0;0;1m\x1b[58;2;0;0;1m";
        for (const ExpectedSlice& c : cases) {
            for (uint16_t i = 0; i < c.cells; ++i)
                out += placeholder({c.imageRow, c.imageColumn + i});
            // One screen row per case, so that the index of a case is also the row of its run
            // list.
            out += "\r\n";
        }
        t.write(out);
        ASSERT_EQ(state->update(t.core()), Status::success());
        for (uint32_t y = 0; y < cases.size(); ++y) {
            const ExpectedSlice& c = cases[y];
            SCOPED_TRACE(::testing::Message() << "row " << c.imageRow << " column " << c.imageColumn
                                              << " cells " << c.cells);
            const PlacementRunList list = state->placements().runLists()[y];
            // The columns written count up by one, so the cells of a case have to join into a
            // single run.
            ASSERT_EQ(list.count, 1u);
            const VirtualPlacementRun& run = list.runs[0];
            EXPECT_EQ(run.found, 1);
            // The key is not the bare id: placement 1 is expected under key 3.
            EXPECT_EQ(run.placementKey, 3u);
            EXPECT_EQ(run.foundImageId, 1u);
            // A mismatch here ends the check, as the rectangles would mean nothing.
            ASSERT_EQ(run.state == VirtualPlacementRun::State::resolved, c.resolved);
            if (!c.resolved) continue;
            EXPECT_EQ(run.imageReference, reference);
            const uint32_t source[4] = {run.sourceX, run.sourceY, run.sourceWidth,
                                        run.sourceHeight};
            const int32_t destination[4] = {run.destinationX, run.destinationY,
                                            run.destinationWidth, run.destinationHeight};
            EXPECT_TRUE(std::equal(source, source + 4, c.source))
                << source[0] << "," << source[1] << "," << source[2] << "," << source[3];
            EXPECT_TRUE(std::equal(destination, destination + 4, c.destination))
                << destination[0] << "," << destination[1] << "," << destination[2] << ","
                << destination[3];
        }
    }

    // Keeps what was read from the cells and drops the outcome of the resolution, so rows can be
    // compared without storing an image.
    std::vector<ExpectedRun> runsOfRow(uint32_t y) {
        std::vector<ExpectedRun> out;
        for (const VirtualPlacementRun& run : runs(y)) {
            out.push_back({run.column, run.cells, run.imageId, run.placementId, run.imageRow,
                           run.imageColumn});
        }
        return out;
    }
};

bool operator==(const ExpectedRun& a, const ExpectedRun& b) {
    return a.column == b.column && a.cells == b.cells && a.imageId == b.imageId &&
           a.placementId == b.placementId && a.imageRow == b.imageRow &&
           a.imageColumn == b.imageColumn;
}
// Lets a failed comparison print the runs in readable form.
std::ostream& operator<<(std::ostream& out, const ExpectedRun& r) {
    return out << "{col " << r.column << " cells " << r.cells << " image " << r.imageId
               << " placement " << r.placementId << " row " << r.imageRow << " imgcol "
               << r.imageColumn << "}";
}

TEST_F(PlaceholderRunsTest, RunsOfARow) {
    const std::string id1 = "\x1b[38;2;0;0;1m";
    const std::string p = placeholder();
    // Columns are relative to where the text starts. A mark left out continues the run: {2, 5} and
    // two bare cells give 3 cells from image column 5. Ids are built from bytes: underline 0;1;2
    // is 1 * 256 + 2 = 258, and a third mark of 3 over colour 0;0;1 gives 0x03000001. A palette
    // colour stands for its index, so 38;5;42 is image 42.
    const struct {
        const char* name;
        std::string bytes;
        std::vector<ExpectedRun> runs;
    } cases[] = {
        {"no marks", id1 + p + p + p + p, {{0, 4, 1, 0, 0, 0}}},
        {"row and columns",
         id1 + placeholder({1, 0}) + placeholder({1, 1}) + placeholder({1, 2}),
         {{0, 3, 1, 0, 1, 0}}},
        {"columns not consecutive",
         id1 + placeholder({0, 0}) + placeholder({0, 2}),
         {{0, 1, 1, 0, 0, 0}, {1, 1, 1, 0, 0, 2}}},
        {"marks left out continue", id1 + placeholder({2, 5}) + p + p, {{0, 3, 1, 0, 2, 5}}},
        {"another row starts a run",
         id1 + placeholder({2, 5}) + placeholder({3}),
         {{0, 1, 1, 0, 2, 5}, {1, 1, 1, 0, 3, 0}}},
        {"high byte",
         id1 + placeholder({0, 0, 3}) + p + placeholder({0, 2, 4}),
         {{0, 2, 0x0300'0001, 0, 0, 0}, {2, 1, 0x0400'0001, 0, 0, 2}}},
        {"a gap ends a run", id1 + p + " " + p, {{0, 1, 1, 0, 0, 0}, {2, 1, 1, 0, 0, 0}}},
        {"another image",
         id1 + p + "\x1b[38;2;0;0;2m" + p,
         {{0, 1, 1, 0, 0, 0}, {1, 1, 2, 0, 0, 0}}},
        {"placement from the underline colour",
         id1 + p + "\x1b[58;2;0;1;2m" + p + p,
         {{0, 1, 1, 0, 0, 0}, {1, 2, 1, 258, 0, 0}}},
        {"palette and rgb ids",
         "\x1b[38;5;42m" + p + "\x1b[38;2;1;2;3m" + p,
         {{0, 1, 42, 0, 0, 0}, {1, 1, 0x010203, 0, 0, 0}}},
        {"no colour", "\x1b[m" + p, {{0, 1, 0, 0, 0, 0}}},
        {"not placeholders", id1 + "ab", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Resets the colours and clears the screen so that no case sees the one before. The cursor
        // position 3;4 counts from one, which makes it row 2, column 3.
        t.write("\x1b[m\x1b[2J\x1b[3;4H" + c.bytes);
        update();
        std::vector<ExpectedRun> expected = c.runs;
        // Moves the expected columns to the place of writing: a run at 2 in the table is found at
        // 5.
        for (ExpectedRun& run : expected) run.column = static_cast<uint16_t>(run.column + 3);
        EXPECT_EQ(runsOfRow(2), expected);
        EXPECT_TRUE(runs(1).empty());
    }
}

TEST_F(PlaceholderRunsTest, UnknownMarksAreLoggedAndLeftOut) {
    // Has to exist before the bytes are written and the state is updated, or the messages would be
    // missed.
    testing::LogCapture log;
    // Each unknown mark counts as left out, so all four cells continue one run.
    std::string first = placeholder({4, 0});
    // Row and column are already given, so this mark stands in the place of the high byte.
    testing::appendCodepoint(first, 0x0302);  // a combining mark, but not one of the list
    std::string second = placeholder({4});
    testing::appendCodepoint(second, 0x0300);  // not a column mark
    std::string third = placeholder();
    testing::appendCodepoint(third, 0x0301);              // not a row mark
    const std::string fourth = placeholder({4, 3, 256});  // a mark, but no byte
    t.write("\x1b[38;2;0;0;1m" + first + second + third + fourth);
    update();
    // Image row 4 and column 0 come from the first cell. The fourth cell's column 3 is just what
    // the run expects next, so it joins too.
    EXPECT_EQ(runsOfRow(0), (std::vector<ExpectedRun>{{0, 4, 1, 0, 4, 0}}));
    const char* expected[] = {
        "virtual placement with invalid row diacritic cp=301",
        "virtual placement with invalid col diacritic cp=300",
        "virtual placement with invalid high diacritic cp=302",
        "virtual placement with invalid high diacritic cp=A8E6 value=256",
    };
    for (const char* line : expected) {
        EXPECT_TRUE(log.has("kitty_gfx", line)) << line;
    }
    for (const testing::LogEntry& entry : log.entries) EXPECT_EQ(entry.level, 1);
}

TEST_F(PlaceholderRunsTest, TallImageCentredAcross) {
    // 20 x 40 pixels in 4 x 2 cells (40 x 40 pixels): scale 1, 10 pixels of padding left and right.
    transmit(1, 20, 40);
    EXPECT_EQ(send("a=p,U=1,i=1,p=1,c=4,r=2,q=2"), "");
    // The grid's pixels 10 to 30 across hold the image. Column 2 spans 20 to 30, so its source
    // starts at 20 - 10 = 10, while column 0 spans 0 to 10 and has nothing to draw. A run of all 4
    // columns starts in the padding, hence destination x 10.
    checkSlices(
        {
            {0, 0, 4, true, {0, 0, 20, 20}, {10, 0, 20, 20}},
            {1, 1, 2, true, {0, 20, 20, 20}, {0, 0, 20, 20}},
            {0, 2, 1, true, {10, 0, 10, 20}, {0, 0, 10, 20}},
            {0, 1, 1, true, {0, 0, 10, 20}, {0, 0, 10, 20}},
            {0, 0, 1, false, {}, {}},  // all padding
            {1, 3, 1, false, {}, {}},
            {2, 0, 4, false, {}, {}},  // below the grid
            {0, 4, 2, false, {}, {}},  // right of it
        },
        reference(1));
}

TEST_F(PlaceholderRunsTest, WideImageCentredDown) {
    // 40 x 20 pixels in 2 x 2 cells (20 x 40 pixels): scale 1/2, 15 screen pixels above and below.
    transmit(1, 40, 20);
    EXPECT_EQ(send("a=p,U=1,i=1,p=1,c=2,r=2,q=2"), "");
    // Scaled by 1/2 the image is 10 pixels high and fills 15 to 25 of 40. The cell border at 20
    // cuts it in two: 5 screen pixels in each row, which are 10 image pixels. Row 1 starts at the
    // border, so its destination y is 0.
    checkSlices(
        {
            {0, 0, 2, true, {0, 0, 40, 10}, {0, 15, 20, 5}},
            {1, 0, 2, true, {0, 10, 40, 10}, {0, 0, 20, 5}},
            {1, 1, 1, true, {20, 10, 20, 10}, {0, 0, 10, 5}},
        },
        reference(1));
}

TEST_F(PlaceholderRunsTest, GridOfTheImageWhenNotGiven) {
    // 25 x 30 pixels: 3 x 2 cells (30 x 40 pixels); fit by width (scale 30 / 25), 2 screen
    // pixels of padding above and below.
    transmit(1, 25, 30);
    EXPECT_EQ(send("a=p,U=1,i=1,p=1,q=2"), "");
    // The scaled height is 30 * 30 / 25 = 36, which leaves (40 - 36) / 2 = 2 above. Row 0 shows 20
    // - 2 = 18 screen pixels, or 18 / 1.2 = 15 image pixels.
    checkSlices(
        {
            {0, 0, 3, true, {0, 0, 25, 15}, {0, 2, 30, 18}},
            {1, 0, 3, true, {0, 15, 25, 15}, {0, 0, 30, 18}},
        },
        reference(1));
}

TEST_F(PlaceholderRunsTest, ResolutionFailures) {
    testing::LogCapture log;
    transmit(1, 20, 40);
    transmit(2, 20, 40);
    // The placement is stored despite its huge column count; the error comes up when a run is
    // resolved against it.
    send("a=p,U=1,i=1,p=1,c=70000,r=2,q=2");
    send("a=p,i=2,p=1,q=2,C=1");  // not virtual
    const std::string p1 = "\x1b[38;2;0;0;1m\x1b[58;2;0;0;1m" + placeholder();
    // The first two cells join and the space splits off the third, giving two runs out of three
    // cells.
    t.write("\x1b[2;1H" + p1 + p1 + " " + p1 + "\r\n");
    t.write("\x1b[38;2;0;0;2m\x1b[58;2;0;0;1m" + placeholder() + "\r\n");  // image 2, no virtual
    t.write("\x1b[38;2;0;0;9m\x1b[59m" + placeholder() + "\r\n");          // no such image
    update();

    ASSERT_EQ(runs(1).size(), 2u);
    for (const VirtualPlacementRun& run : runs(1)) {
        // found tells the two failures apart: here a virtual placement matched but could not be
        // resolved, while in the rows below none matched.
        EXPECT_EQ(run.found, 1);
        EXPECT_EQ(run.state, VirtualPlacementRun::State::unresolved);
    }
    size_t errors = 0;
    for (const testing::LogEntry& entry : log.entries) {
        errors +=
            entry.scope == "render_state" &&
            entry.message == "error resolving virtual placement err=error.PlacementGridOutOfBounds";
    }
    EXPECT_EQ(errors, 2u);  // once per run
    for (uint32_t y : {2u, 3u}) {
        ASSERT_EQ(runs(y).size(), 1u);
        EXPECT_EQ(runs(y)[0].found, 0);
        EXPECT_EQ(runs(y)[0].state, VirtualPlacementRun::State::unresolved);
    }
}

// A placement made without an id is drawn by placeholders that name none.
TEST_F(PlaceholderRunsTest, PlacementWithoutIdDrawsRunsWithoutOne) {
    transmit(1, 20, 40);
    EXPECT_EQ(send("a=p,U=1,i=1,c=4,r=2,q=2"), "");
    t.write("\x1b[38;2;0;0;1m" + placeholder({0, 1}));
    update();
    ASSERT_EQ(runs(0).size(), 1u);
    EXPECT_EQ(runs(0)[0].found, 1);
    // No underline colour was set, so the run names no placement, and the one it finds has key 0.
    EXPECT_EQ(runs(0)[0].placementKey, 0u);
    EXPECT_EQ(runs(0)[0].state, VirtualPlacementRun::State::resolved);
}

TEST_F(PlaceholderRunsTest, ChildOfAVirtualPlacement) {
    transmit(1, 20, 40);
    transmit(2, 20, 60);
    send("a=p,U=1,i=1,p=1,c=4,r=2,q=2");
    // P and Q name the parent's image and placement; H and V shift the child by 2 columns and 1
    // row.
    send("a=p,i=2,p=5,P=1,Q=1,H=2,V=1,q=2");
    EXPECT_TRUE(draws().empty());  // no placeholder in view yet

    const std::string cells = "\x1b[38;2;0;0;1m\x1b[58;2;0;0;1m";
    t.write("\x1b[6;11H" + cells + placeholder({1, 1}) + placeholder({1, 2}));
    // Written second but higher up and further left. The child hangs from this run, at row 4 and
    // column 7, and not from the earlier one at row 5 and column 10.
    t.write("\x1b[5;8H" + cells + placeholder({0, 0}) + placeholder({0, 1}));
    std::vector<PlacementDraw> list = draws();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].imageId, 2u);
    EXPECT_EQ(list[0].placementId, 5u);
    EXPECT_EQ(list[0].kind, PlacementDraw::Kind::relative);
    EXPECT_EQ(list[0].viewportRow, 4 + 1);
    EXPECT_EQ(list[0].viewportColumn, 7 + 2);

    // The placeholders scroll: the child follows them.
    const uint64_t before = generation();
    // Two line feeds on the last row scroll the screen by two, which takes the placeholders from
    // row 4 to row 2.
    t.write("\x1b[24;1H\n\n");
    list = draws();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].viewportRow, 2 + 1);
    EXPECT_GT(generation(), before);
    ASSERT_EQ(runs(2).size(), 1u);
    EXPECT_EQ(runs(2)[0].column, 7u);

    // Overwritten placeholders: nothing left to hang from.
    t.write("\x1b[2J");
    EXPECT_TRUE(draws().empty());
}

TEST_F(PlaceholderRunsTest, GenerationStableWhileNothingChanges) {
    transmit(1, 20, 40);
    send("a=p,U=1,i=1,p=1,c=4,r=2,q=2");
    t.write("\x1b[38;2;0;0;1m\x1b[58;2;0;0;1m" + placeholder({0, 0}) + placeholder({0, 1}) +
            "\x1b[20;1H");
    update();
    const uint64_t shown = generation();
    update();
    update();
    EXPECT_EQ(generation(), shown);
    // This row is rebuilt, but it has no runs before or after, so the generation must stay.
    t.write("\x1b[m\x1b[10;1Hplain text");  // a row without placeholders
    update();
    EXPECT_EQ(generation(), shown);
    // The colours were reset above and have to be set again; with other ids this cell would start
    // a second run instead of making the first one 3 cells long.
    t.write("\x1b[1;3H\x1b[38;2;0;0;1m\x1b[58;2;0;0;1m" + placeholder({0, 2}));
    update();
    EXPECT_GT(generation(), shown);
    ASSERT_EQ(runs(0).size(), 1u);
    EXPECT_EQ(runs(0)[0].cells, 3u);
}

}  // namespace
}  // namespace zaririrovi
