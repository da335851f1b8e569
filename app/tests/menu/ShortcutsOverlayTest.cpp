/*
 * Runs the shortcuts sheet against a launched application with a real terminal window. Holding the
 * Command combination, Ctrl+Shift, for 0.8 s shows the sheet; letting go, another key, a click or
 * loss of activation hides it or cancels the wait. The fixture launches the application, waits for
 * its window to become key and then installs the overlay. The tests send key and mouse events to
 * the native window and run the event loop while a hold is pending.
 */
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWindow>

#include "app/entry/AppDelegate.h"
#include "app/menu/MainMenu.h"
#include "app/menu/ShortcutsOverlay.h"
#include "app/tabgroup/TabGroupWindow.h"
#include "app/tests/support/BashPane.h"
#include "app/tests/support/QtApp.h"
#include "app/tests/support/TestWorkspaceServices.h"
#include "app/window/TerminalWindow.h"

using namespace Ombry;
using Ombry::Testing::spinUntil;

namespace {

// Key events as the window system delivers them: to the window first.
bool sendKey(QWindow* window, QEvent::Type type, int key, Qt::KeyboardModifiers held) {
    // sendEvent delivers before it returns, so the event can live on the stack and callers can
    // check the overlay at once.
    QKeyEvent event(type, key, held);
    QCoreApplication::sendEvent(window, &event);
    return event.isAccepted();
}

// Members are destroyed in reverse order, so the overlay goes before the delegate and the bar it
// was given. It must also stay declared after delegate, whose workspace initialises it.
struct OverlayFixture {
    OverlayFixture() {
        Ombry::Testing::qtApp();
        Ombry::Testing::useBashPanes();
        delegate.applicationDidFinishLaunching();
        window = delegate.windows().front();
        spinUntil(
            [&] { return TerminalWindow::keyTerminalWindow(*window->workspace()) == window; });
        overlay.install([this] { return bar.get(); });
        // Sent events don't change the keyboard state Qt reports, so the overlay is told to read
        // held instead.
        overlay.currentModifiers = [this] { return held; };
        // windowHandle() is null until the widget has a native window, so it is read only after
        // the wait above.
        handle = window->tabGroup()->windowHandle();
    }
    ~OverlayFixture() {
        // Iterates over a copy, because closing a window may change the delegate's own list.
        for (auto* each : std::vector<TerminalWindow*>(delegate.windows())) each->close();
        Ombry::Testing::spinFor(std::chrono::milliseconds(50));
    }
    // Presses Ctrl, then Shift: the Command combination alone.
    void holdCommand() {
        // held is updated before each event, so that the overlay sees the new state if it asks
        // during delivery. The event itself carries the modifiers from before the press: Shift
        // arrives with Ctrl only.
        held = Qt::ControlModifier;
        sendKey(handle, QEvent::KeyPress, Qt::Key_Control, {});
        held |= Qt::ShiftModifier;
        sendKey(handle, QEvent::KeyPress, Qt::Key_Shift, Qt::ControlModifier);
    }
    void releaseCommand() {
        held = {};
        sendKey(handle, QEvent::KeyRelease, Qt::Key_Shift, Qt::ControlModifier | Qt::ShiftModifier);
    }

    std::shared_ptr<Menu> bar = MainMenu::make(false);
    AppDelegate delegate{Ombry::Testing::ownWorkspaceServices()};
    TerminalWindow* window = nullptr;
    ShortcutsOverlay overlay{delegate.workspace()};
    QWindow* handle = nullptr;
    Qt::KeyboardModifiers held;
};

}  // namespace

TEST(ShortcutsOverlayTest, HoldShowsReleaseHides) {
    OverlayFixture fixture;
    ASSERT_EQ(TerminalWindow::keyTerminalWindow(*fixture.window->workspace()), fixture.window);
    // Released before 0.8 s: nothing.
    fixture.holdCommand();
    // The wait has begun but the sheet is not up yet; releasing now must end the wait.
    EXPECT_TRUE(fixture.overlay.holdPending());
    fixture.releaseCommand();
    EXPECT_FALSE(fixture.overlay.holdPending());
    EXPECT_FALSE(fixture.overlay.isShown());

    fixture.holdCommand();
    // Five seconds is only an upper limit that leaves room for a slow machine; spinning ends once
    // the sheet is shown.
    ASSERT_TRUE(spinUntil([&] { return fixture.overlay.isShown(); }, std::chrono::seconds(5)));
    EXPECT_TRUE(fixture.overlay.shownByHold());
    fixture.releaseCommand();
    EXPECT_FALSE(fixture.overlay.isShown());
}

TEST(ShortcutsOverlayTest, OtherModifiersKeysAndClicksCancelOrHide) {
    OverlayFixture fixture;
    // Alt as well disqualifies the hold.
    fixture.holdCommand();
    // held stays at Ctrl+Shift, so the Alt key press itself has to end the hold.
    sendKey(fixture.handle, QEvent::KeyPress, Qt::Key_Alt, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(fixture.overlay.holdPending());

    // A shortcut pressed while the sheet shows hides it and goes on to the window.
    fixture.holdCommand();
    ASSERT_TRUE(spinUntil([&] { return fixture.overlay.isShown(); }, std::chrono::seconds(5)));
    sendKey(fixture.handle, QEvent::KeyPress, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(fixture.overlay.isShown());

    // A click hides it.
    fixture.holdCommand();
    ASSERT_TRUE(spinUntil([&] { return fixture.overlay.isShown(); }, std::chrono::seconds(5)));
    QMouseEvent click(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton,
                      Qt::LeftButton, Qt::ControlModifier | Qt::ShiftModifier);
    QCoreApplication::sendEvent(fixture.handle, &click);
    EXPECT_FALSE(fixture.overlay.isShown());
}

TEST(ShortcutsOverlayTest, EscapeHidesAndIsSwallowedOnlyWhileShown) {
    OverlayFixture fixture;
    fixture.holdCommand();
    ASSERT_TRUE(spinUntil([&] { return fixture.overlay.isShown(); }, std::chrono::seconds(5)));
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::ControlModifier | Qt::ShiftModifier);
    // Calls the filter directly, because its return value tells whether the event was swallowed.
    EXPECT_TRUE(fixture.overlay.eventFilter(fixture.handle, &escape));
    EXPECT_FALSE(fixture.overlay.isShown());
    QKeyEvent again(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // With the sheet gone, Escape must pass through to the window, since terminal programs use it.
    EXPECT_FALSE(fixture.overlay.eventFilter(fixture.handle, &again));

    // Its window stops being active: gone.
    fixture.overlay.show();
    ASSERT_TRUE(fixture.overlay.isShown());
    QEvent deactivate(QEvent::WindowDeactivate);
    // Sent to the tab group widget rather than the native window handle that the key events use.
    QCoreApplication::sendEvent(fixture.window->tabGroup(), &deactivate);
    EXPECT_FALSE(fixture.overlay.isShown());
}
