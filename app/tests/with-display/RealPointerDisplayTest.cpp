// The test support's real pointer on the test's X server: whatever a test leaves it doing, it
// lets go of its buttons and goes back to where it was.
#include <gtest/gtest.h>

#include <QCursor>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>
#include <utility>
#include <vector>

#include "app/tests/support/RealPointer.h"

namespace Ombry {
namespace {

using Testing::spinUntil;

// A point as a pair, which a failure prints as numbers.
std::pair<int, int> xy(QPoint point) {
    return {point.x(), point.y()};
}

// A plain window that keeps the kinds of the mouse button events it gets.
class PressRecorder final : public QWidget {
  public:
    std::vector<QEvent::Type> presses;

  protected:
    void mousePressEvent(QMouseEvent* event) override { presses.push_back(event->type()); }
    void mouseReleaseEvent(QMouseEvent* event) override { presses.push_back(event->type()); }
};

TEST(RealPointerDisplayTest, GoingLetsGoOfAHeldButtonAndPutsThePointerBack) {
    Testing::qtApp();
    const QPoint start = QCursor::pos();
    PressRecorder window;
    // Away from where the pointer starts, so it is only over the window while the test holds it.
    window.setGeometry(start.x() < 640 ? 900 : 100, 100, 200, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_FALSE(window.frameGeometry().contains(start));
    {
        Testing::RealPointer pointer;
        EXPECT_EQ(xy(pointer.start()), xy(start));
        const QPoint inside = window.mapToGlobal(window.rect().center());
        pointer.moveTo(inside);
        EXPECT_EQ(xy(QCursor::pos()), xy(inside));
        pointer.press(1);
        ASSERT_TRUE(spinUntil([&] { return window.presses.size() == 1; }));
        // Ends holding the button, as a test that fails half-way through a drag does.
    }
    EXPECT_EQ(xy(QCursor::pos()), xy(start));
    ASSERT_TRUE(spinUntil([&] { return window.presses.size() == 2; }));
    EXPECT_EQ(window.presses,
              (std::vector<QEvent::Type>{QEvent::MouseButtonPress, QEvent::MouseButtonRelease}));
}

}  // namespace
}  // namespace Ombry
