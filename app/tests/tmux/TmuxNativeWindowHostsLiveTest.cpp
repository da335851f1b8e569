// The window hosts of a native tmux attachment against a real tmux through the control client and
// the read-only preview transport, on the application's event loop (offscreen, with drawings of
// the test's own).
#include "TermView/tests/support/ViewTestSupport.h"
// (keep)
#include <gtest/gtest.h>

#include <sstream>

#include "app/tests/support/QtApp.h"
#include "app/tmux/TmuxNativeWindowHosts.h"
#include "pty/tests/support/TmuxServerSupport.h"
#include "pty/tmux/TmuxPreviewPipeTransport.h"

namespace {

using Ombry::TmuxNativeWindowHost;
using Ombry::TmuxNativeWindowHosts;
using Ombry::Testing::spinUntil;
using TermMux::TmuxNativeAttachmentCoordinator;

struct FakeRenderer {};

// Each test gets its own tmux server with one session, "work", of three windows: the first split
// side by side, the second split top and bottom and zoomed, the third a single pane. SetUp builds
// these windows before the client attaches, so the tests first wait for three hosts rather than
// for single changes.
class TmuxNativeWindowHostsLive : public ::testing::Test {
  protected:
    void SetUp() override {
        Ombry::Testing::qtApp();
        tmux("new-session -d -s work -x 80 -y 24 /bin/sh");
        tmux("split-window -h -t work:0 /bin/sh");
        tmux("new-window -t work: /bin/sh");
        tmux("split-window -v -t work:1 /bin/sh");
        // -Z toggles the zoom of the window's active pane, so it must run exactly once: a second
        // call would show both panes again and break the one-pane check below.
        tmux("resize-pane -Z -t work:1");
        tmux("new-window -t work: /bin/sh");
        tmux("select-window -t work:0");
        // script runs tmux on a pseudo-terminal, which attaching with -CC needs, and /dev/null
        // takes its typescript. -N keeps tmux from starting a server of its own, -r attaches
        // read-only, and the "=" in the target allows an exact session name only.
        auto transport = TermPTY::TmuxPreviewPipeTransport::create(
            "/usr/bin/script",
            {"-qfec", "tmux -S " + server.socket() + " -N -CC attach-session -E -r -t =work",
             "/dev/null"},
            {{"PATH", "/usr/bin:/bin"}, {"TERM", "xterm-256color"}, {"HOME", "/"}});
        coordinator = TmuxNativeWindowHosts::attach<FakeRenderer>(
            transport, TermMux::TmuxNativeAttachmentCoordinator::Framing::terminal, "work",
            [](const auto&) { return std::make_shared<FakeRenderer>(); },
            [](const Ombry::TmuxNativeSurfaceCache::Session& session) {
                return std::make_unique<Ombry::TmuxReadOnlyPaneView>(
                    session, std::make_unique<TermView::Testing::FakeDrawing>(
                                 std::make_shared<TermView::Testing::FakeDrawing::Record>()));
            });
        coordinator->client()->start();
    }
    void TearDown() override {
        // The coordinator goes first, while the server still runs. Qt objects released with
        // deleteLater need a DeferredDelete event, which is sent by hand here because no event
        // loop runs after the test body.
        coordinator.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    std::string tmux(const std::string& line) { return server.runLine(line); }
    // Stays empty until the presentation is visible, so waiting for a count also waits for
    // visibility. The ids come in host order, which lets a test match ids[i] to hosts[i].
    std::vector<std::uint32_t> hostWindows() const {
        std::vector<std::uint32_t> out;
        if (!coordinator->isPresentationVisible()) return out;
        for (auto* host : TmuxNativeWindowHosts::of(*coordinator)->hosts())
            out.push_back(host->tabID().rawValue);
        return out;
    }

    TermPTY::Testing::TmuxServer::TmuxServer server;
    std::shared_ptr<TermMux::TmuxNativeAttachmentCoordinator> coordinator;
};

TEST_F(TmuxNativeWindowHostsLive, HostsFollowTmuxWindowsWithExactSplitsAndZoom) {
    ASSERT_TRUE(spinUntil([&] { return hostWindows().size() == 3; }));
    const auto hosts = TmuxNativeWindowHosts::of(*coordinator)->hosts();
    const auto ids = hostWindows();
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));

    // Window 0: 40 | 39 columns with tmux's divider cell between them.
    ASSERT_NE(hosts[0]->layoutTree(), nullptr);
    // The divider takes one of the 80 columns, so the ratio is a share of the remaining 79: 40 /
    // 79, about 0.506, and not 40 / 80.
    EXPECT_DOUBLE_EQ(hosts[0]->layoutTree()->root()->ratio, 40.0 / 79.0);
    EXPECT_EQ(hosts[0]->visiblePaneIDs().size(), 2u);
    // Window 1 is zoomed: one visible pane, the other kept in the cache.
    EXPECT_EQ(hosts[1]->visiblePaneIDs().size(), 1u);
    // While zoomed, the tree itself is a single leaf, so the split does not show in it at all.
    EXPECT_TRUE(hosts[1]->layoutTree()->root()->isLeaf());

    tmux("new-window -t work: /bin/sh");
    ASSERT_TRUE(spinUntil([&] { return hostWindows().size() == 4; }));
    // A host is reused for as long as its tmux window exists.
    EXPECT_EQ(TmuxNativeWindowHosts::of(*coordinator)->hosts()[0], hosts[0]);
    tmux("kill-window -t work:1");
    ASSERT_TRUE(spinUntil([&] { return hostWindows().size() == 3; }));
    const auto left = hostWindows();
    // The count of three alone would not tell which window went. tmux does not reuse a window id
    // while its server lives, so the killed id must be missing from the list.
    EXPECT_EQ(std::count(left.begin(), left.end(), ids[1]), 0);
    EXPECT_TRUE(TmuxNativeWindowHosts::of(*coordinator)->isShown());
}

TEST_F(TmuxNativeWindowHostsLive, TheEndEmptiesTheHostsAndTheCache) {
    ASSERT_TRUE(spinUntil([&] { return hostWindows().size() == 3; }));
    // A QPointer turns null when its object is destroyed, so the test can watch the host after the
    // list has dropped it.
    QPointer<TmuxNativeWindowHost> host = TmuxNativeWindowHosts::of(*coordinator)->hosts()[0];
    coordinator->close();
    EXPECT_TRUE(TmuxNativeWindowHosts::of(*coordinator)->hosts().empty());
    EXPECT_TRUE(TmuxNativeWindowHosts::of(*coordinator)->cache().tabs().empty());
    // The lists are empty as soon as close() returns, but the host itself may go later, so the
    // event loop has to turn before this holds.
    ASSERT_TRUE(spinUntil([&] { return host.isNull(); }));
}

}  // namespace
