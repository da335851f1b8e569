// The presenter of a native tmux attachment against a real tmux through the control client and
// the read-only preview transport, with its tabs on the tab-group layer (under a private X server,
// with drawings of the test's own).
#include "TermView/tests/support/ViewTestSupport.h"
// (keep)
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QToolButton>
#include <QWindow>
#include <sstream>

#include "app/tabgroup/TabGroupWindow.h"
#include "app/tests/support/QtApp.h"
#include "app/tests/support/ScreenPictures.h"
#include "app/tmux/TmuxNativeAttachmentPresenter.h"
#include "app/tmux/TmuxNativeTabWindow.h"
#include "app/tmux/TmuxNativeWindowHost.h"
#include "app/tmux/TmuxNativeWindowHosts.h"
#include "pty/tests/support/TmuxServerSupport.h"
#include "pty/tmux/TmuxPreviewPipeTransport.h"

namespace {

using Ombry::TabbedWindow;
using TermMux::TmuxNativeAttachmentCoordinator;
using Ombry::TmuxNativeAttachmentPresenter;
using Ombry::TmuxNativeTabWindow;
using Ombry::Testing::spinUntil;
using End = TermMux::TmuxNativeAttachmentEnd;

// An empty type is enough to fill the renderer parameter of TmuxNativeWindowHosts::attach.
struct FakeRenderer {};

// Each test gets its own tmux server and a presenter that is built but not opened. Tests change
// tmux through tmux() or server.run(), then poll groupIs() until the tabs have caught up, since
// tmux's reports arrive through the event loop.
class TmuxNativeAttachmentPresenterDisplay : public ::testing::Test {
  protected:
    void SetUp() override {
        Ombry::Testing::qtApp();
        // Leaves windows 0, 1 and 2 in the session, with window 1 split side by side. A new window
        // becomes the current one, so window 2 is active unless a test selects another before
        // opening.
        tmux("new-session -d -s work -x 80 -y 24 /bin/sh");
        tmux("new-window -t work: /bin/sh");
        tmux("split-window -h -t work:1 /bin/sh");
        tmux("new-window -t work: /bin/sh");
        // The four callbacks make the transport, attach the window hosts to it, ask before a close
        // and show a window. They capture the fixture and read its fields when called, so a test
        // can still set drawnPanes before open().
        presenter = std::make_unique<TmuxNativeAttachmentPresenter>(
            [this] {
                // The script command runs the tmux client inside a pseudo-terminal, which -CC
                // needs, and discards its own transcript to /dev/null. With -N the client does not
                // start a server of its own, -r attaches it read-only, and the "=" makes the
                // session name match exactly.
                return TermPTY::TmuxPreviewPipeTransport::create(
                    "/usr/bin/script",
                    {"-qfec",
                     "tmux -S " + server.socket() + " -N -CC attach-session -E -r -t =work",
                     "/dev/null"},
                    {{"PATH", "/usr/bin:/bin"}, {"TERM", "xterm-256color"}, {"HOME", "/"}});
            },
            [this](TmuxNativeAttachmentPresenter::Transport transport) {
                // Left empty when drawnPanes is set, so no drawing of the test's own is supplied.
                // Otherwise each view gets a FakeDrawing with a record of its own.
                Ombry::TmuxNativeSurfaceCache::MakeView makeView;
                if (!drawnPanes) {
                    makeView = [](const Ombry::TmuxNativeSurfaceCache::Session& session) {
                        return std::make_unique<Ombry::TmuxReadOnlyPaneView>(
                            session,
                            std::make_unique<TermView::Testing::FakeDrawing>(
                                std::make_shared<TermView::Testing::FakeDrawing::Record>()));
                    };
                }
                return Ombry::TmuxNativeWindowHosts::attach<FakeRenderer>(
                    std::move(transport), TermMux::TmuxNativeAttachmentCoordinator::Framing::terminal, "work",
                    [](const auto&) { return std::make_shared<FakeRenderer>(); },
                    std::move(makeView));
            },
            [this](TabbedWindow&, std::function<void(bool)> completion) {
                // The question is counted and its completion kept, not answered, so a test can act
                // while it is still pending and then choose the reply.
                ++confirmations;
                pendingConfirmation = std::move(completion);
            },
            [this](TabbedWindow& window) {
                shownFirst.push_back(&window);
                window.makeKeyAndOrderFront();
            });
    }
    void TearDown() override {
        // The presenter goes first, while the tmux server it is attached to still runs. Widgets
        // released with deleteLater() would otherwise wait for an event loop, so their deletion is
        // carried out here and does not spill into the next test.
        presenter.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    std::string tmux(const std::string& line) { return server.runLine(line); }
    QStringList titles() const {
        QStringList out;
        for (auto* window : presenter->orderedWindows()) out << window->title();
        return out;
    }
    // The titles of the attachment's tab group in tab order, and the selected tab's title.
    std::pair<QStringList, QString> group() const {
        // Without windows, or before the first one has joined a group, the result is an empty
        // pair. That lets the polling tests call this right after open().
        const auto windows = presenter->orderedWindows();
        if (windows.isEmpty() || !windows.front()->tabGroup()) return {};
        auto* tabGroup = windows.front()->tabGroup();
        QStringList out;
        for (auto* window : tabGroup->windows()) out << window->title();
        return {out, tabGroup->selectedWindow() ? tabGroup->selectedWindow()->title() : ""};
    }
    bool groupIs(const QStringList& tabs, const QString& selected) const {
        const auto [shown, current] = group();
        return shown == tabs && current == selected;
    }

    // Declared before the presenter and so destroyed after it, even if TearDown has not reset the
    // presenter.
    TermPTY::Testing::TmuxServer::TmuxServer server;
    std::unique_ptr<TmuxNativeAttachmentPresenter> presenter;
    // Panes drawn by the real renderer instead of the test's drawings.
    bool drawnPanes = false;
    int confirmations = 0;
    std::function<void(bool)> pendingConfirmation;
    std::vector<TabbedWindow*> shownFirst;
    // The number in each title is the tmux window's index, and the list is in index order.
    const QStringList threeTabs = {"tmux \u00B7 0", "tmux \u00B7 1", "tmux \u00B7 2"};
};

TEST_F(TmuxNativeAttachmentPresenterDisplay, TabsFollowTmuxOrderActiveWindowAndTheUsersChoice) {
    presenter->open();
    ASSERT_TRUE(spinUntil([&] { return groupIs(threeTabs, threeTabs[2]); }))
        << titles().join(", ").toStdString();
    ASSERT_EQ(shownFirst.size(), 1u);
    EXPECT_EQ(shownFirst.front()->title(), threeTabs[2]);

    // The user's choice survives changes that keep tmux's active window.
    auto* tabGroup = presenter->orderedWindows().front()->tabGroup();
    // From here the selected tab (window 0) and tmux's active window (2) differ on purpose.
    tabGroup->select(presenter->orderedWindows().front());
    // Read before the split, so a higher revision shows that an update was installed after the
    // user's choice. Without that wait the check below could pass merely because nothing had
    // arrived yet.
    const auto installed = presenter->coordinator()->installationRevision();
    tmux("split-window -v -t work:2 /bin/sh");
    ASSERT_TRUE(
        spinUntil([&] { return presenter->coordinator()->installationRevision() > installed; }));
    // The condition is never true, so this simply handles events for 200 ms, time in which a late
    // reselection would show.
    spinUntil([&] { return false; }, std::chrono::milliseconds(200));
    EXPECT_TRUE(groupIs(threeTabs, threeTabs[0]));
    // tmux's active window changes: its tab is selected.
    tmux("select-window -t work:1");
    ASSERT_TRUE(spinUntil([&] { return groupIs(threeTabs, threeTabs[1]); }));

    tmux("new-window -t work: /bin/sh");
    ASSERT_TRUE(spinUntil([&] { return group().first.size() == 4; }));
    // Killing window 0 does not renumber the others, so the tabs left are 1, 2 and 3, not 0 to 2.
    tmux("kill-window -t work:0");
    ASSERT_TRUE(spinUntil([&] {
        return group().first == QStringList({threeTabs[1], threeTabs[2], "tmux \u00B7 3"});
    }));
    // Still the one window from the opening: neither the later selections nor the new tab went
    // through the show callback.
    EXPECT_EQ(shownFirst.size(), 1u);
}

TEST_F(TmuxNativeAttachmentPresenterDisplay, CloseAsksOnceAndDetachEndsTheClientButNotTheSession) {
    presenter->open();
    ASSERT_TRUE(spinUntil([&] { return groupIs(threeTabs, threeTabs[2]); }));
    auto* window = presenter->orderedWindows().front();
    window->performClose();
    window->performClose();  // the question is still up
    EXPECT_EQ(confirmations, 1);
    pendingConfirmation(false);  // "Keep Connected"
    EXPECT_FALSE(window->isClosed());
    EXPECT_TRUE(groupIs(threeTabs, threeTabs[2]));

    // A second question for another tab also shows that the "no" above ended the first one; a
    // question still pending would have kept the count at 1.
    presenter->orderedWindows()[1]->performClose();
    ASSERT_EQ(confirmations, 2);
    pendingConfirmation(true);  // "Detach"
    // Detaching is set as soon as the answer is given, while end() gets its value only later,
    // hence the wait.
    EXPECT_TRUE(presenter->isDetaching());
    ASSERT_TRUE(spinUntil([&] { return presenter->end().has_value(); }));
    EXPECT_EQ(presenter->end()->endCase, End::Case::detached);
    EXPECT_TRUE(presenter->orderedWindows().isEmpty());
    // Asked of the server directly: a session that had ended with the client could not print its
    // name.
    EXPECT_EQ(tmux("display-message -p -t work #{session_name}"), "work\n");
}

TEST_F(TmuxNativeAttachmentPresenterDisplay, ReadPaneShowsWhatCapturePanePrints) {
    // Passed as separate arguments so that the text with its space stays one argument and Enter is
    // read as a key. It is sent before open(), so the marker does not depend on live output.
    server.run({"send-keys", "-t", "work:2", "echo snapshot-marker", "Enter"});
    presenter->open();
    ASSERT_TRUE(spinUntil([&] { return groupIs(threeTabs, threeTabs[2]); }));
    // The hosts follow tmux's window order, so the last one belongs to window 2, where the marker
    // was sent.
    auto* window =
        presenter->window(Ombry::TmuxNativeWindowHosts::of(*presenter->coordinator())->hosts().back()->tabID());
    ASSERT_NE(window, nullptr);
    // The shell runs the command in its own time, so the button is clicked only once tmux itself
    // can print the marker.
    ASSERT_TRUE(spinUntil([&] {
        return tmux("capture-pane -p -t work:2").find("snapshot-marker\n") != std::string::npos;
    }));
    ASSERT_TRUE(spinUntil([&] { return window->isKeyWindow(); }));
    window->readPaneButton()->click();
    ASSERT_TRUE(spinUntil([&] { return presenter->snapshotViewer().sheet() != nullptr; }));
    auto* text = presenter->snapshotViewer().sheet()->findChild<QPlainTextEdit*>();
    ASSERT_NE(text, nullptr);
    EXPECT_NE(text->toPlainText().toStdString().find("snapshot-marker"), std::string::npos);
    EXPECT_TRUE(window->readPaneButton()->isEnabled());
    // Nothing the preview did reached tmux.
    EXPECT_EQ(tmux("display-message -p -t work:2 #{pane_input_off}"), "0\n");
}

TEST_F(TmuxNativeAttachmentPresenterDisplay, AForeignTabInTheGroupEndsThePreviewAndDetaches) {
    presenter->open();
    ASSERT_TRUE(spinUntil([&] { return groupIs(threeTabs, threeTabs[2]); }));
    // The picture once the group is on screen and its panes have drawn.
    QWidget* group = presenter->orderedWindows().front()->tabGroup();
    // Both waits ignore their result: they serve the picture, and the test goes on even if the
    // window is never exposed.
    spinUntil([&] { return group->windowHandle() && group->windowHandle()->isExposed(); });
    spinUntil([&] { return false; }, std::chrono::milliseconds(500));
    Ombry::Testing::keepPicture(Ombry::Testing::onScreen(group), "tmux-native-tabs");
    // This tab is made by the test, not by the presenter, so it matches no tmux window.
    auto* foreign = new TabbedWindow(new QWidget);
    presenter->orderedWindows().front()->addTabbedWindow(foreign, TabbedWindow::Order::above);

    // Gives tmux a change to report after the foreign tab has joined; the end of the preview is
    // awaited only after this.
    tmux("split-window -v -t work:2 /bin/sh");
    ASSERT_TRUE(spinUntil([&] { return presenter->end().has_value(); }));
    // The end case is "detached", just as after a user's own detach, so this flag is what tells
    // the two apart.
    EXPECT_TRUE(presenter->presentationFailed());
    EXPECT_EQ(presenter->end()->endCase, End::Case::detached);
    EXPECT_TRUE(presenter->orderedWindows().isEmpty());
    // The presenter's windows are gone but the foreign one stays open, so the test has to close
    // and delete it itself.
    EXPECT_FALSE(foreign->isClosed());
    EXPECT_EQ(tmux("display-message -p -t work #{session_name}"), "work\n");
    foreign->close();
    foreign->deleteLater();
}

TEST_F(TmuxNativeAttachmentPresenterDisplay, ASplitWindowIsDrawnWithTmuxsProportions) {
    // Has to be set before open(), because the attach callback reads it when it chooses how views
    // are made.
    drawnPanes = true;
    tmux("select-window -t work:1");
    presenter->open();
    ASSERT_TRUE(spinUntil([&] { return groupIs(threeTabs, threeTabs[1]); }));
    // Output after the attachment reaches the panes live.
    server.run({"send-keys", "-t", "work:1.0", "echo left-pane", "Enter"});
    server.run({"send-keys", "-t", "work:1.1", "echo right-pane", "Enter"});
    // Index 1 is tmux window 1, the split one, because the hosts are in window order.
    auto* window = presenter->window(Ombry::TmuxNativeWindowHosts::of(*presenter->coordinator())->hosts()[1]->tabID());
    ASSERT_NE(window, nullptr);
    auto* host = window->host();
    ASSERT_EQ(host->visiblePaneIDs().size(), 2u);
    // Of the 80 columns one is the border, which leaves 79: 40 for the left pane and 39 for the
    // right.
    EXPECT_DOUBLE_EQ(host->layoutTree()->root()->ratio, 40.0 / 79.0);
    auto* left = Ombry::TmuxNativeWindowHosts::of(*presenter->coordinator())->cache().view(host->visiblePaneIDs()[0]);
    auto* right = Ombry::TmuxNativeWindowHosts::of(*presenter->coordinator())->cache().view(host->visiblePaneIDs()[1]);
    // QRect::right() is x + width - 1. A left pane at 0 with width 100 has right() 99, so a right
    // pane at 101 leaves only pixel 100 between them.
    EXPECT_EQ(right->geometry().x(), left->geometry().right() + 2);  // one point between them
    ASSERT_TRUE(spinUntil([&] { return left->isSurfaceVisible() && right->isSurfaceVisible(); }));
    spinUntil([&] { return false; }, std::chrono::milliseconds(500));
    Ombry::Testing::keepPicture(Ombry::Testing::onScreen(window->tabGroup()),
                                "tmux-native-split-window");
}

}  // namespace
