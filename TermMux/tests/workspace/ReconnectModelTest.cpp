// The reconnection's model through its own interface, on a clock moved by hand: which ends are
// retried, the back-off carried over restarts, and the one pending restart per pane.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "TermMux/tests/workspace/ManualReconnectClock.h"
#include "TermMux/workspace/ReconnectModel.h"

using OmbryLibrary::SSHLaunchPlan;
using OmbryLibrary::SSHTarget;
using TermMux::Testing::ManualReconnectClock;

namespace {

struct Pane {};
using Model = TermMux::ReconnectModel<Pane>;

constexpr int connectionLost = 255;

std::optional<SSHTarget> remoteWith(SSHLaunchPlan::Transport transport, bool autoReconnect) {
    auto target = SSHTarget::make("build.example.org", std::nullopt, std::nullopt);
    SSHLaunchPlan plan;
    plan.label = "build";
    plan.transport = transport;
    plan.autoReconnect = autoReconnect;
    target->plan = plan;
    return target;
}

struct Fixture {
    std::shared_ptr<ManualReconnectClock> clock = std::make_shared<ManualReconnectClock>();
    Model model{clock};
    std::vector<std::string> ran;
};

}  // namespace

TEST(ReconnectModelTest, OnlyADroppedSshConnectionThatMayReconnectIsRetried) {
    using Transport = SSHLaunchPlan::Transport;
    const struct {
        const char* what;
        std::optional<SSHTarget> remote;
        int code;
        bool retried;
    } cases[] = {
        {"a local pane", std::nullopt, connectionLost, false},
        {"a target without a plan",
         SSHTarget::make("build.example.org", std::nullopt, std::nullopt), connectionLost, false},
        {"mosh", remoteWith(Transport::mosh, true), connectionLost, false},
        {"reconnection off", remoteWith(Transport::ssh, false), connectionLost, false},
        {"ssh ended normally", remoteWith(Transport::ssh, true), 0, false},
        {"ssh lost its connection", remoteWith(Transport::ssh, true), connectionLost, true},
    };
    for (const auto& c : cases) {
        Fixture f;
        Pane pane;
        const auto retry = f.model.decide(&pane, c.remote, c.code, 1);
        EXPECT_EQ(retry.has_value(), c.retried) << c.what;
        if (!retry) continue;
        EXPECT_EQ(retry->attempt, 1) << c.what;
        EXPECT_EQ(retry->delay, 1) << c.what;
        EXPECT_EQ(retry->label, "build") << c.what;
    }
}

TEST(ReconnectModelTest, TheCountCarriesOverRestartsUntilThePolicyGivesUp) {
    Fixture f;
    const auto remote = remoteWith(SSHLaunchPlan::Transport::ssh, true);
    Pane panes[6];
    Pane* current = &panes[0];
    for (std::int64_t attempt = 1; attempt <= 5; ++attempt) {
        const auto retry = f.model.decide(current, remote, connectionLost, 1);
        ASSERT_TRUE(retry) << attempt;
        EXPECT_EQ(retry->attempt, attempt);
        f.model.schedule(current, retry->delay,
                         [&f, attempt] { f.ran.push_back(std::to_string(attempt)); });
        f.clock->advance(retry->delay - 0.25);
        EXPECT_EQ(f.ran.size(), std::size_t(attempt - 1)) << "ran before its delay";
        f.clock->advance(0.25);
        ASSERT_EQ(f.ran.size(), std::size_t(attempt));
        // The restart is taken once; the pane that now runs the program keeps the count.
        EXPECT_TRUE(f.model.take(current));
        EXPECT_FALSE(f.model.take(current));
        EXPECT_EQ(f.model.attempts(current), 0);
        Pane* running = &panes[attempt];
        f.model.restarted(running, retry->attempt);
        EXPECT_EQ(f.model.attempts(running), attempt);
        current = running;
    }
    EXPECT_FALSE(f.model.decide(current, remote, connectionLost, 1));
    EXPECT_EQ(f.model.attempts(current), 0);  // given up: the next drop starts afresh
    EXPECT_TRUE(f.model.decide(current, remote, connectionLost, 1));
}

TEST(ReconnectModelTest, OneRestartIsPendingPerPaneAndNoneRunsAfterItWasTakenOrStopped) {
    Fixture f;
    const auto remote = remoteWith(SSHLaunchPlan::Transport::ssh, true);
    Pane a, b;
    // A newer drop gives way to nothing older: only its restart runs.
    f.model.schedule(&a, 1, [&] { f.ran.push_back("a first"); });
    f.model.schedule(&a, 2, [&] { f.ran.push_back("a second"); });
    f.model.schedule(&b, 1, [&] { f.ran.push_back("b"); });
    EXPECT_EQ(f.clock->waiting(), 2u);
    f.clock->advance(5);
    EXPECT_EQ(f.ran, (std::vector<std::string>{"b", "a second"}));

    // Reconnect Now: the clock runs nothing, the restart is still there to take.
    f.ran.clear();
    f.model.schedule(&a, 1, [&] { f.ran.push_back("a"); });
    f.model.hurry(&a);
    EXPECT_TRUE(f.model.isPending(&a));
    f.clock->advance(5);
    EXPECT_TRUE(f.ran.empty());
    EXPECT_TRUE(f.model.take(&a));

    // Stop (or the pane going away): nothing runs, nothing is left to take, the count is gone.
    ASSERT_TRUE(f.model.decide(&b, remote, connectionLost, 1));
    f.model.restarted(&b, 3);
    f.model.schedule(&b, 1, [&] { f.ran.push_back("b again"); });
    f.model.cancel(&b);
    f.clock->advance(5);
    EXPECT_TRUE(f.ran.empty());
    EXPECT_FALSE(f.model.isPending(&b));
    EXPECT_FALSE(f.model.take(&b));
    EXPECT_EQ(f.model.attempts(&b), 0);
}
