#include <gtest/gtest.h>

#include <QApplication>
#include <QKeySequenceEdit>
#include <QObject>
#include <chrono>

#include "app/menu/ActionResponder.h"
#include "app/menu/MenuDispatcher.h"
#include "app/quick/QuickTerminalController.h"
#include "app/quick/QuickTerminalPanel.h"
#include "app/settings/ConfigurationWindow.h"
#include "app/tabs/TabContentView.h"
#include "app/tests/support/MenuBarApplication.h"
#include "app/tests/support/PaneScreen.h"
#include "app/tests/support/QtApp.h"
#include "app/tests/support/TestWorkspace.h"
#include "app/window/TerminalWindow.h"

using namespace Ombry;
using Ombry::Testing::spinUntil;
using Ombry::Testing::xdotool;

namespace {

// The end of the responder chain in the delegate's place: counts the Quit actions it is sent
// instead of quitting the test program.
class QuitCounter final : public QObject, public ActionResponder {
  public:
    bool respondsTo(std::string_view action) const override { return action == "terminate:"; }
    void perform(std::string_view, int) override { ++quits; }
    int quits = 0;
};

// The application with its first terminal window and the quick terminal; Quit reaches the
// counter.
class QuitKeyDisplayTest : public ::testing::Test, protected Ombry::Testing::MenuBarApplication {
  protected:
    QuitKeyDisplayTest() {
        launch();
        MenuDispatcher::shared().setApplicationResponder(&counter);
    }
    ~QuitKeyDisplayTest() override {
        MenuDispatcher::shared().setApplicationResponder(&delegate);
        quick.close();
    }
    PaneView* quickPane() const {
        auto* content = quick.content();
        return content ? static_cast<TabContentView*>(content->view)->focused() : nullptr;
    }
    // Ctrl+Shift+Q as X key events to whatever window has the focus; true when Quit ran.
    bool quitKeyQuits() {
        const int before = counter.quits;
        xdotool({"key", "--clearmodifiers", "ctrl+shift+q"});
        return spinUntil([&] { return counter.quits == before + 1; });
    }

    QuitCounter counter;
    QuickTerminalController quick{QuickTerminalController::tabContentMaker(
        Ombry::Testing::testTabServices(), Ombry::Testing::testWorkspace())};
};

}  // namespace

// Quit's keys reach it from every window a person types in: the terminal window (through its
// bar), the quick terminal's panel and the Settings window (neither has the bar), and the
// terminal window again once they are gone. From a window without the bar, a pane's command
// (Close Pane) never reaches the terminal window behind it, and a widget that takes every key
// (a shortcut recorder) keeps them.
TEST_F(QuitKeyDisplayTest, QuitKeysQuitFromEveryWindow) {
    ASSERT_TRUE(manager.up) << manager.log;
    ASSERT_EQ(delegate.windows().size(), 1u);
    TerminalWindow* window = delegate.windows().front();
    PaneView* pane = window->content()->focused();
    const auto terminalFocused = [&] {
        return TerminalWindow::keyTerminalWindow(*window->workspace()) == window &&
               pane->surfaceHasFocus();
    };
    ASSERT_TRUE(spinUntil(terminalFocused));
    EXPECT_TRUE(quitKeyQuits()) << "terminal window";

    quick.toggle(false);
    ASSERT_TRUE(spinUntil([&] {
        return quick.panel() && quick.panel()->isActiveWindow() && quickPane() &&
               quickPane()->surfaceHasFocus();
    }));
    EXPECT_TRUE(quitKeyQuits()) << "quick terminal";
    quick.toggle(false);
    ASSERT_TRUE(spinUntil([&] { return !quick.isVisible(); }));

    ConfigurationWindow settingsWindow(*configuration);
    settingsWindow.show();
    settingsWindow.activateWindow();
    ASSERT_TRUE(spinUntil([&] { return settingsWindow.isActiveWindow(); }));
    EXPECT_TRUE(quitKeyQuits()) << "Settings";
    // A pane's command pressed there reaches no pane of the terminal window behind.
    xdotool({"key", "--clearmodifiers", "ctrl+shift+w"});
    Ombry::Testing::spinFor(std::chrono::milliseconds(300));
    ASSERT_EQ(window->content()->panes().size(), 1u);
    settingsWindow.close();

    // A widget that claims every key for itself keeps Quit's too.
    QKeySequenceEdit recorder;
    recorder.show();
    recorder.activateWindow();
    recorder.setFocus();
    ASSERT_TRUE(spinUntil([&] { return recorder.isActiveWindow() && recorder.hasFocus(); }));
    EXPECT_FALSE(quitKeyQuits()) << "shortcut recorder";
    EXPECT_EQ(recorder.keySequence(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Q));
    recorder.close();

    window->makeKeyAndOrderFront();
    ASSERT_TRUE(spinUntil(terminalFocused));
    EXPECT_TRUE(quitKeyQuits()) << "terminal window after the others closed";
}
