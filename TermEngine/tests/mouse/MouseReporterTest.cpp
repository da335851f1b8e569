/*
 * Checks which mouse events reach the program and in what bytes. Each test switches tracking and
 * format modes by feeding escape sequences to the engine, then sends pixel positions through a
 * reporter made from that engine. The returned bool tells whether the event was reported, and the
 * bytes are read back from the fixture. Modes persist within a test, so they must be fed before
 * the events.
 */
#include <gtest/gtest.h>

#include "TermEngine/mouse/MouseReporter.h"
#include "TermEngine/tests/EngineFixture.h"

using namespace TermEngine::Testing;
using TermEngine::MouseReporter;
using Action = MouseReporter::Action;
using Button = MouseReporter::Button;

namespace {

// 80x24 cells of 10x20 pixels, no padding.
const MouseReporter::Geometry kGeometry{800, 480, 10, 20, 0, 0, 0, 0};

class MouseReporting : public EngineFixture {
  protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // The reporter comes from engine_, so the base SetUp has to run first.
        reporter_ = engine_->makeMouseReporter();
    }
    bool report(Action action, Button button, double x, double y, bool held = false,
                const MouseReporter::Geometry& geometry = kGeometry) {
        return reporter_->report(action, button, x, y, 0, held, geometry);
    }
    std::unique_ptr<MouseReporter> reporter_;
};

TEST_F(MouseReporting, NothingIsReportedWithTrackingOff) {
    EXPECT_FALSE(engine_->isMouseReportingActive());
    EXPECT_FALSE(report(Action::press, Button::left, 5, 5));
    EXPECT_EQ(writes_, 0);
}

TEST_F(MouseReporting, PressAndReleaseInTheProgramsFormat) {
    feed("\x1b[?1000h\x1b[?1006h");
    EXPECT_TRUE(engine_->isMouseReportingActive());
    EXPECT_TRUE(report(Action::press, Button::left, 25, 45));
    // Cells count from 1: x 25 / 10 gives index 2, y 45 / 20 gives index 2, hence 3;3. The final M
    // marks a press, m a release.
    EXPECT_EQ(takeWritten(), "\x1b[<0;3;3M");
    EXPECT_TRUE(report(Action::release, Button::left, 25, 45));
    EXPECT_EQ(takeWritten(), "\x1b[<0;3;3m");
    EXPECT_TRUE(report(Action::press, Button::wheelUp, 25, 45));
    EXPECT_EQ(takeWritten(), "\x1b[<64;3;3M");
}

TEST_F(MouseReporting, ZeroCellSizesAreAccepted) {
    feed("\x1b[?1000h\x1b[?1006h");
    const MouseReporter::Geometry zeroCells{800, 480, 0, 0, 0, 0, 0, 0};
    // Cell sizes of zero leave no cell to divide by, so only the fact of a report is checked, not
    // its coordinates.
    EXPECT_TRUE(report(Action::press, Button::left, 3, 2, false, zeroCells));
    EXPECT_FALSE(takeWritten().empty());
}

TEST_F(MouseReporting, MotionFollowsTheTrackingModeAndTheLastCell) {
    feed("\x1b[?1002h\x1b[?1006h");
    // Button-event tracking: a motion without a button is not reported.
    EXPECT_FALSE(report(Action::motion, Button::none, 25, 45));
    EXPECT_TRUE(report(Action::motion, Button::left, 25, 45, true));
    EXPECT_EQ(takeWritten(), "\x1b[<32;3;3M");
    // Within the same cell: not again.
    EXPECT_FALSE(report(Action::motion, Button::left, 27, 47, true));
    // x 35 crosses into column 4 while y 47 stays in row 3. The code 32 is the motion flag plus 0
    // for the left button.
    EXPECT_TRUE(report(Action::motion, Button::left, 35, 47, true));
    EXPECT_EQ(takeWritten(), "\x1b[<32;4;3M");
}

TEST_F(MouseReporting, PixelFormatReportsEveryMotion) {
    feed("\x1b[?1003h\x1b[?1016h");
    EXPECT_TRUE(report(Action::motion, Button::none, 25, 45));
    EXPECT_TRUE(report(Action::motion, Button::none, 26, 45));
    // Both positions lie in one cell, yet both are sent, in pixels. 35 is the motion flag 32 plus
    // 3 for no button.
    EXPECT_EQ(takeWritten(), "\x1b[<35;25;45M\x1b[<35;26;45M");
}

}  // namespace
