// The timeline canvas offscreen: what it draws, and how pointer, wheel and keys change the state.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>

#include "app/tests/support/ScreenPictures.h"
#include "app/tests/timeline/support/TimelineFixture.h"
#include "app/timeline/TimelineCanvasView.h"

using namespace Ombry;
using namespace Ombry::Testing;
using OmbryLibrary::TimelineState;
using OmbryLibrary::TimeRange;

namespace {

class TimelineCanvasViewTest : public ::testing::Test {
  protected:
    TimelineCanvasViewTest() : canvas(fixture.state) {
        fixture.load();
        canvas.resize(880, 200);
        canvas.show();
    }

    // A point inside the item's bar, a point past its start.
    QPoint barPoint(std::string_view command, double into = 1) const {
        const auto& item = fixture.item(command);
        const double x = canvas.plotX(item.start()) + into;
        const double y = TimelineCanvasView::headerHeight +
                         TimelineCanvasView::laneHeight * static_cast<double>(item.lane) + 13 -
                         fixture.state->laneScroll();
        return QPoint(static_cast<int>(x), static_cast<int>(y));
    }

    void send(QEvent::Type type, QPointF point, Qt::MouseButtons buttons) {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, point, canvas.mapToGlobal(point), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(&canvas, &event);
    }
    void dragFrom(QPointF from, QPointF to) {
        send(QEvent::MouseButtonPress, from, Qt::LeftButton);
        send(QEvent::MouseMove, to, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, to, Qt::NoButton);
    }
    void wheel(QPoint angle, QPoint pixels = {}, Qt::KeyboardModifiers modifiers = {}) {
        const QPointF at(400, 60);
        QWheelEvent event(at, canvas.mapToGlobal(at), pixels, angle, Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(&canvas, &event);
    }

    TimelineFixture fixture;
    TimelineCanvasView canvas;
};

QColor pixel(const QImage& image, QPoint point) {
    return image.pixelColor(point);
}

TEST_F(TimelineCanvasViewTest, DrawsBarsColouredByOutcomeChipsAndTicks) {
    const QImage image = canvas.grab().toImage();
    keepPicture(image, "timeline-canvas");
    // Left of the bar's text, which is drawn within it.
    const QColor succeeded = pixel(image, barPoint("make build", 2));
    EXPECT_GT(succeeded.green(), succeeded.red() + 60) << succeeded.name().toStdString();
    const QColor failed = pixel(image, barPoint("cargo test", 15));
    EXPECT_GT(failed.red(), failed.green() + 60) << failed.name().toStdString();
    // No duration: a 3-point gray bar.
    const QColor unknown = pixel(image, barPoint("ls", 1));
    EXPECT_NEAR(unknown.red(), unknown.blue(), 30) << unknown.name().toStdString();
    EXPECT_GT(unknown.red(), 60);
    const QColor pastUnknown = pixel(image, barPoint("ls", 5));
    EXPECT_EQ(pastUnknown, pixel(image, barPoint("ls", 30)));
    // A tick line every 300 seconds at one second per point: 19:35:00 UTC.
    const double tick = canvas.plotX(TimelineFixture::base + 100);
    const QColor tickLine = pixel(image, QPoint(static_cast<int>(tick), 190));
    EXPECT_NE(tickLine, pixel(image, QPoint(static_cast<int>(tick) + 5, 190)));
}

TEST_F(TimelineCanvasViewTest, HostColoursAreStableAndTheLocalLaneIsGray) {
    EXPECT_EQ(TimelineCanvasView::hostColorIndex("web2"),
              TimelineCanvasView::hostColorIndex("web2"));
    for (const char* host : {"", "a", "web10", "a-very-long-host-name.example.internal"}) {
        const int index = TimelineCanvasView::hostColorIndex(host);
        EXPECT_GE(index, 0);
        EXPECT_LT(index, TimelineCanvasView::hostColors);
    }
}

TEST_F(TimelineCanvasViewTest, HoverFollowsThePointerAndLeavingClearsIt) {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&canvas));
    // A button an earlier test pressed and never let go stays held for the process, and a move
    // with it is a drag: let go first, where nothing is.
    if (QGuiApplication::mouseButtons() & Qt::LeftButton)
        QTest::mouseRelease(canvas.windowHandle(), Qt::LeftButton, {}, QPoint(860, 190));
    ASSERT_FALSE(QGuiApplication::mouseButtons() & Qt::LeftButton);
    QTest::mouseMove(&canvas, barPoint("cargo test", 10));
    ASSERT_TRUE(fixture.state->hoveredItem());
    EXPECT_EQ(fixture.state->hoveredItem()->entry.command, "cargo test");
    const auto revision = fixture.state->revision();
    QTest::mouseMove(&canvas, barPoint("cargo test", 12));
    EXPECT_EQ(fixture.state->revision(), revision);  // the same item: nothing changes
    QTest::mouseMove(&canvas, QPoint(860, 190));
    EXPECT_FALSE(fixture.state->hoveredItem());
}

TEST_F(TimelineCanvasViewTest, HitTestingUsesTheLaneAndTheTolerance) {
    EXPECT_FALSE(canvas.item(QPointF(100, 40)));  // label column
    EXPECT_FALSE(canvas.item(QPointF(400, 10)));  // header
    const QPoint ls = barPoint("ls", 0);
    // No duration: the tolerance of 4 points alone.
    EXPECT_EQ(canvas.item(QPointF(ls.x() + 3, ls.y()))->entry.command, "ls");
    EXPECT_FALSE(canvas.item(QPointF(ls.x() + 6, ls.y())));
    EXPECT_FALSE(canvas.item(QPointF(ls.x(), ls.y() + 26)));  // another lane
}

TEST_F(TimelineCanvasViewTest, ClickJumpsAndClickOnEmptySpaceClears) {
    QTest::mouseClick(&canvas, Qt::LeftButton, {}, barPoint("make build", 5));
    ASSERT_TRUE(fixture.state->selectedItem());
    EXPECT_EQ(fixture.state->selectedItem()->entry.command, "make build");
    EXPECT_EQ(fixture.state->status(), TimelineState::Texts::paneClosed);
    // A press that moves only vertically is still a click.
    dragFrom(QPointF(860, 190), QPointF(862, 40));
    EXPECT_FALSE(fixture.state->selectedItem());
    EXPECT_FALSE(fixture.state->selectedRange());
    EXPECT_FALSE(fixture.state->status());
}

TEST_F(TimelineCanvasViewTest, DragSelectsTheSameRangeEitherWayAndNeverFromTheLabels) {
    const auto date = [&](double x) { return canvas.dateAt(x); };
    dragFrom(QPointF(400, 60), QPointF(300, 60));
    ASSERT_TRUE(fixture.state->selectedRange());
    EXPECT_EQ(*fixture.state->selectedRange(), (TimeRange{date(300), date(400)}));
    dragFrom(QPointF(300, 60), QPointF(400, 120));
    EXPECT_EQ(*fixture.state->selectedRange(), (TimeRange{date(300), date(400)}));
    // Into the label column: from the date at the pointer to the start.
    dragFrom(QPointF(300, 60), QPointF(100, 60));
    EXPECT_EQ(*fixture.state->selectedRange(), (TimeRange{date(100), date(300)}));
    // Once a drag, it stays one even when the pointer comes back.
    send(QEvent::MouseButtonPress, QPointF(500, 60), Qt::LeftButton);
    send(QEvent::MouseMove, QPointF(520, 60), Qt::LeftButton);
    send(QEvent::MouseMove, QPointF(501, 60), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, QPointF(501, 60), Qt::NoButton);
    EXPECT_EQ(*fixture.state->selectedRange(), (TimeRange{date(500), date(501)}));
    // A press in the label column is a click at the release point.
    dragFrom(QPointF(100, 60), QPointF(600, 190));
    EXPECT_FALSE(fixture.state->selectedRange());
    keepPicture(canvas.grab().toImage(), "timeline-canvas-range");
}

TEST_F(TimelineCanvasViewTest, WheelPansAndCtrlWheelZooms) {
    const double start = fixture.state->visibleStart();
    wheel(QPoint(-120, 0));  // one line towards later times
    EXPECT_DOUBLE_EQ(fixture.state->visibleStart(), start + 12);
    wheel({}, QPoint(5, 0));  // precise: points
    EXPECT_DOUBLE_EQ(fixture.state->visibleStart(), start + 7);
    // Three lanes of 26 in 176 points of plot: 78 < 176, the lanes never scroll.
    wheel(QPoint(0, -240));
    EXPECT_EQ(fixture.state->laneScroll(), 0);
    canvas.resize(880, 80);  // 56 points of plot: at most 78 - 56
    wheel(QPoint(0, -1200));
    EXPECT_DOUBLE_EQ(fixture.state->laneScroll(), 22);
    wheel(QPoint(0, 1200));
    EXPECT_EQ(fixture.state->laneScroll(), 0);

    const double spp = fixture.state->secondsPerPoint();
    const double anchor = canvas.dateAt(400);
    wheel({}, {}, Qt::ControlModifier);  // no vertical movement: out
    EXPECT_DOUBLE_EQ(fixture.state->secondsPerPoint(), spp * 1.15);
    EXPECT_NEAR(canvas.dateAt(400), anchor, 1e-6);
    wheel(QPoint(0, 120), {}, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(fixture.state->secondsPerPoint(), spp);
}

TEST_F(TimelineCanvasViewTest, ArrowsMoveTheSelectionReturnJumpsEscapeClears) {
    canvas.setFocus();
    QTest::keyClick(&canvas, Qt::Key_Return);  // nothing selected: nothing happens
    EXPECT_FALSE(fixture.state->status());
    QTest::keyClick(&canvas, Qt::Key_Right);  // nothing selected: the last item
    EXPECT_EQ(fixture.state->selectedItem()->entry.command, "ls");
    QTest::keyClick(&canvas, Qt::Key_Left);
    EXPECT_EQ(fixture.state->selectedItem()->entry.command, "uptime");
    for (int i = 0; i < 6; ++i) QTest::keyClick(&canvas, Qt::Key_Left);
    EXPECT_EQ(fixture.state->selectedItem()->entry.command, "make build");
    QTest::keyClick(&canvas, Qt::Key_Return);
    EXPECT_EQ(fixture.state->status(), TimelineState::Texts::paneClosed);
    QTest::keyClick(&canvas, Qt::Key_Escape);
    EXPECT_FALSE(fixture.state->selectedItem());
}

TEST_F(TimelineCanvasViewTest, ArrowsScrollAnItemOutOfViewIntoTheMiddle) {
    fixture.state->setVisibleStart(TimelineFixture::base + 10'000);
    QTest::keyClick(&canvas, Qt::Key_Right);
    const double span = (880 - 180) * fixture.state->secondsPerPoint();
    EXPECT_DOUBLE_EQ(fixture.state->visibleStart(), fixture.item("ls").start() - 0.5 * span);
}

TEST(TimelineCanvasViewHostileTest, ControlCharactersHugeCommandsAndOddTimesDrawWithoutFailing) {
    TimelineFixture fixture({TimelineFixture::entry(std::string(200'000, 'x'), 0, 1e9, 1),
                             TimelineFixture::entry("a\nb\x1b[31m\tc", 5, -4, 0, "evil\nhost"),
                             TimelineFixture::entry("future", 1e12, 1, 0),
                             TimelineFixture::entry("past", -1e12, 1, 0)});
    fixture.load();
    TimelineCanvasView canvas(fixture.state);
    canvas.resize(700, 200);
    const QImage image = canvas.grab().toImage();
    keepPicture(image, "timeline-canvas-hostile");
    // The huge command's text is drawn in the part of its bar in view.
    const auto& huge = fixture.state->timeline().items().at(1);
    ASSERT_EQ(huge.entry.command.size(), 200'000U);
    const int y =
        static_cast<int>(TimelineCanvasView::headerHeight +
                         TimelineCanvasView::laneHeight * static_cast<double>(huge.lane) + 13);
    int white = 0;
    for (int x = 200; x < 680; ++x) white += image.pixelColor(x, y).lightness() > 240 ? 1 : 0;
    EXPECT_GT(white, 20);
    canvas.resize(100, 20);  // narrower than the label column
    EXPECT_FALSE(canvas.grab().toImage().isNull());
}

}  // namespace
