// Closing while a program runs, as a person meets it with real X keys (xdotool) in the
// application's window over real bash panes: an idle shell's tab closes without a question; a
// tab running `sleep` asks "Close this tab?" with Cancel the default and keeps the program on
// Escape; the window manager's close (Alt+F4) asks once for all of a window's tabs, naming how
// many programs end, and Close ends them; Quit asks "Quit Ombry?"; with terminal.confirm_close
// off in the settings file nothing is asked.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "TermMux/workspace/BusyPanes.h"
#include "app/tabgroup/TabGroupWindow.h"
#include "app/tabs/TabContentView.h"
#include "app/tests/support/MenuBarApplication.h"
#include "app/tests/support/PaneScreen.h"
#include "app/tests/support/QtApp.h"
#include "app/tests/support/RealPointer.h"
#include "app/tests/support/ScreenPictures.h"
#include "app/tests/support/TypedKeys.h"
#include "app/window/TerminalWindow.h"

using namespace Ombry;
using Ombry::Testing::spinFor;
using Ombry::Testing::spinUntil;
using Ombry::Testing::press;
using Ombry::Testing::typeLine;
using Ombry::Testing::xdotool;

namespace {

using namespace std::chrono_literals;

// Answers the application's modal questions as a person would, from inside their own loop:
// Escape, or a click on the named button with the pointer, once the box has the keyboard, and
// again while it stays open (a loaded window manager may not have given it the keys yet). What
// each asked is kept as "text | informative | default button".
class QuestionAnswerer {
  public:
    QuestionAnswerer() {
        timer_.setInterval(50);
        QObject::connect(&timer_, &QTimer::timeout, [this] { look(); });
        timer_.start();
    }
    // The answer to the next question: a button's text, or empty for Escape.
    QString answer;
    std::vector<std::string> asked;

  private:
    void look() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        if (box != answered_) {
            answered_ = box;
            lastTry_ = {};
            asked.push_back((box->text() + " | " + box->informativeText() + " | " +
                             (box->defaultButton() ? box->defaultButton()->text() : QString()))
                                .toStdString());
            Ombry::Testing::keepPicture(Ombry::Testing::onScreen(box),
                                        "close-question-" + std::to_string(asked.size()));
        }
        const auto now = std::chrono::steady_clock::now();
        if (!box->isActiveWindow() || now - lastTry_ < retryAfter) return;
        lastTry_ = now;
        if (answer.isEmpty()) {
            press("Escape");
            return;
        }
        for (auto* button : box->findChildren<QPushButton*>())
            if (button->text() == answer)
                pointer_.clickAt(button->mapToGlobal(button->rect().center()), 1);
    }
    static constexpr std::chrono::milliseconds retryAfter{1000};
    QTimer timer_;
    QPointer<QMessageBox> answered_;
    std::chrono::steady_clock::time_point lastTry_;
    Ombry::Testing::RealPointer pointer_;
};

class CloseQuestionDisplayTest : public ::testing::Test,
                                 protected Ombry::Testing::MenuBarApplication {
  protected:
    CloseQuestionDisplayTest() { launch(); }

    void SetUp() override {
        ASSERT_TRUE(manager.up) << manager.log;
        ASSERT_EQ(delegate.windows().size(), 1u);
        window = delegate.windows().front();
        ASSERT_TRUE(readyIn(window));
    }

    bool readyIn(TerminalWindow* tab) {
        PaneView* pane = tab->content()->focused();
        return spinUntil([&] { return pane->model().atPrompt; }, 30s) &&
               spinUntil([&] {
                   return TerminalWindow::keyTerminalWindow(*tab->workspace()) == tab &&
                          pane->surfaceHasFocus();
               });
    }
    // A new tab of the window, ready at its prompt.
    TerminalWindow* newTab() {
        const auto before = window->tabbedWindows().size();
        press("ctrl+shift+t");
        if (!spinUntil([&] { return window->tabbedWindows().size() == before + 1; })) return nullptr;
        auto* tab = qobject_cast<TerminalWindow*>(window->tabGroup()->selectedWindow());
        return tab && readyIn(tab) ? tab : nullptr;
    }
    // Starts `sleep` in the tab's pane; the program it runs, once busy.
    std::shared_ptr<TermMux::PaneSession> runSleep(TerminalWindow* tab) {
        PaneView* pane = tab->content()->focused();
        typeLine("sleep 300");
        if (!spinUntil([&] { return TermMux::isBusy(pane->model()); }, 20s)) return nullptr;
        return pane->model().sharedSession();
    }

    TerminalWindow* window = nullptr;
    QuestionAnswerer questions;
};

}  // namespace

TEST_F(CloseQuestionDisplayTest, ATabRunningAProgramAsksAndAnIdleOneDoesNot) {
    TerminalWindow* idle = newTab();
    ASSERT_NE(idle, nullptr);
    QPointer<TerminalWindow> gone = idle;
    press("ctrl+alt+shift+w");  // Close Tab
    ASSERT_TRUE(spinUntil([&] { return !gone; }));
    EXPECT_TRUE(questions.asked.empty()) << questions.asked.front();

    ASSERT_TRUE(readyIn(window));
    const auto sleeping = runSleep(window);
    ASSERT_NE(sleeping, nullptr);
    press("ctrl+alt+shift+w");
    ASSERT_TRUE(spinUntil([&] { return questions.asked.size() == 1; }, 10s));
    EXPECT_EQ(questions.asked[0],
              "Close this tab? | A program is still running and will end. | Cancel");
    spinFor(300ms);
    EXPECT_EQ(delegate.windows().size(), 1u) << "Escape closed the tab";
    EXPECT_TRUE(sleeping->isRunning());

    // Quit asks too, and Escape keeps the application and the program.
    press("ctrl+shift+q");
    ASSERT_TRUE(spinUntil([&] { return questions.asked.size() == 2; }, 10s));
    EXPECT_EQ(questions.asked[1], "Quit Ombry? | A program is still running and will end. | Cancel");
    spinFor(300ms);
    EXPECT_EQ(delegate.windows().size(), 1u);
    EXPECT_TRUE(sleeping->isRunning());
}

TEST_F(CloseQuestionDisplayTest, TheWindowManagersCloseAsksOnceForEveryTab) {
    const auto first = runSleep(window);
    ASSERT_NE(first, nullptr);
    TerminalWindow* second = newTab();
    ASSERT_NE(second, nullptr);
    const auto other = runSleep(second);
    ASSERT_NE(other, nullptr);
    ASSERT_NE(newTab(), nullptr);  // an idle third tab

    questions.answer = QStringLiteral("Close");
    QPointer<TabGroupWindow> group = window->tabGroup();
    press("alt+F4");
    ASSERT_TRUE(spinUntil([&] { return !group || !group->isVisible(); }, 20s))
        << questions.asked.size();
    ASSERT_EQ(questions.asked.size(), 1u);
    EXPECT_EQ(questions.asked[0],
              "Close this window? | 2 programs are still running and will end. | Cancel");
    EXPECT_TRUE(spinUntil([&] { return !first->isRunning() && !other->isRunning(); }, 20s))
        << "the programs were not ended";
}

TEST_F(CloseQuestionDisplayTest, TheSettingTurnsTheQuestionOff) {
    settings.write("[terminal]\nconfirm_close = false\n");
    ASSERT_TRUE(spinUntil(
        [&] { return settings.defaults->boolean("terminal.confirmClose") == false; }, 20s))
        << "the settings file was not read";
    ASSERT_NE(newTab(), nullptr);  // the window stays when this tab goes
    auto* tab = qobject_cast<TerminalWindow*>(window->tabGroup()->selectedWindow());
    const auto sleeping = runSleep(tab);
    ASSERT_NE(sleeping, nullptr);
    QPointer<TerminalWindow> gone = tab;
    press("ctrl+alt+shift+w");
    ASSERT_TRUE(spinUntil([&] { return !gone; }, 10s));
    EXPECT_TRUE(questions.asked.empty());
    EXPECT_TRUE(spinUntil([&] { return !sleeping->isRunning(); }, 20s));
}
