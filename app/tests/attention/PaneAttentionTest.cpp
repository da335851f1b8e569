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
#include "app/tests/support/TestWorkspace.h"

using OmbryLibrary::LayoutAxis;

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
        attention->panes.setBadgeSink([this](int count) { badges.push_back(count); });
    }
    // Rings the bell in the pane and waits until the flag arrived.
    bool ring(PaneView* target) {
        engineSessionOf(target).sendText("printf '\\a'\r");
        return spinUntil([&] { return attention->panes.isFlagged(target); },
                         std::chrono::seconds(20));
    }
    std::pair<Response, std::optional<std::string>> perform(std::optional<std::string> id,
                                                            std::string action) {
        std::pair<Response, std::optional<std::string>> got{Response::refused, "no reply"};
        attention->panes.perform({std::move(id), std::move(action)},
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
    EXPECT_EQ(attention->panes.count(), 2);
    EXPECT_TRUE(attention->panes.windowNeedsAttention(window));
    tab->focus(a, true);
    EXPECT_FALSE(attention->panes.isFlagged(a));
    tab->focus(b, true);
    EXPECT_EQ(attention->panes.count(), 0);
    EXPECT_FALSE(attention->panes.windowNeedsAttention(window));
    EXPECT_EQ(badges, (std::vector<int>{1, 2, 1, 0}));
}

TEST_F(PaneAttentionTest, AClosedPaneStopsCountingAtOnce) {
    ASSERT_TRUE(ring(a));
    tab->closePane(a);
    EXPECT_EQ(attention->panes.count(), 0);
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
        EXPECT_EQ(attention->panes.isFlagged(a), row.flaggedAfter);
    }
    EXPECT_EQ(tab->focused(), a);
}

// The flag of the focused pane shows on the tab only while its window is not the key window.
TEST_F(PaneAttentionTest, TheDotShowsWhileTheWindowIsNotKey) {
    ASSERT_TRUE(ring(a));
    auto* other =
        TerminalWindow::make(TabContentView::open(Ombry::Testing::testTabServices(),
                                                  Ombry::Testing::testWorkspace(), {}, {640, 400}),
                             QSize{640, 400});
    window->addTabbedWindow(other, TabbedWindow::Order::above);
    other->makeKeyAndOrderFront();
    tab->focus(a, false);  // the focused pane of a window that is not key: the flag goes
    EXPECT_FALSE(attention->panes.isFlagged(a));
    attention->panes.perform({PaneAttention::paneID(*a), "attention"},
                             [](Response, const auto&) {});
    EXPECT_TRUE(attention->panes.windowNeedsAttention(window));
    // The key window holds no flagged pane: another window's flag is not its dot.
    EXPECT_FALSE(attention->panes.windowNeedsAttention(other));
    ASSERT_NE(window->tabAccessory(), nullptr);
    EXPECT_NE(window->tabAccessory()->findChild<QWidget*>("attentionDot"), nullptr);
    other->close();
}

// dbus-monitor sees the launcher entry's count follow the flags: 1, 2, then 1 and 0 as the
// panes get the focus.
TEST_F(PaneAttentionTest, LauncherCountSeenOnABus) {
    attention->panes.setBadgeSink(
        [this](int count) { attention->progress.setAttentionCount(count); });
    Ombry::Testing::LauncherMonitor monitor(attention->progress);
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
    void revokeShare(PaneControls&) override { calls.push_back("share"); }
    void closeProposal(PaneControls&) override { calls.push_back("proposal"); }
    void closeAnswerPanel(const std::string& id) override { calls.push_back("panel " + id); }
    void cancelReconnect(PaneControls&) override { calls.push_back("reconnect"); }
    std::vector<std::string> calls;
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
    attention->agents.board().apply(working);
    attention->progress.report(a, TermSession::ProgressState::percentDone(10));
    auto cleanup = std::make_shared<RecordingCleanup>();
    attention->center.setCleanup(cleanup);
    attention->center.forgetPane(*a, true);
    EXPECT_EQ(cleanup->calls, (std::vector<std::string>{"share", "proposal", "panel " + id}));
    EXPECT_FALSE(attention->panes.isFlagged(a));
    EXPECT_FALSE(attention->agents.board().status(id));
    EXPECT_FALSE(attention->progress.current());
    cleanup->calls.clear();
    attention->center.forgetPane(*b, false);
    EXPECT_EQ(cleanup->calls.back(), "reconnect");
}
