#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <csignal>
#include <thread>

#include "app/pane/ExitBanner.h"
#include "app/profile/AppDefaults.h"
#include "app/tabs/DividerView.h"
#include "app/tabs/TabContentView.h"
#include "app/tests/support/BashPane.h"
#include "app/tests/support/QtApp.h"
#include "app/tests/support/TestWorkspace.h"

using OmbryLibrary::LayoutAxis;
using TermMux::SplitDirection;

using namespace Ombry;
using Ombry::Testing::bashOf;
using Ombry::Testing::keptBashOf;
using Ombry::Testing::spinUntil;

namespace {

struct TabFixture : ::testing::Test {
    void SetUp() override {
        Ombry::Testing::qtApp();
        Ombry::Testing::useBashPanes();
        // Without title bars the panes keep their whole layout frames (grab handles overlap).
        AppDefaults::shared().set("pane.titleBar", "never");
        tab = TabContentView::open(Ombry::Testing::testTabServices(),
                                   Ombry::Testing::testWorkspace(), {}, {801, 601});
        tab->onEmpty = [this] { ++emptied; };
        tab->onTitleChange = [this](const QString& title) { lastTitle = title; };
        tab->show();
        tab->activateWindow();
        a = tab->focused();
        tab->focus(a, true);
        ASSERT_TRUE(waitForPrompt(a));
    }
    void TearDown() override { delete tab; }

    static bool waitForPrompt(PaneView* pane) {
        return spinUntil([&] { return bashOf(pane).output().find("$ ") != std::string::npos; });
    }
    QList<PaneView*> panes() {
        auto list = tab->panes();
        return QList<PaneView*>(list.begin(), list.end());
    }

    TabContentView* tab = nullptr;
    PaneView* a = nullptr;
    int emptied = 0;
    QString lastTitle;
};

}  // namespace

// The first split ever made shows how to rearrange panes on the new pane; no later one does.
TEST_F(TabFixture, OnlyTheFirstSplitEverShowsTheArrangeHint) {
    AppDefaults::shared().remove("layout.arrangeHintShown");
    tab->splitFocusedPane(LayoutAxis::horizontal);
    PaneView* b = tab->focused();
    ASSERT_NE(b, a);
    EXPECT_EQ(b->toastText(), QStringLiteral("Ctrl+Alt+Shift+A rearranges panes"));
    EXPECT_EQ(a->toastText(), QString());
    EXPECT_EQ(AppDefaults::shared().boolean("layout.arrangeHintShown"), true);

    tab->splitFocusedPane(LayoutAxis::vertical);
    PaneView* c = tab->focused();
    ASSERT_NE(c, b);
    EXPECT_EQ(c->toastText(), QString());
    // A stored false is a user who has not split yet.
    AppDefaults::shared().set("layout.arrangeHintShown", false);
    tab->splitFocusedPane(LayoutAxis::horizontal);
    EXPECT_EQ(tab->focused()->toastText(), QStringLiteral("Ctrl+Alt+Shift+A rearranges panes"));
}

TEST_F(TabFixture, SplitsFocusAndDimming) {
    EXPECT_FALSE(a->isDimmed());  // one pane is never dimmed
    EXPECT_TRUE(tab->dividerViews().isEmpty());
    tab->splitFocusedPane(LayoutAxis::horizontal);
    PaneView* b = tab->focused();
    ASSERT_NE(b, a);
    EXPECT_EQ(panes(), (QList<PaneView*>{a, b}));
    EXPECT_EQ(a->geometry(), QRect(0, 0, 400, 601));
    EXPECT_EQ(b->geometry(), QRect(401, 0, 400, 601));
    EXPECT_TRUE(a->isDimmed());
    EXPECT_FALSE(b->isDimmed());
    ASSERT_EQ(tab->dividerViews().size(), 1);
    EXPECT_EQ(tab->dividerViews()[0]->geometry(), QRect(397, 0, 7, 601));

    tab->splitFocusedPane(LayoutAxis::vertical);
    PaneView* c = tab->focused();
    EXPECT_EQ(panes(), (QList<PaneView*>{a, b, c}));
    EXPECT_EQ(c->geometry(), QRect(401, 301, 400, 300));
    EXPECT_EQ(tab->dividerViews().size(), 2);
    for (auto* pane : panes()) EXPECT_TRUE(waitForPrompt(pane));

    // Focus moves by neighbour; the focus revision counts changes only.
    auto revision = tab->focusRevision();
    tab->focus(tab->neighborPane(c, SplitDirection::left), true);
    EXPECT_EQ(tab->focused(), a);
    tab->focus(a, true);
    EXPECT_EQ(tab->focusRevision(), revision + 1);
    EXPECT_FALSE(a->isDimmed());
    EXPECT_TRUE(c->isDimmed());
    EXPECT_EQ(tab->neighborPane(a, SplitDirection::left), nullptr);
}

TEST_F(TabFixture, TypingReachesTheFocusedPaneOnly) {
    tab->splitFocusedPane(LayoutAxis::horizontal);
    PaneView* b = tab->focused();
    ASSERT_TRUE(waitForPrompt(b));
    tab->focus(a, true);
    ASSERT_TRUE(spinUntil([&] { return a->surfaceHasFocus(); }));
    QTest::keyClicks(QApplication::focusWidget(), "echo typed-$((6*7))");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(
        spinUntil([&] { return bashOf(a).output().find("typed-42") != std::string::npos; }));
    Ombry::Testing::spinFor(std::chrono::milliseconds(200));
    EXPECT_EQ(bashOf(b).output().find("typed"), std::string::npos);

    // A click (focus) on the other pane moves typing there.
    b->focusSurface();
    ASSERT_TRUE(spinUntil([&] { return tab->focused() == b; }));
    QTest::keyClicks(QApplication::focusWidget(), "echo other-$((2+3))");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return bashOf(b).output().find("other-5") != std::string::npos; }));
    EXPECT_EQ(bashOf(a).output().find("other"), std::string::npos);
}

TEST_F(TabFixture, ClosingFollowsTheSuccessorRule) {
    tab->splitFocusedPane(LayoutAxis::horizontal);
    PaneView* b = tab->focused();
    // Closing the focused right pane of [A | B] focuses A, its left neighbour.
    const auto bSession = keptBashOf(b);
    tab->closePane(b);
    EXPECT_TRUE(bSession->terminated);
    EXPECT_EQ(tab->focused(), a);
    EXPECT_EQ(panes(), QList<PaneView*>{a});
    EXPECT_FALSE(a->isDimmed());

    // Closing the focused left pane focuses the right one (nothing left of or above it).
    tab->splitFocusedPane(LayoutAxis::horizontal);
    PaneView* c = tab->focused();
    tab->focus(a, true);
    tab->closePane(a);
    EXPECT_EQ(tab->focused(), c);

    // Closing a pane that is not focused leaves the focus where it is.
    tab->splitFocusedPane(LayoutAxis::vertical);
    PaneView* d = tab->focused();
    tab->closePane(c);
    EXPECT_EQ(tab->focused(), d);

    // The last pane: onEmpty, and the tree still names it.
    tab->closePane(d);
    EXPECT_EQ(emptied, 1);
    EXPECT_EQ(panes(), QList<PaneView*>{d});
}

TEST_F(TabFixture, ZoomAndDividers) {
    tab->toggleZoom();
    EXPECT_EQ(tab->zoomed(), nullptr);  // one pane: nothing to zoom
    tab->splitFocusedPane(LayoutAxis::horizontal);
    PaneView* b = tab->focused();
    tab->toggleZoom();
    EXPECT_EQ(tab->zoomed(), b);
    EXPECT_FALSE(a->isVisible());
    EXPECT_EQ(b->geometry(), tab->rect());
    EXPECT_TRUE(tab->dividerViews().isEmpty());
    tab->splitFocusedPane(LayoutAxis::vertical);  // a split ends the zoom
    EXPECT_EQ(tab->zoomed(), nullptr);
    EXPECT_TRUE(a->isVisible());

    // Dragging the outer divider far left stops at 10 %; a double-click equalises every split.
    DividerView* outer = tab->dividerViews()[0];
    QPoint centre = outer->rect().center();
    QMouseEvent press(QEvent::MouseButtonPress, centre, outer->mapToGlobal(centre), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(outer, &press);
    QPointF far = outer->mapFromParent(QPointF(-500, 10));
    QMouseEvent move(QEvent::MouseMove, far, outer->mapToGlobal(far), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(outer, &move);
    EXPECT_DOUBLE_EQ(tab->tree().root()->ratio, 0.1);
    EXPECT_EQ(a->geometry().width(), 80);  // round(0.1 × 800)
    QTest::mouseDClick(tab->dividerViews()[1], Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return tab->tree().root()->ratio != 0.1; }));
    EXPECT_DOUBLE_EQ(tab->tree().root()->ratio, 1.0 / 3.0);
}

TEST_F(TabFixture, ExitsShowTheBannerOrClose) {
    tab->splitFocusedPane(LayoutAxis::horizontal);
    PaneView* b = tab->focused();
    tab->splitFocusedPane(LayoutAxis::vertical);
    PaneView* c = tab->focused();
    for (auto* pane : panes()) ASSERT_TRUE(waitForPrompt(pane));

    // Killed by SIGKILL: the banner with status 137.
    ::kill(bashOf(a).pid(), SIGKILL);
    ASSERT_TRUE(spinUntil([&] { return a->exitBanner() != nullptr; }));
    EXPECT_EQ(a->exitBanner()->message(), "The shell exited with status 137.");

    // Another status: the banner, however long the shell ran.
    bashOf(b).type("exit 3\r");
    ASSERT_TRUE(spinUntil([&] { return b->exitBanner() != nullptr; }));
    EXPECT_EQ(b->exitBanner()->message(), "The shell exited with status 3.");
    EXPECT_TRUE(tab->contains(b));

    // Status 0 after more than 3 seconds: the pane closes.
    bashOf(c).type("sleep 3.2; exit 0\r");
    ASSERT_TRUE(spinUntil([&] { return !tab->contains(c); }, std::chrono::seconds(20)));
    EXPECT_EQ(panes(), (QList<PaneView*>{a, b}));

    // Restart puts a new pane with a fresh shell in the old one's place, with its name and colour.
    a->model().customName = "réseau";
    a->model().color = PaneColor::orange;
    QPointer<PaneView> old(a);
    a->exitBanner()->restartButton()->click();
    ASSERT_TRUE(spinUntil([&] { return !tab->contains(old.data()); }));
    PaneView* fresh = tab->panes().front();
    EXPECT_NE(fresh, old.data());
    EXPECT_TRUE(waitForPrompt(fresh));
    EXPECT_EQ(fresh->model().customName, "réseau");
    EXPECT_EQ(fresh->model().color, PaneColor::orange);
    EXPECT_EQ(fresh->displayName(), QString::fromUtf8("réseau"));
    // Close on the other banner closes that pane.
    b->exitBanner()->closeButton()->click();
    ASSERT_TRUE(spinUntil([&] { return !tab->contains(b); }));
    EXPECT_EQ(tab->panes(), std::vector<PaneView*>{fresh});

    // Status 0 within 3 seconds of the launch keeps the pane with its banner (a loaded machine
    // can take that long to start a shell, so the time is given here).
    tab->paneDidExit(fresh, 0, 2.9);
    ASSERT_NE(fresh->exitBanner(), nullptr);
    EXPECT_EQ(fresh->exitBanner()->message(), "The shell exited.");
    EXPECT_TRUE(tab->contains(fresh));
}

TEST_F(TabFixture, HostEventsArriveInOrderUnderThePrivacyRule) {
    auto& session = bashOf(a);
    std::thread([&] {
        for (int i = 1; i <= 5; ++i)
            session.raise({TermEngine::Event::TitleChanged{"title " + std::to_string(i)}});
    }).join();
    ASSERT_TRUE(spinUntil([&] { return a->title() == "title 5"; }));
    EXPECT_EQ(lastTitle, "title 5");

    session.raise({TermEngine::Event::TitleChanged{""}});
    ASSERT_TRUE(spinUntil([&] { return a->title() == "~"; }));
    session.raise({TermEngine::Event::TitleChanged{"evil\x1b]0;x"}});
    ASSERT_TRUE(spinUntil([&] { return a->title() == "Ombry"; }));

    // Raised while private, or before a privacy switch: no title effect.
    session.privacyState().setPrivate(true);
    session.raise({TermEngine::Event::TitleChanged{"secret"}});
    session.privacyState().setPrivate(false);
    session.raise({TermEngine::Event::TitleChanged{"public"}});
    ASSERT_TRUE(spinUntil([&] { return a->title() == "public"; }));
    // An event raised before a switch and delivered after it is dropped.
    session.raise({TermEngine::Event::TitleChanged{"stale"}});
    session.privacyState().setPrivate(true);
    session.privacyState().setPrivate(false);
    Ombry::Testing::spinFor(std::chrono::milliseconds(100));
    EXPECT_EQ(a->title(), "public");

    session.raise({TermEngine::Event::ClipboardWrite{"copied text"}});
    ASSERT_TRUE(spinUntil([&] { return !a->toastText().isEmpty(); }));
    EXPECT_EQ(a->toastText(), "Copied by the program (11 characters)");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "copied text");

    // Characters are the ones a person sees: an accented letter and a toned thumb are two.
    const std::string composed = "e\xCC\x81\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD";
    session.raise({TermEngine::Event::ClipboardWrite{composed}});
    ASSERT_TRUE(
        spinUntil([&] { return a->toastText() != "Copied by the program (11 characters)"; }));
    EXPECT_EQ(a->toastText(), "Copied by the program (2 characters)");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromStdString(composed));
}

TEST(TabContentViewTest, ExitCodes) {
    EXPECT_EQ(TabContentView::exitCode(0), 0);
    EXPECT_EQ(TabContentView::exitCode(3 << 8), 3);
    EXPECT_EQ(TabContentView::exitCode(SIGKILL), 137);
    EXPECT_EQ(TabContentView::exitCode(SIGHUP), 129);
}
