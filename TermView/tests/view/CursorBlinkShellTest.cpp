#include <QImage>
#include <QLineEdit>
#include <QMainWindow>
#include <QVBoxLayout>
#include <QtTest/QTest>

#include "TermSession/session/TerminalSession.h"
#include "TermView/tests/support/ViewTestSupport.h"
#include "TermView/view/TerminalView.h"

// The cursor's blink over a real shell in a shown window, on a clock the test moves: the program
// asks for a blinking cursor, it blinks, stops after idleness and starts again on a key; without
// the keyboard it is a hollow block that does not blink. The frames are read back as pictures.
namespace TermView::Testing {
namespace {

using namespace std::chrono_literals;

class CursorBlinkShellTest : public ::testing::Test {
  protected:
    void SetUp() override {
        application();
        session = std::make_shared<TermSession::TerminalSession>(100, 30, plainBash(folder.path()),
                                                                 false);
        session->start(nullptr, nullptr);
        window = std::make_unique<QMainWindow>();
        auto* central = new QWidget;
        auto* layout = new QVBoxLayout(central);
        view = new TerminalView(session);
        view->cursorClock = [this] { return now; };
        other = new QLineEdit;
        layout->addWidget(view);
        layout->addWidget(other);
        window->setCentralWidget(central);
        window->resize(900, 560);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        view->setFocus();
        ASSERT_TRUE(eventuallyInQt([&] { return view->isSurfaceVisible() && view->hasFocus(); }));
        ASSERT_TRUE(eventuallyInQt([&] { return screenShows(*session->engine(), "ombry$"); }))
            << screenText(*session->engine());
    }

    void type(const QString& text) {
        QTest::keyClicks(view, text);
        QTest::keyClick(view, Qt::Key_Return);
    }

    // The clock moved on, and what its timer would do then.
    void advanceTo(std::chrono::steady_clock::duration since) {
        now = start + since;
        view->updateCursorLook();
        processEvents();
    }

    // Pixels of the cursor's cell in the frame as it is drawn now: its centre, the middle of its
    // left edge and the middle of its bottom edge, beside a blank cell's colour.
    struct CursorPixels {
        QRgb centre, left, bottom, blank;
    };
    CursorPixels cursorPixels() {
        // Every change drawn (the frame tick pauses once nothing is left), so the view knows
        // where the cursor is.
        EXPECT_TRUE(eventuallyInQt([&] {
            return !session->needsRender().isRaised() && !view->isFrameTickRunning() &&
                   view->renderedCursorPosition().has_value();
        }));
        const auto cell = view->renderedCursorPosition().value_or(TermRender::TerminalCursorPosition{});
        const QImage frame = view->grabFramebuffer();
        EXPECT_FALSE(frame.isNull());
        const auto& geo = view->geo();
        const float w = geo.metrics.cellWidth, h = geo.metrics.cellHeight;
        const float x = geo.paddingX + static_cast<float>(cell.column) * w;
        const float y = geo.paddingY + static_cast<float>(cell.row) * h;
        const auto at = [&](float px, float py) {
            return frame.pixel(static_cast<int>(px), static_cast<int>(py));
        };
        return {at(x + w / 2, y + h / 2), at(x, y + h / 2), at(x + w / 2, y + h - 1),
                at(x + w / 2, y + h * 5 / 2)};
    }

    ScratchFolder folder;
    std::shared_ptr<TermSession::TerminalSession> session;
    std::unique_ptr<QMainWindow> window;
    TerminalView* view = nullptr;
    QLineEdit* other = nullptr;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point now = start;
};

TEST_F(CursorBlinkShellTest, ABlinkingCursorBlinksStopsWhenIdleAndStartsAgainOnAKey) {
    // A steady cursor (the default) never blinks: no timer, no frames for it.
    EXPECT_FALSE(view->isCursorBlinking());
    EXPECT_FALSE(view->cursorBlinkPending());
    const CursorPixels steady = cursorPixels();
    EXPECT_EQ(steady.centre, steady.left);
    EXPECT_NE(steady.centre, steady.blank);

    type("printf '\\033[1 q'");
    ASSERT_TRUE(eventuallyInQt([&] { return view->isCursorBlinking(); }));
    EXPECT_TRUE(view->cursorBlinkPending());
    EXPECT_FALSE(view->cursorLook().blinkOff);
    EXPECT_EQ(cursorPixels().centre, steady.centre);

    // The phase starts where the request was seen; the off phase shows the blank cell.
    advanceTo(CursorBlink::interval + 10ms);
    EXPECT_TRUE(view->cursorLook().blinkOff);
    EXPECT_EQ(cursorPixels().centre, steady.blank);
    advanceTo(2 * CursorBlink::interval + 10ms);
    EXPECT_FALSE(view->cursorLook().blinkOff);
    EXPECT_EQ(cursorPixels().centre, steady.centre);
    advanceTo(3 * CursorBlink::interval + 10ms);
    EXPECT_TRUE(view->cursorLook().blinkOff);

    // Idle past the limit: shown, and nothing more scheduled.
    advanceTo(CursorBlink::idleLimit + 10ms);
    EXPECT_FALSE(view->isCursorBlinking());
    EXPECT_FALSE(view->cursorLook().blinkOff);
    EXPECT_FALSE(view->cursorBlinkPending());
    EXPECT_EQ(cursorPixels().centre, steady.centre);

    // A key starts the phase again, shown first.
    QTest::keyClick(view, Qt::Key_X);
    EXPECT_TRUE(view->isCursorBlinking());
    EXPECT_TRUE(view->cursorBlinkPending());
    EXPECT_FALSE(view->cursorLook().blinkOff);
    start = now;
    advanceTo(CursorBlink::interval + 10ms);
    EXPECT_TRUE(view->cursorLook().blinkOff);

    // Back to a steady cursor: shown, no timer.
    QTest::keyClick(view, Qt::Key_Backspace);
    type("printf '\\033[2 q'");
    ASSERT_TRUE(eventuallyInQt([&] { return !view->isCursorBlinking(); }));
    EXPECT_FALSE(view->cursorLook().blinkOff);
    EXPECT_FALSE(view->cursorBlinkPending());
}

TEST_F(CursorBlinkShellTest, WithoutTheKeyboardTheCursorIsAStillHollowBlockAndAStyleSetMeanwhileShowsOnReturn) {
    type("printf '\\033[1 q'");
    ASSERT_TRUE(eventuallyInQt([&] { return view->isCursorBlinking(); }));
    // The shell sets a steady underline a moment after the keyboard has gone elsewhere.
    type("sleep 0.3; printf '\\033[4 q'");
    other->setFocus();
    ASSERT_TRUE(eventuallyInQt([&] { return !view->hasFocus(); }));
    EXPECT_FALSE(view->cursorLook().focused);
    EXPECT_FALSE(view->isCursorBlinking());
    EXPECT_FALSE(view->cursorBlinkPending());
    const CursorPixels hollow = cursorPixels();
    EXPECT_EQ(hollow.centre, hollow.blank);
    EXPECT_NE(hollow.left, hollow.blank);
    EXPECT_NE(hollow.bottom, hollow.blank);
    // However long it waits, an unfocused cursor stays drawn.
    advanceTo(CursorBlink::interval + 10ms);
    EXPECT_FALSE(view->cursorLook().blinkOff);

    ASSERT_TRUE(eventuallyInQt([&] { return screenShows(*session->engine(), "4 q'\nombry$"); }))
        << screenText(*session->engine());
    const CursorPixels stillHollow = cursorPixels();
    EXPECT_NE(stillHollow.left, stillHollow.blank);

    view->setFocus();
    ASSERT_TRUE(eventuallyInQt([&] { return view->hasFocus(); }));
    EXPECT_TRUE(view->cursorLook().focused);
    const CursorPixels underline = cursorPixels();
    EXPECT_NE(underline.bottom, underline.blank);
    EXPECT_EQ(underline.centre, underline.blank);
    EXPECT_EQ(underline.left, underline.blank);
    EXPECT_FALSE(view->isCursorBlinking());
}

}  // namespace
}  // namespace TermView::Testing
