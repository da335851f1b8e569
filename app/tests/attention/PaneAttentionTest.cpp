#include <gtest/gtest.h>

#include <QDBusMessage>
#include <QProcess>
#include <QRegularExpression>
#include <QTabBar>

#include "app/attention/AttentionCenter.h"
#include "app/attention/DockProgress.h"
#include "app/attention/LauncherEntry.h"
#include "app/attention/PaneAttention.h"
#include "app/desktop/AgentHub.h"
#include "app/tabgroup/TabGroupWindow.h"
#include "app/tests/support/EngineWindowFixture.h"
#include "app/tests/support/LauncherMonitor.h"

using namespace Ombry;
using Ombry::Testing::engineSessionOf;
using Ombry::Testing::spinUntil;
using Response = PaneAttention::Response;

namespace {

// One key window with three panes (the last one focused) and a second window in the background.
struct PaneAttentionTest : Ombry::Testing::EngineWindowFixture {
    void SetUp() override {
        EngineWindowFixture::SetUp();
        a = pane;
        tab->splitFocusedPane(LayoutAxis::horizontal);
        b = tab->focused();
        tab->splitFocusedPane(LayoutAxis::horizontal);
        c = tab->focused();
        // Flagged panes of earlier tests, deleted late, would report their count going down.
        spinUntil([] { return PaneAttention::shared().count() == 0; });
        PaneAttention::shared().setBadgeSink([this](int count) { badges.push_back(count); });
    }
    void TearDown() override {
        PaneAttention::shared().setBadgeSink(
            [](int count) { DockProgress::shared().setAttentionCount(count); });
        EngineWindowFixture::TearDown();
    }
    // Rings the bell in the pane and waits until the flag arrived.
    bool ring(PaneView* target) {
        engineSessionOf(target).sendText("printf '\\a'\r");
        return spinUntil([&] { return PaneAttention::shared().isFlagged(target); },
                         std::chrono::seconds(20));
    }
    std::pair<Response, std::optional<std::string>> perform(std::optional<std::string> id,
                                                            std::string action) {
        std::pair<Response, std::optional<std::string>> got{Response::refused, "no reply"};
        PaneAttention::shared().perform({std::move(id), std::move(action)},
                                        [&](Response response, const auto& message) {
                                            got = {response, message};
                                        });
        return got;
    }

    PaneView *a = nullptr, *b = nullptr, *c = nullptr;
    std::vector<int> badges;
};

}  // namespace

TEST_F(PaneAttentionTest, BellsFlagBackgroundPanesAndFocusClearsThem) {
    ASSERT_TRUE(ring(a));
    ASSERT_TRUE(ring(b));
    EXPECT_EQ(PaneAttention::shared().count(), 2);
    EXPECT_TRUE(PaneAttention::shared().windowNeedsAttention(window));
    tab->focus(a, true);
    EXPECT_FALSE(PaneAttention::shared().isFlagged(a));
    tab->focus(b, true);
    EXPECT_EQ(PaneAttention::shared().count(), 0);
    EXPECT_FALSE(PaneAttention::shared().windowNeedsAttention(window));
    EXPECT_EQ(badges, (std::vector<int>{1, 2, 1, 0}));
}

TEST_F(PaneAttentionTest, AClosedPaneStopsCountingAtOnce) {
    ASSERT_TRUE(ring(a));
    tab->closePane(a);
    EXPECT_EQ(PaneAttention::shared().count(), 0);
    EXPECT_EQ(badges.back(), 0);
}

TEST_F(PaneAttentionTest, CommandLineActions) {
    const std::string id = PaneAttention::paneID(*a);
    ASSERT_FALSE(id.empty());
    std::string upper = id;
    for (auto& ch : upper) ch = char(std::toupper(static_cast<unsigned char>(ch)));
    struct Row {
        const char* name;
        std::optional<std::string> pane;
        std::string action;
        Response response;
        std::optional<std::string> message;
        bool flaggedAfter;
    };
    const Row rows[] = {
        {"attention", id, "attention", Response::opened, std::nullopt, true},
        {"clear_in_upper_case", upper, "attention-clear", Response::opened, std::nullopt, false},
        {"attention_again", id, "attention", Response::opened, std::nullopt, true},
        {"unknown_action_after_lookup", id, "bounce", Response::refused, "unknown action", true},
        {"no_such_pane_first", "NoSuchPane", "bounce", Response::refused,
         "no pane with id NoSuchPane", true},
        {"absent_pane", std::nullopt, "focus", Response::refused, "no pane with id ", true},
        {"focus_clears", id, "focus", Response::opened, std::nullopt, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto [response, message] = perform(row.pane, row.action);
        EXPECT_EQ(response, row.response);
        EXPECT_EQ(message, row.message);
        EXPECT_EQ(PaneAttention::shared().isFlagged(a), row.flaggedAfter);
    }
    EXPECT_EQ(tab->focused(), a);
}

// The flag of the focused pane shows on the tab only while its window is not the key window.
TEST_F(PaneAttentionTest, TheDotShowsWhileTheWindowIsNotKey) {
    ASSERT_TRUE(ring(a));
    auto* other =
        TerminalWindow::make(TabContentView::makeWithFirstPane({}, {640, 400}), QSize{640, 400});
    window->addTabbedWindow(other, TabbedWindow::Order::above);
    other->makeKeyAndOrderFront();
    tab->focus(a, false);  // the focused pane of a window that is not key: the flag goes
    EXPECT_FALSE(PaneAttention::shared().isFlagged(a));
    PaneAttention::shared().perform({PaneAttention::paneID(*a), "attention"},
                                    [](Response, const auto&) {});
    EXPECT_TRUE(PaneAttention::shared().windowNeedsAttention(window));
    ASSERT_NE(window->tabAccessory(), nullptr);
    EXPECT_NE(window->tabAccessory()->findChild<QWidget*>("attentionDot"), nullptr);
    other->close();
}

// dbus-monitor sees the launcher entry's count follow the flags: 1, 2, then 1 and 0 as the
// panes get the focus.
TEST_F(PaneAttentionTest, LauncherCountSeenOnABus) {
    PaneAttention::shared().setBadgeSink(
        [](int count) { DockProgress::shared().setAttentionCount(count); });
    Ombry::Testing::LauncherMonitor monitor;
    ASSERT_TRUE(monitor.isListening());

    ASSERT_TRUE(ring(a));
    ASSERT_TRUE(ring(b));
    tab->focus(a, true);
    tab->focus(b, true);
    static const QRegularExpression count(
        QStringLiteral(R"(string "count"\s+variant\s+int64 ([0-9]+))"));
    QStringList counts;
    ASSERT_TRUE(spinUntil([&] {
        counts.clear();
        for (auto it = count.globalMatch(monitor.seen()); it.hasNext();)
            counts << it.next().captured(1);
        return counts.size() >= 4;
    })) << monitor.seen().toStdString();
    EXPECT_EQ(counts.join(','), "1,2,1,0");
    EXPECT_TRUE(monitor.seen().contains(QStringLiteral("count-visible")));
}

namespace {

class RecordingCleanup final : public PaneCleanup {
  public:
    void revokeShare(PaneView&) override { calls.push_back("share"); }
    void closeProposal(PaneView&) override { calls.push_back("proposal"); }
    void closeAnswerPanel(const std::string& id) override { calls.push_back("panel " + id); }
    void cancelReconnect(PaneView&) override { calls.push_back("reconnect"); }
    std::vector<std::string> calls;
};

// The center's cleanup replaced for a scope.
class ScopedCleanup final {
  public:
    explicit ScopedCleanup(std::shared_ptr<PaneCleanup> cleanup)
        : previous_(AttentionCenter::shared().cleanup()) {
        AttentionCenter::shared().setCleanup(std::move(cleanup));
    }
    ~ScopedCleanup() { AttentionCenter::shared().setCleanup(previous_); }
    ScopedCleanup(const ScopedCleanup&) = delete;
    ScopedCleanup& operator=(const ScopedCleanup&) = delete;

  private:
    std::shared_ptr<PaneCleanup> previous_;
};

}  // namespace

// Forgetting a pane releases what the other features keep for it; the reconnection stays when
// asked to keep it.
TEST_F(PaneAttentionTest, ForgettingAPaneReleasesWhatOthersKeep) {
    ASSERT_TRUE(ring(a));
    const std::string id = PaneAttention::paneID(*a);
    OmbryLibrary::AgentEvent working;
    working.pane = id;
    working.agent = AgentKind::codex;
    working.state = AgentState::working;
    working.source = OmbryLibrary::AgentEvent::Source::terminal;
    AgentHub::shared().board().apply(working);
    DockProgress::shared().report(a, TermSession::ProgressState::percentDone(10));
    // Recorded from here on only: panes of earlier tests, deleted while the loop ran above, were
    // forgotten through the same center. The cleanup in place (the remote panes' one, which
    // cancels reconnections, once a test installed them) is put back after the test.
    auto cleanup = std::make_shared<RecordingCleanup>();
    const ScopedCleanup recording(cleanup);
    AttentionCenter::shared().forgetPane(*a, true);
    EXPECT_EQ(cleanup->calls, (std::vector<std::string>{"share", "proposal", "panel " + id}));
    EXPECT_FALSE(PaneAttention::shared().isFlagged(a));
    EXPECT_FALSE(AgentHub::shared().board().status(id));
    EXPECT_FALSE(DockProgress::shared().current());
    cleanup->calls.clear();
    AttentionCenter::shared().forgetPane(*b, false);
    EXPECT_EQ(cleanup->calls.back(), "reconnect");
}
