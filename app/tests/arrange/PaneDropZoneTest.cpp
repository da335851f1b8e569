// The drop zone's band rule, hit test, preview rectangles and spoken sentences, as tables.
#include <gtest/gtest.h>

#include "app/arrange/PaneDropZone.h"

using Ombry::PaneDropZone;
using TermMux::SplitDirection;
using OmbryLibrary::LayoutRect;

TEST(PaneDropZoneTest, BandIsAQuarterHeldBetween48And160AndAtMostFortyPercent) {
    const struct {
        double length, band;
    } cases[] = {{0, 0},       {100, 40},  {119, 47.6},   {120, 48},  {150, 48},  {192, 48},
                 {193, 48.25}, {400, 100}, {639, 159.75}, {640, 160}, {1000, 160}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(PaneDropZone::band(c.length), c.band) << c.length;
}

TEST(PaneDropZoneTest, ZoneAtAPoint) {
    const LayoutRect pane{0, 0, 400, 300};      // bands 100 and 75
    const LayoutRect square{10, 20, 400, 400};  // bands 100 and 100
    const struct {
        LayoutRect frame;
        double x, y;
        PaneDropZone zone;
    } cases[] = {
        {pane, 50, 150, PaneDropZone::side(SplitDirection::left)},
        {pane, 30, 20, PaneDropZone::side(SplitDirection::up)},  // 20/75 < 30/100
        {pane, 200, 150, PaneDropZone::center()},
        {pane, 100, 150, PaneDropZone::center()},  // a fraction of exactly 1 is outside
        {pane, 99.9, 150, PaneDropZone::side(SplitDirection::left)},
        {pane, 350, 150, PaneDropZone::side(SplitDirection::right)},
        {pane, 200, 290, PaneDropZone::side(SplitDirection::down)},
        {pane, 0, 150, PaneDropZone::side(SplitDirection::left)},  // on the edge: fraction 0
        {pane, -1, 150, PaneDropZone::center()},                   // outside the frame
        // Ties: left beats up, right beats up and down.
        {square, 60, 70, PaneDropZone::side(SplitDirection::left)},
        {square, 360, 70, PaneDropZone::side(SplitDirection::right)},
        {square, 360, 370, PaneDropZone::side(SplitDirection::right)},
        {square, 210, 370, PaneDropZone::side(SplitDirection::down)},
        {LayoutRect{0, 0, 0, 0}, 0, 0, PaneDropZone::center()},  // an empty frame has no band
    };
    for (const auto& c : cases)
        EXPECT_EQ(PaneDropZone::zone(c.x, c.y, c.frame), c.zone) << c.x << "," << c.y;
}

TEST(PaneDropZoneTest, PreviewRectanglesAndSentences) {
    const LayoutRect frame{10, 20, 400, 300};
    const struct {
        PaneDropZone zone;
        LayoutRect preview;
        const char* sentence;
    } cases[] = {
        {PaneDropZone::side(SplitDirection::left),
         {10, 20, 200, 300},
         "Place to the left of \u201Cbuild\u201D"},
        {PaneDropZone::side(SplitDirection::right),
         {210, 20, 200, 300},
         "Place to the right of \u201Cbuild\u201D"},
        {PaneDropZone::side(SplitDirection::up),
         {10, 20, 400, 150},
         "Place above \u201Cbuild\u201D"},
        {PaneDropZone::side(SplitDirection::down),
         {10, 170, 400, 150},
         "Place below \u201Cbuild\u201D"},
        {PaneDropZone::center(), frame, "Swap with \u201Cbuild\u201D"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.zone.previewRect(frame), c.preview) << c.sentence;
        EXPECT_EQ(c.zone.spokenDescription(QStringLiteral("build")), QString::fromUtf8(c.sentence));
    }
}
