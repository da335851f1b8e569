#include <gtest/gtest.h>

#include <QDBusMessage>
#include <QProcess>
#include <QRegularExpression>

#include "app/attention/DockProgress.h"
#include "app/attention/LauncherEntry.h"
#include "app/tests/support/EnginePane.h"
#include "app/tests/support/LauncherMonitor.h"
#include "app/tests/support/QtApp.h"
#include "app/tests/support/ScopedAttention.h"
#include "app/tests/support/TestWorkspace.h"

using OmbryLibrary::LayoutAxis;

using namespace Ombry;
using Ombry::Testing::engineSessionOf;
using Ombry::Testing::spinUntil;
using ProgressState = TermSession::ProgressState;
using Case = ProgressState::Case;
using Update = LauncherEntry::Update;

namespace {

ProgressState percent(std::int64_t value) {
    return ProgressState::percentDone(value);
}
ProgressState of(Case kind) {
    return ProgressState::of(kind);
}

}  // namespace

TEST(DockProgressTest, SummaryAndLauncherUpdates) {
    struct Row {
        const char* name;
        std::vector<ProgressState> entries;
        std::optional<ProgressState> summary;
        Update update;
    };
    const Row rows[] = {
        {"no_entries", {}, std::nullopt, {0, false, false}},
        {"lowest_percent", {percent(30), percent(80)}, percent(30), {0.3, true, false}},
        {"error_first", {percent(30), of(Case::error)}, of(Case::error), {0, false, true}},
        {"percent_before_indeterminate",
         {of(Case::indeterminate), percent(55)},
         percent(55),
         {0.55, true, false}},
        {"paused_alone_is_indeterminate",
         {of(Case::paused)},
         of(Case::indeterminate),
         {0, false, false}},
        {"over_100_is_a_full_bar", {percent(140)}, percent(140), {1.0, true, false}},
        {"below_0_is_an_empty_bar", {percent(-5)}, percent(-5), {0.0, true, false}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(DockProgress::summary(row.entries), row.summary);
        EXPECT_EQ(LauncherEntry::update(row.summary), row.update);
    }
}

TEST(DockProgressTest, SendsOnlyWhenWhatTheLauncherShowsChanges) {
    std::vector<Update> sent;
    DockProgress progress([&](const Update& update) { sent.push_back(update); });
    int a = 0, b = 0;
    progress.report(&a, of(Case::indeterminate));  // shows nothing: nothing to send
    progress.report(&a, percent(40));
    progress.report(&b, percent(40));
    progress.report(&b, percent(70));
    progress.report(&a, of(Case::error));
    progress.remove(&a);
    progress.report(&b, of(Case::none));
    progress.remove(&b);
    const std::vector<Update> expected{
        {0.4, true, false}, {0, false, true}, {0.7, true, false}, {0, false, false}};
    EXPECT_EQ(sent, expected);
    EXPECT_FALSE(progress.current());
}

namespace {

// The launcher-entry signals dbus-monitor prints, each as (progress, progress-visible).
struct SeenUpdate {
    double progress;
    bool visible;
};
std::vector<SeenUpdate> updatesIn(const QString& monitorOutput) {
    static const QRegularExpression values(
        QStringLiteral(R"(string "progress"\s+variant\s+double ([0-9.eE+-]+))"
                       R"([\s\S]*?string "progress-visible"\s+variant\s+boolean (true|false))"));
    std::vector<SeenUpdate> out;
    for (const auto& block : monitorOutput.split(QStringLiteral("signal time="))) {
        if (!block.contains(QStringLiteral("member=Update"))) continue;
        auto match = values.match(block);
        if (match.hasMatch())
            out.push_back({match.captured(1).toDouble(), match.captured(2) == "true"});
    }
    return out;
}

}  // namespace

// Two real panes report 40 %: one launcher update at 0.4 on the bus; a closed pane's entry is
// gone, and closing the last one hides the bar.
TEST(DockProgressTest, LauncherUpdatesFromTwoPanesSeenOnABus) {
    Ombry::Testing::qtApp();
    Ombry::Testing::ScopedAttention attention;
    Ombry::Testing::LauncherMonitor monitor(attention.progress);
    ASSERT_TRUE(monitor.isListening());

    Ombry::Testing::useEnginePanes();
    auto* tab = TabContentView::open(Ombry::Testing::testTabServices(),
                                     Ombry::Testing::testWorkspace(), {}, {640, 400});
    PaneView* a = tab->focused();
    tab->splitFocusedPane(LayoutAxis::horizontal);
    PaneView* b = tab->focused();
    ASSERT_NE(a, b);
    // The title behind each report shows that the report was handled.
    for (auto* pane : {a, b}) {
        engineSessionOf(pane).sendText("printf '\\033]9;4;1;40\\007\\033]0;reported\\007'\r");
        ASSERT_TRUE(
            spinUntil([&] { return pane->title() == "reported"; }, std::chrono::seconds(20)));
    }
    tab->closePane(b);
    engineSessionOf(a).sendText("printf '\\033]9;4;1;70\\007'\r");
    ASSERT_TRUE(spinUntil([&] { return attention.progress.current() == percent(70); }));
    tab->closePane(a);
    EXPECT_FALSE(attention.progress.current());
    ASSERT_TRUE(spinUntil([&] { return updatesIn(monitor.seen()).size() >= 3; }));
    const QString seen = monitor.seen();
    const auto updates = updatesIn(seen);
    ASSERT_EQ(updates.size(), 3u) << seen.toStdString();
    EXPECT_DOUBLE_EQ(updates[0].progress, 0.4);
    EXPECT_TRUE(updates[0].visible);
    EXPECT_DOUBLE_EQ(updates[1].progress, 0.7);
    EXPECT_TRUE(updates[1].visible);
    EXPECT_FALSE(updates[2].visible);
    EXPECT_TRUE(seen.contains(LauncherEntry::applicationURI()));
    delete tab;
}
