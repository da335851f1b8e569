// The keys and buttons a newcomer reaches for first, pressed as X key events (xdotool) in the
// application's terminal windows over real shells: Return over an exited pane's banner, the tab
// bar's plus button, Select All and the folds from the menu bar's keys, and Ctrl+PageDown and
// Ctrl+PageUp between tabs.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <chrono>

#include "app/menu/MainMenu.h"
#include "app/menu/MenuDispatcher.h"
#include "app/pane/ExitBanner.h"
#include "app/pane/FindBar.h"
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
using Ombry::Testing::spinUntil;
using Ombry::Testing::press;
using Ombry::Testing::typeLine;
using Ombry::Testing::xdotool;

namespace {


std::string drawnText(PaneView* pane) {
    std::string text;
    for (const auto& row : Ombry::Testing::shownRowsOf(pane)) text += row + "\n";
    return text;
}

// Whether a row the pane draws now reads the text (trailing blanks aside).
bool drawsRow(PaneView* pane, const std::string& text) {
    for (auto row : Ombry::Testing::shownRowsOf(pane)) {
        row.erase(row.find_last_not_of(' ') + 1);
        if (row == text) return true;
    }
    return false;
}

class EverydayKeysDisplayTest : public ::testing::Test,
                                protected Ombry::Testing::MenuBarApplication {
  protected:
    EverydayKeysDisplayTest() { launch(); }

    void SetUp() override {
        ASSERT_TRUE(manager.up) << manager.log;
        ASSERT_EQ(delegate.windows().size(), 1u);
        window = delegate.windows().front();
        ASSERT_TRUE(spinUntil([&] { return prompted(window->content()->focused()); },
                              std::chrono::seconds(30)));
        ASSERT_TRUE(spinUntil([&] { return keyboardIn(window->content()->focused()); }));
    }

    static bool prompted(PaneView* pane) { return pane && pane->model().atPrompt; }
    bool keyboardIn(PaneView* pane) const {
        return TerminalWindow::keyTerminalWindow(*window->workspace()) == window && pane &&
               pane->surfaceHasFocus();
    }
    TabContentView* content() const { return window->content(); }
    TabGroupWindow* group() const { return window->tabGroup(); }

    TerminalWindow* window = nullptr;
};

// The banner's every label and button at least as large as its text needs: nothing is cut.
void expectWhole(const ExitBanner& banner, const char* where) {
    for (const auto* label : banner.findChildren<QLabel*>()) {
        const int needed =
            label->wordWrap() ? label->heightForWidth(label->width()) : label->sizeHint().height();
        EXPECT_GE(label->height(), needed) << where << ": " << label->text().toStdString();
        if (!label->wordWrap()) {
            EXPECT_GE(label->width(), label->sizeHint().width()) << where;
        }
    }
    for (const auto* button : banner.findChildren<QPushButton*>())
        EXPECT_GE(button->width(), button->sizeHint().width())
            << where << ": " << button->text().toStdString();
    const QWidget* pane = banner.parentWidget();
    EXPECT_TRUE(pane->rect().contains(banner.geometry())) << where;
}

}  // namespace

// Return restarts an exited pane only while that pane has the keyboard: typed in another pane's
// find bar it searches, and with two exited panes it restarts neither. In the exited pane it
// restarts that one alone. In a quarter-width pane the banner's message wraps whole.
TEST_F(EverydayKeysDisplayTest, ReturnRestartsOnlyTheExitedPaneWithTheKeyboard) {
    PaneView* left = content()->focused();
    press("ctrl+shift+d");  // Split Right
    ASSERT_TRUE(spinUntil([&] { return content()->panes().size() == 2; }));
    PaneView* right = content()->focused();
    ASSERT_NE(right, left);
    ASSERT_TRUE(spinUntil([&] { return prompted(right) && keyboardIn(right); },
                          std::chrono::seconds(30)));
    typeLine("exit 3");
    ASSERT_TRUE(spinUntil([&] { return right->exitBanner() != nullptr; }, std::chrono::seconds(20)));
    EXPECT_EQ(right->exitBanner()->message(), "The shell exited with status 3.");

    // The left pane's find bar: Return searches there and the right pane stays exited.
    content()->focus(left, true);
    ASSERT_TRUE(spinUntil([&] { return keyboardIn(left); }));
    press("ctrl+shift+f");
    ASSERT_TRUE(spinUntil([&] {
        return content()->findBar() && content()->findBar()->field()->hasFocus();
    }));
    xdotool({"type", "--clearmodifiers", "exit"});
    ASSERT_TRUE(spinUntil([&] { return content()->findBar()->field()->text() == "exit"; }));
    press("Return");
    Ombry::Testing::spinFor(std::chrono::milliseconds(300));
    EXPECT_NE(right->exitBanner(), nullptr) << "Return in the find bar restarted the exited pane";
    ASSERT_EQ(content()->panes().size(), 2u);
    EXPECT_EQ(content()->panes()[1], right);
    press("Escape");
    ASSERT_TRUE(spinUntil([&] { return content()->findBar() == nullptr; }));

    // Both exited: Return in the find bar still restarts neither.
    content()->focus(left, true);
    ASSERT_TRUE(spinUntil([&] { return keyboardIn(left); }));
    typeLine("exit 4");
    ASSERT_TRUE(spinUntil([&] { return left->exitBanner() != nullptr; }, std::chrono::seconds(20)));
    press("ctrl+shift+f");
    ASSERT_TRUE(spinUntil([&] {
        return content()->findBar() && content()->findBar()->field()->hasFocus();
    }));
    press("Return");
    Ombry::Testing::spinFor(std::chrono::milliseconds(300));
    EXPECT_NE(left->exitBanner(), nullptr);
    EXPECT_NE(right->exitBanner(), nullptr);
    press("Escape");
    ASSERT_TRUE(spinUntil([&] { return content()->findBar() == nullptr; }));

    // A quarter of the window's width: the message wraps, nothing of the banner is cut.
    const QSize wide = group()->size();
    group()->resize(520, wide.height());
    ASSERT_TRUE(spinUntil([&] { return right->width() < 300; }));
    Ombry::Testing::spinFor(std::chrono::milliseconds(100));
    expectWhole(*right->exitBanner(), "narrow pane");
    Ombry::Testing::keepPicture(Ombry::Testing::onScreen(group()), "exit-banners-narrow");
    group()->resize(wide);

    // In the right pane, Return restarts it and only it.
    content()->focus(right, true);
    ASSERT_TRUE(spinUntil([&] { return keyboardIn(right); }));
    press("Return");
    ASSERT_TRUE(spinUntil([&] {
        return content()->panes().size() == 2 && content()->panes()[1] != right;
    }));
    PaneView* restarted = content()->panes()[1];
    EXPECT_EQ(restarted->exitBanner(), nullptr);
    EXPECT_NE(left->exitBanner(), nullptr) << "the other exited pane was restarted too";
    ASSERT_TRUE(spinUntil([&] { return prompted(restarted); }, std::chrono::seconds(30)));
}

// The plus button of the tab bar opens a tab; it is drawn light on the bar's black at rest. Ctrl+
// PageDown and Ctrl+PageUp go to the next and previous tab from a pane, as the menu rows' own keys
// do.
TEST_F(EverydayKeysDisplayTest, PlusButtonAndPageKeysWorkTheTabs) {
    press("ctrl+shift+t");  // New Tab: the bar shows from the second tab on
    ASSERT_TRUE(spinUntil([&] { return group()->windows().size() == 2; }));
    auto* plus = group()->findChild<QToolButton*>(QStringLiteral("newTab"));
    ASSERT_NE(plus, nullptr);
    ASSERT_TRUE(spinUntil([&] { return plus->isVisible() && plus->width() > 0; }));

    // At rest the "+" stands out from the bar behind it.
    Ombry::Testing::RealPointer pointer;
    pointer.moveTo(group()->mapToGlobal(QPoint(group()->width() / 2, group()->height() / 2)));
    Ombry::Testing::spinFor(std::chrono::milliseconds(200));
    const QImage resting = plus->grab().toImage();
    int light = 0;
    for (int y = 0; y < resting.height(); ++y)
        for (int x = 0; x < resting.width(); ++x)
            if (qGray(resting.pixel(x, y)) > 160) ++light;
    EXPECT_GT(light, 4) << "the plus button is not visible at rest";
    Ombry::Testing::keepPicture(Ombry::Testing::onScreen(group()), "tab-bar-plus-button");

    pointer.clickAt(plus->mapToGlobal(plus->rect().center()), 1);
    ASSERT_TRUE(spinUntil([&] { return group()->windows().size() == 3; }))
        << "the plus button opened no tab";
    auto* third = dynamic_cast<TerminalWindow*>(group()->selectedWindow());
    ASSERT_NE(third, nullptr);
    ASSERT_TRUE(spinUntil([&] {
        PaneView* pane = third->content()->focused();
        return prompted(pane) && pane->surfaceHasFocus();
    }, std::chrono::seconds(30)));

    const auto selectedIndex = [&] { return group()->windows().indexOf(group()->selectedWindow()); };
    ASSERT_EQ(selectedIndex(), 2);
    press("ctrl+Prior");
    ASSERT_TRUE(spinUntil([&] { return selectedIndex() == 1; })) << "Ctrl+PageUp";
    press("ctrl+Prior");
    ASSERT_TRUE(spinUntil([&] { return selectedIndex() == 0; }));
    press("ctrl+Next");
    ASSERT_TRUE(spinUntil([&] { return selectedIndex() == 1; })) << "Ctrl+PageDown";
    // The menu rows keep their own keys.
    press("ctrl+shift+super+bracketright");
    ASSERT_TRUE(spinUntil([&] { return selectedIndex() == 2; })) << "Show Next Tab's own key";
}

// Edit ▸ Select All and Pane ▸ Fold All Outputs / Unfold All Outputs are enabled in the menu bar
// over a pane, and their keys reach the focused pane.
TEST_F(EverydayKeysDisplayTest, SelectAllAndFoldsFromTheMenuBarReachThePane) {
    const auto bar = MainMenu::make(false);
    for (const char* action : {"selectAll:", "foldAllOutputs:", "unfoldAllOutputs:"}) {
        const auto item = bar->findAction(action);
        ASSERT_NE(item, nullptr) << action;
        EXPECT_TRUE(MenuDispatcher::shared().validate(*item, group()).enabled) << action;
    }
    PaneView* pane = content()->focused();
    typeLine("seq 1 300; echo seq-done");
    ASSERT_TRUE(spinUntil([&] { return Ombry::Testing::viewportShows(pane, "seq-done"); },
                          std::chrono::seconds(20)));
    ASSERT_TRUE(spinUntil([&] { return prompted(pane); }));

    QGuiApplication::clipboard()->clear();
    press("ctrl+shift+a");  // Select All
    press("ctrl+shift+c");  // Copy
    ASSERT_TRUE(spinUntil([&] {
        const QString copied = QGuiApplication::clipboard()->text();
        return copied.contains(QStringLiteral("\n1\n")) && copied.contains(QStringLiteral("\n300\n"));
    })) << QGuiApplication::clipboard()->text().left(200).toStdString();

    auto* session = pane->surfaceSession();
    ASSERT_NE(session, nullptr);
    // The drawn frame, not the screen's grid: a fold hides rows from what the pane draws.
    ASSERT_TRUE(drawsRow(pane, "299"));
    press("ctrl+alt+shift+bracketleft");  // Fold All Outputs
    ASSERT_TRUE(spinUntil([&] { return !drawsRow(pane, "299"); })) << drawnText(pane);
    Ombry::Testing::keepPicture(Ombry::Testing::onScreen(group()), "folded-from-menu-key");
    press("ctrl+alt+shift+bracketright");  // Unfold All Outputs
    ASSERT_TRUE(spinUntil([&] { return drawsRow(pane, "299"); })) << drawnText(pane);
}
