// The attachment coordinator with the real control client over the read-only preview transport,
// in front of a real tmux attached through script, and a renderer factory of the test's own. A
// serial queue of the test stands in for the main thread.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "OmbryLibrary/tests/support/ChildProcess.h"
#include "TermEngine/engine/TerminalEngine.h"
#include "TermMux/tmux/TmuxNativeAttachmentCoordinator.h"
#include "platform/dispatch/SerialQueue.h"
#include "pty/tests/support/TmuxServerSupport.h"
#include "pty/tmux/TmuxControlCommand.h"
#include "pty/tmux/TmuxPreviewPipeTransport.h"

namespace {

using OmbryLibrary::Testing::waitUntil;
using TermMux::TmuxNativeAttachmentCoordinator;
using TermMux::TmuxNativeProjection;
using PaneID = TmuxNativeProjection::PaneID;
using TabID = TmuxNativeProjection::TabID;
using End = TermMux::TmuxNativeAttachmentEnd;
using FailureCase = TermPTY::TmuxControlClient::Failure::Case;

// Carries only the pane it was made for, so a test can tell whether the factory was called with
// the right PaneID and the renderer was installed under that same pane.
struct FakeRenderer {
    PaneID pane;
};

// The preview transport, counting the window listings the client asks for.
class CountingTransport final : public TermPTY::SessionTransport,
                                public std::enable_shared_from_this<CountingTransport> {
  public:
    explicit CountingTransport(std::shared_ptr<TermPTY::TmuxPreviewPipeTransport> inner)
        : inner_(std::move(inner)) {}
    // The inner transport is owned by this object, so its handlers hold only a weak pointer: a
    // strong one would make a cycle that frees neither, and output arriving after the wrapper is
    // gone is dropped. weak_from_this() needs an owning shared_ptr, so the handlers are set here
    // and not in the constructor. Both are in place before the inner start, which may produce
    // output at once.
    void start() override {
        std::weak_ptr<CountingTransport> weak = weak_from_this();
        inner_->onOutput = [weak](Bytes bytes) {
            if (auto self = weak.lock(); self && self->onOutput) self->onOutput(bytes);
        };
        inner_->onOutputEnded = [weak] {
            if (auto self = weak.lock(); self && self->onOutputEnded) self->onOutputEnded();
        };
        inner_->start();
    }
    // Goes through admitInput so that a listing is counted whichever of the two calls sends it;
    // whether the bytes were admitted is dropped.
    void write(Bytes bytes) override { (void)admitInput(bytes); }
    bool admitInput(Bytes bytes) override {
        // The whole write is compared with the command, so a listing counts only when it arrives
        // alone and in one piece. It is counted before the inner transport decides, so a refused
        // one counts too.
        const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        if (text == TermPTY::TmuxControlCommand::listWindows) ++listings;
        return inner_->admitInput(bytes);
    }
    void resize(TermPTY::SessionTransportSize) override {}
    void terminate() override { inner_->terminate(); }

    // Atomic because commands may be admitted on another thread than the test's, which reads the
    // count.
    std::atomic<int> listings{0};

  private:
    std::shared_ptr<TermPTY::TmuxPreviewPipeTransport> inner_;
};

// Each test starts the client itself, so it can first change the tmux session or set callbacks
// without missing the first installation. The coordinator's state is read and changed on the queue
// `main`, through onMain; the test thread only waits and talks to tmux.
class TmuxNativeAttachmentCoordinatorLive : public ::testing::Test {
  protected:
    void SetUp() override {
        // The tests count on this shape: window 0 with one pane, window 1 split into two side by
        // side, window 2 with one pane, so three tabs and four panes. A target ending in a colon
        // names the session and lets tmux pick the next free index.
        tmux("new-session -d -s work -x 80 -y 24 /bin/sh");
        tmux("new-window -t work: /bin/sh");
        tmux("split-window -h -t work:1 /bin/sh");
        tmux("new-window -t work: /bin/sh");
        // Creating window 2 made it current; selecting window 1 makes the split window the focused
        // tab.
        tmux("select-window -t work:1");
        // Control mode with -CC wants a terminal, which script provides; its transcript goes to
        // /dev/null. -N keeps tmux from starting a server of its own, -r attaches read-only, and
        // =work matches the session name exactly, not as a prefix.
        auto preview = TermPTY::TmuxPreviewPipeTransport::create(
            "/usr/bin/script",
            {"-qfec", "tmux -S " + server.socket() + " -N -CC attach-session -E -r -t =work",
             "/dev/null"},
            {{"PATH", "/usr/bin:/bin"}, {"TERM", "xterm-256color"}, {"HOME", "/"}});
        transport = std::make_shared<CountingTransport>(preview);
        // The wake captures a copy of the shared hop and not the fixture, so a wake that comes
        // late still finds the hop and its queue alive.
        coordinator = TmuxNativeAttachmentCoordinator::create<FakeRenderer>(
            transport, TermPTY::TmuxControlParser::Framing::terminal, "work",
            [](const PaneID& pane) { return std::make_shared<FakeRenderer>(FakeRenderer{pane}); },
            nullptr, [hop = hop](std::function<void()> work) { (*hop)(std::move(work)); });
        main->sync([&] { coordinator->onPresentationChanged = [this] { ++presentations; }; });
    }
    void TearDown() override {
        // Let go on the queue where it is used, after the work already queued there has run.
        main->sync([&] { coordinator.reset(); });
    }

    // Runs a tmux command line (words split at spaces) against the server.
    std::string tmux(const std::string& line) {
        return server.runLine(line);
    }

    template <typename Body>
    auto onMain(Body body) {
        // Waits for the body and hands back its result. An ASSERT inside such a body leaves only
        // the body, not the test, so the steps after it still run.
        return main->sync(body);
    }

    // Visibility, presence and the predicate are checked in one turn of the queue, so they
    // describe the same moment. A projection that is still there but hidden during a re-read does
    // not match. The predicate itself runs on the queue.
    bool waitForPresentation(const std::function<bool(const TmuxNativeProjection&)>& matches) {
        return waitUntil([&] {
            return onMain([&] {
                return coordinator->isPresentationVisible() && coordinator->presentation() &&
                       matches(*coordinator->presentation());
            });
        });
    }

    // Empty when the wait runs out, so callers assert the result before they read it.
    std::optional<End> waitForEnd() {
        std::optional<End> end;
        waitUntil([&] { return (end = onMain([&] { return coordinator->end(); })).has_value(); });
        return end;
    }

    // Declared first and so destroyed last: the transport and coordinator go while the tmux server
    // still exists.
    TermPTY::Testing::TmuxServer::TmuxServer server;
    std::shared_ptr<OmbryDispatch::SerialQueue> main =
        OmbryDispatch::SerialQueue::create("test-main");
    std::shared_ptr<CountingTransport> transport;
    std::shared_ptr<TmuxNativeAttachmentCoordinator> coordinator;
    int presentations = 0;

    // The main-thread hop, which a test may hold back to count the wakes it collects. Shared
    // with the coordinator's wake, which the client's queue may still run after the test.
    struct Hop {
        std::shared_ptr<OmbryDispatch::SerialQueue> main;
        std::mutex mutex;
        bool holding = false;
        std::vector<std::function<void()>> held;

        // Called from the client's side while the test thread calls hold() and release(), hence
        // the mutex. Each wake is either kept or posted under the lock, so none is lost when
        // holding changes.
        void operator()(std::function<void()> work) {
            std::lock_guard guard(mutex);
            if (holding) {
                held.push_back(std::move(work));
            } else {
                main->async(std::move(work));
            }
        }
    };
    // The initializer reads `main`, so this member must stay declared after it.
    std::shared_ptr<Hop> hop = [this] {
        auto made = std::make_shared<Hop>();
        made->main = main;
        return made;
    }();
    void hold() {
        std::lock_guard guard(hop->mutex);
        hop->holding = true;
    }
    std::size_t heldCount() {
        std::lock_guard guard(hop->mutex);
        return hop->held.size();
    }
    // The kept wakes are posted in their order and under the lock; a new wake waits for the mutex
    // and so lands behind them.
    void release() {
        std::lock_guard guard(hop->mutex);
        hop->holding = false;
        for (auto& work : hop->held) main->async(std::move(work));
        hop->held.clear();
    }
};

TEST_F(TmuxNativeAttachmentCoordinatorLive, MirrorsTmuxTabsRatiosAndGrids) {
    coordinator->client()->start();
    ASSERT_TRUE(waitForPresentation([](const auto& p) { return p.tabs.size() == 3; }));
    // Copied on the queue, so the checks below can run on the test thread whatever the coordinator
    // installs next.
    const auto projection = onMain([&] { return *coordinator->presentation(); });
    const auto id = coordinator->attachmentID();

    std::vector<std::uint32_t> windows;
    std::optional<std::uint32_t> active;
    std::istringstream listed(tmux("list-windows -t work: -F #{window_id},#{window_active}"));
    for (std::string line; std::getline(listed, line);) {
        // A line reads like "@3,1": the first character is skipped and stoul stops at the comma,
        // which gives window 3; the ending ",1" marks it active.
        windows.push_back(static_cast<std::uint32_t>(std::stoul(line.substr(1))));
        if (line.ends_with(",1")) active = windows.back();
    }
    ASSERT_EQ(windows.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(projection.tabs[i].id, (TabID{id, windows[i]}));
    EXPECT_EQ(projection.focusedTabID, (TabID{id, *active}));
    EXPECT_EQ(onMain([&] { return coordinator->selectedTabID(); }), projection.focusedTabID);

    // The split window: two panes side by side, the ratio of tmux's own cell frames.
    const auto& split = projection.tabs[1];
    ASSERT_FALSE(split.visibleLayout.isLeaf());
    EXPECT_EQ(split.visibleLayout.axis(), OmbryLibrary::LayoutAxis::horizontal);
    std::istringstream panes(tmux("list-panes -t work:1 -F #{pane_left},#{pane_width}"));
    std::vector<std::pair<int, int>> frames;
    for (std::string line; std::getline(panes, line);) {
        frames.emplace_back(std::stoi(line), std::stoi(line.substr(line.find(',') + 1)));
    }
    ASSERT_EQ(frames.size(), 2u);
    // With frames 0,40 and 41,39 the right edge is 80. One column between the panes belongs to
    // neither, so it is taken off both terms: (41 - 0 - 1) / (80 - 0 - 1) = 40/79, the left pane's
    // share of the usable cells.
    const int stop = frames[1].first + frames[1].second;
    EXPECT_EQ(split.visibleLayout.ratio(),
              double(frames[1].first - frames[0].first - 1) / double(stop - frames[0].first - 1));

    // Every pane's engine has tmux's grid.
    std::istringstream all(
        tmux("list-panes -s -t work: -F #{pane_id},#{pane_width},#{pane_height}"));
    int checked = 0;
    auto runtime = coordinator->runtime<FakeRenderer>();
    for (std::string line; std::getline(all, line); ++checked) {
        // For "%4,40,24" the id is the text between the percent sign and the first comma, 4; stoi
        // after the first comma stops at the second and gives 40 columns, and after the last comma
        // gives 24 rows.
        const auto first = line.find(','), second = line.rfind(',');
        const PaneID pane{id, static_cast<std::uint32_t>(std::stoul(line.substr(1, first - 1)))};
        const auto installed = runtime->pane(pane);
        ASSERT_TRUE(installed) << line;
        EXPECT_EQ(installed->renderer->pane, pane);
        EXPECT_EQ(installed->surface->grid().cols, std::stoi(line.substr(first + 1)));
        EXPECT_EQ(installed->surface->grid().rows, std::stoi(line.substr(second + 1)));
        // The surface's grid alone would not show that the engine was sized too, so its lines are
        // counted as well.
        EXPECT_EQ(installed->surface->engine()->viewportLines().size(),
                  std::size_t(std::stoi(line.substr(second + 1))));
    }
    // One, two and one panes in the three windows. Without this an empty listing would pass the
    // loop unchecked.
    EXPECT_EQ(checked, 4);
}

// Wakes are held back while tmux reports five new windows, which shows that the notifications
// share one wake and lead to one new topology request.
TEST_F(TmuxNativeAttachmentCoordinatorLive, AQuickBurstOfNotificationsIsAskedForOnce) {
    int invalidations = 0;
    onMain([&] { coordinator->onSnapshotInvalidated = [&] { ++invalidations; }; });
    coordinator->client()->start();
    ASSERT_TRUE(waitForPresentation([](const auto& p) { return p.tabs.size() == 3; }));
    // Held only once the three tabs are shown, since the first installation itself needs the hop.
    hold();
    // Five windows in one tmux command: five notifications in quick succession.
    server.run({"new-window", "-d", "-t", "work:", ";", "new-window", "-d", "-t", "work:", ";",
                "new-window", "-d", "-t", "work:", ";", "new-window", "-d", "-t", "work:", ";",
                "new-window", "-d", "-t", "work:"});
    // A listing of the test's own, answered after tmux wrote the notifications before it, and
    // so after the client handed them all to the mailbox.
    std::atomic<bool> barrier{false};
    // Read before the barrier is sent, so the barrier's own listing is part of the difference
    // checked below.
    const int before = transport->listings;
    // The answer is awaited while wakes are still held, so it has to arrive without the hop; were
    // it to pass through there, the wait could not end. It may come on another thread, hence the
    // atomic flag.
    ASSERT_TRUE(coordinator->client()->requestInventory(
        TermPTY::TmuxControlClient::Inventory::windows, [&](auto) { barrier = true; }));
    ASSERT_TRUE(waitUntil([&] { return barrier.load(); }));
    EXPECT_EQ(heldCount(), 1u);  // one wake for all five
    release();
    ASSERT_TRUE(waitForPresentation([](const auto& p) { return p.tabs.size() == 8; }));
    EXPECT_EQ(transport->listings - before, 2);  // the barrier's and exactly one topology request
    // The callback was set before the client started, so this also shows that the first
    // installation does not count as an invalidation.
    EXPECT_EQ(onMain([&] { return invalidations; }), 1);
}

TEST_F(TmuxNativeAttachmentCoordinatorLive, APaneResizedInTmuxResizesItsEngine) {
    coordinator->client()->start();
    ASSERT_TRUE(waitForPresentation([](const auto& p) { return p.tabs.size() == 3; }));
    const auto paneText = tmux("display-message -p -t work:1.0 #{pane_id}");
    const PaneID pane{coordinator->attachmentID(),
                      static_cast<std::uint32_t>(std::stoul(paneText.substr(1)))};
    tmux("resize-pane -t work:1.0 -x 30");
    auto runtime = coordinator->runtime<FakeRenderer>();
    // The pane is looked up anew at each try and may be missing at that moment, so it is tested
    // before its grid is read.
    ASSERT_TRUE(waitUntil([&] {
        const auto installed = runtime->pane(pane);
        return installed && installed->surface->grid().cols == 30;
    }));
    const auto surface = runtime->pane(pane)->surface;
    // At 30 columns, 100 characters wrap into three full lines and one of ten.
    surface->engine()->feedOutputText(std::string(100, 'x'));
    EXPECT_EQ(surface->engine()->viewportLines().back().size() <= 30, true);
}

TEST_F(TmuxNativeAttachmentCoordinatorLive, ASnapshotOfTheFocusedPaneReachesTheCaller) {
    tmux("send-keys -t work:1 echo SNAP-MARK Enter");
    coordinator->client()->start();
    ASSERT_TRUE(waitForPresentation([](const auto& p) { return p.tabs.size() == 3; }));
    std::optional<TermPTY::TmuxControlClient::Result<std::string>> answer;
    const auto tab = onMain([&] { return coordinator->presentation()->tabs[1]; });
    // The session number comes with tmux's first notification; until then nothing is read. A
    // second read asked while the first is outstanding is refused.
    std::optional<bool> second;
    // The second read is asked in the same turn of the queue as the first, so the first cannot
    // have been answered in between.
    ASSERT_TRUE(waitUntil([&] {
        return onMain([&] {
            if (!coordinator->readPane(tab.id, tab.focusedPaneID,
                                       [&](auto result) { answer = std::move(result); })) {
                return false;
            }
            second = coordinator->readPane(tab.id, tab.focusedPaneID, nullptr);
            return true;
        });
    }));
    // The optional tells a refusal (false) from a second read that was never asked (empty).
    EXPECT_EQ(second, false);
    ASSERT_TRUE(waitUntil([&] { return onMain([&] { return answer.has_value(); }); }));
    // A failed read holds the other alternative of the result, for which get_if gives null.
    const auto* text = std::get_if<std::string>(&*answer);
    ASSERT_TRUE(text);
    EXPECT_NE(text->find("SNAP-MARK"), std::string::npos) << *text;

    // Only the focused pane of a shown tab of this attachment is read.
    const PaneID other =
        tab.orderedPaneIDs[0] == tab.focusedPaneID ? tab.orderedPaneIDs[1] : tab.orderedPaneIDs[0];
    // The raw tab and pane numbers are kept and only the attachment ID differs, so the refusal
    // below can come from nothing else.
    const auto foreign = VarekAICore::UUID::random();
    const auto firstTab = onMain([&] { return coordinator->presentation()->tabs[0].id; });
    // The accepted read comes last on purpose: since only one may be outstanding, it also shows
    // that the refused ones took no place.
    onMain([&] {
        EXPECT_FALSE(coordinator->readPane(tab.id, other, nullptr));
        EXPECT_FALSE(coordinator->readPane(TabID{foreign, tab.id.rawValue},
                                           PaneID{foreign, tab.focusedPaneID.rawValue}, nullptr));
        EXPECT_FALSE(coordinator->readPane(firstTab, tab.focusedPaneID, nullptr));
        EXPECT_TRUE(coordinator->readPane(tab.id, tab.focusedPaneID, nullptr));
    });
    // Accepted only after the read above has been answered, so it is asked again until then.
    ASSERT_TRUE(waitUntil([&] {
        return onMain([&] { return coordinator->readPane(tab.id, tab.focusedPaneID, nullptr); });
    }));
    ASSERT_TRUE(waitUntil([&] { return onMain([&] { return coordinator->requestDetach(); }); }));
    onMain([&] { EXPECT_FALSE(coordinator->readPane(tab.id, tab.focusedPaneID, nullptr)); });
}

TEST_F(TmuxNativeAttachmentCoordinatorLive, ASwitchToAnotherSessionEndsTheAttachment) {
    tmux("new-session -d -s other /bin/sh");
    coordinator->client()->start();
    ASSERT_TRUE(waitForPresentation([](const auto& p) { return p.tabs.size() == 3; }));
    const auto client = tmux("list-clients -t work: -F #{client_name}");
    ASSERT_FALSE(client.empty());
    // The name comes with tmux's line end, which is cut off before it is used as an argument.
    tmux("switch-client -c " + client.substr(0, client.size() - 1) + " -t other");
    const auto end = waitForEnd();
    ASSERT_TRUE(end);
    EXPECT_EQ(*end, End::closed({FailureCase::unexpectedReply, {}}));
    onMain([&] {
        EXPECT_FALSE(coordinator->presentation());
        EXPECT_FALSE(coordinator->requestDetach());
    });
    // Pane 0 is the first one made on the fixture's server and belonged to the mirrored session,
    // so its absence shows that the runtime dropped its panes.
    EXPECT_FALSE(coordinator->runtime<FakeRenderer>()->pane({coordinator->attachmentID(), 0}));
}

TEST_F(TmuxNativeAttachmentCoordinatorLive, DetachEndsWithDetached) {
    coordinator->client()->start();
    ASSERT_TRUE(waitForPresentation([](const auto& p) { return p.tabs.size() == 3; }));
    // Both requests are made in one turn of the queue, so the second meets a detach still under
    // way and is refused.
    onMain([&] {
        EXPECT_TRUE(coordinator->requestDetach());
        EXPECT_FALSE(coordinator->requestDetach());
    });
    const auto end = waitForEnd();
    ASSERT_TRUE(end);
    EXPECT_EQ(*end, End::of(End::Case::detached));
    EXPECT_EQ(tmux("list-clients -t work:"), "");
}

TEST_F(TmuxNativeAttachmentCoordinatorLive, ARemoteThatStopsAnsweringTimesOut) {
    coordinator->client()->start();
    ASSERT_TRUE(waitForPresentation([](const auto& p) { return p.tabs.size() == 3; }));
    const auto tab = onMain([&] { return coordinator->presentation()->tabs[1]; });
    // One snapshot answered first, so the attachment knows its session.
    bool answered = false;
    ASSERT_TRUE(waitUntil([&] {
        return onMain([&] {
            return coordinator->readPane(tab.id, tab.focusedPaneID, [&](auto) { answered = true; });
        });
    }));
    ASSERT_TRUE(waitUntil([&] { return onMain([&] { return answered; }); }));
    // Then tmux stops answering: the next request outlasts the client's time-out.
    const pid_t serverPid = std::stoi(tmux("display-message -p #{pid}"));
    // From here until SIGCONT the server answers nobody, so no tmux command may be run in between:
    // it would hang as well.
    ASSERT_EQ(::kill(serverPid, SIGSTOP), 0);
    EXPECT_TRUE(onMain([&] { return coordinator->readPane(tab.id, tab.focusedPaneID, nullptr); }));
    const auto end = waitForEnd();
    ::kill(serverPid, SIGCONT);
    // Asserted only after SIGCONT, because leaving the test earlier would hand the teardown a
    // stopped server.
    ASSERT_TRUE(end);
    EXPECT_EQ(end->endCase, End::Case::closed);
    EXPECT_EQ(end->failure.failureCase, FailureCase::timeout) << int(end->failure.failureCase);
}

TEST_F(TmuxNativeAttachmentCoordinatorLive, ARemoteThatDiesMidLineEndsTheAttachment) {
    coordinator->client()->start();
    ASSERT_TRUE(waitForPresentation([](const auto& p) { return p.tabs.size() == 3; }));
    // The remote tmux client dies at once, with no notification and no %exit.
    const auto pid = tmux("list-clients -t work: -F #{client_pid}");
    ASSERT_FALSE(pid.empty());
    ASSERT_EQ(::kill(std::stoi(pid), SIGKILL), 0);
    const auto end = waitForEnd();
    ASSERT_TRUE(end);
    // The stream stops mid-way: its end, or the control stream left unfinished.
    EXPECT_EQ(end->endCase, End::Case::closed);
    // Which of the two is reported depends on where in the stream the client died, so both are
    // accepted.
    EXPECT_TRUE(end->failure.failureCase == FailureCase::endOfStream ||
                end->failure.failureCase == FailureCase::protocolError)
        << int(end->failure.failureCase);
    onMain([&] { EXPECT_FALSE(coordinator->presentation()); });
}

// The window hosts above the workspace hear each installation through their observer: applied
// hidden, then committed; hidden while the topology is re-read; removed when the attachment ends.
class RecordingHosts final : public TermMux::TmuxWindowHostsObserver {
  public:
    void apply(const TmuxNativeProjection& projection) override {
        calls.push_back("apply " + std::to_string(projection.tabs.size()));
    }
    void commit() override { calls.push_back("commit"); }
    void hideAll() override { calls.push_back("hideAll"); }
    void removeAll() override { calls.push_back("removeAll"); }
    // Filled and read on the queue `main`, so it needs no lock.
    std::vector<std::string> calls;
};

TEST_F(TmuxNativeAttachmentCoordinatorLive, TheWindowHostsObserverHearsInstallationsAndTheEnd) {
    auto hosts = std::make_shared<RecordingHosts>();
    // Set before the client starts, so the first installation is heard too.
    onMain([&] { coordinator->setWindowHosts(hosts); });
    coordinator->client()->start();
    ASSERT_TRUE(waitForPresentation([](const auto& p) { return p.tabs.size() == 3; }));
    onMain([&] {
        // Guards the index below: with fewer than two calls, size() - 2 would wrap round to a huge
        // number.
        ASSERT_GE(hosts->calls.size(), 2u);
        EXPECT_EQ(hosts->calls[hosts->calls.size() - 2], "apply 3");
        EXPECT_EQ(hosts->calls.back(), "commit");
    });
    tmux("kill-window -t work:2");
    ASSERT_TRUE(waitForPresentation([](const auto& p) { return p.tabs.size() == 2; }));
    onMain([&] {
        const auto& calls = hosts->calls;
        // The searches are chained: the first commit, then "apply 2" after it, then "hideAll"
        // between the two. If no commit was made, the second search starts at the end and the
        // assertion catches it.
        const auto firstCommit = std::find(calls.begin(), calls.end(), "commit");
        const auto secondApply = std::find(firstCommit, calls.end(), "apply 2");
        ASSERT_NE(secondApply, calls.end());
        EXPECT_EQ(calls.back(), "commit");
        // The change hid the shown content before the new topology was applied.
        EXPECT_NE(std::find(firstCommit, secondApply, "hideAll"), secondApply);
    });
    onMain([&] { EXPECT_TRUE(coordinator->requestDetach()); });
    ASSERT_TRUE(waitForEnd());
    onMain([&] { EXPECT_EQ(hosts->calls.back(), "removeAll"); });
}

}  // namespace
