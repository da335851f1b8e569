// Automatic reconnection of a remote pane on the loopback sshd, on a clock the test moves: the
// test kills the pane's connection in sshd, ssh ends with 255, the banner counts down and the
// pane comes back after 1, 2, 4, 8 and 16 s; the sixth drop gives up with the exit banner;
// "Reconnect Now" runs once; "Stop" shows the exit banner; closing the pane or its window
// cancels the restart; status 0 closes the pane. The banner is kept as PNG pictures.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "TermMux/tests/workspace/ManualReconnectClock.h"
#include "app/pane/ExitBanner.h"
#include "app/remote/ReconnectBanner.h"
#include "app/remote/ReconnectSupervisor.h"
#include "app/tests/support/EngineWindowFixture.h"
#include "app/tests/support/LoopbackRemotePane.h"
#include "app/tests/support/RemotePaneEffects.h"
#include "app/tests/support/ScreenPictures.h"
#include "app/tests/support/StubPaneSession.h"
#include "app/tests/support/TestWorkspace.h"

using OmbryLibrary::LayoutAxis;

using namespace Ombry;
using Ombry::Testing::engineSessionOf;
using Ombry::Testing::LoopbackSSHD;
using Ombry::Testing::spinUntil;

namespace {

ReconnectBanner* bannerOf(PaneView* pane) {
    const auto banners =
        pane->findChildren<ReconnectBanner*>(QString(), Qt::FindDirectChildrenOnly);
    ReconnectBanner* shown = nullptr;
    int visible = 0;
    for (auto* banner : banners)
        if (banner->isVisible()) {
            shown = banner;
            ++visible;
        }
    return visible == 1 ? shown : nullptr;
}

int visibleBanners(PaneView* pane) {
    int visible = 0;
    for (auto* banner : pane->findChildren<ReconnectBanner*>(QString(), Qt::FindDirectChildrenOnly))
        visible += banner->isVisible() ? 1 : 0;
    return visible;
}

QString expectedText(std::int64_t remaining, std::int64_t attempt) {
    return QStringLiteral("Connection to %1 lost \u2014 reconnecting in %2 s (%3/5)")
        .arg(LoopbackSSHD::alias)
        .arg(remaining)
        .arg(attempt);
}

struct ReconnectionTest : Ombry::Testing::EngineWindowFixture {
    void SetUp() override {
        Ombry::Testing::qtApp();
        // Closing a pane cancels its reconnection through the attention center's clean-up.
        attention = std::make_unique<Ombry::Testing::ScopedAttention>();
        remotePanes.cleanUpThrough(attention->center);
        Ombry::Testing::useEnginePanes(remotePanes.effects);
        PaneLaunchRequest request;
        request.remote = Ombry::Testing::loopbackTarget(server, Ombry::Testing::loopbackProfile());
        tab = TabContentView::open(Ombry::Testing::testTabServices(),
                                   Ombry::Testing::testWorkspace(), request, {800, 480});
        window = TerminalWindow::make(tab, {800, 480});
        window->makeKeyAndOrderFront();
        pane = tab->focused();
        ASSERT_TRUE(connected("ready-0"));
    }
    void TearDown() override {
        if (window) window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The focused pane's remote shell writes a file: the connection works.
    bool connected(const std::string& name) {
        engineSessionOf(tab->focused()).sendText(Ombry::Testing::touchInRemoteHome(name));
        return Ombry::Testing::remoteFileAppears(server, name);
    }
    // Kills the connection and waits for the banner on the focused pane.
    ReconnectBanner* drop() {
        PaneView* current = tab->focused();
        if (Ombry::Testing::dropConnections(server) == 0) return nullptr;
        ReconnectBanner* banner = nullptr;
        spinUntil([&] { return (banner = bannerOf(current)) != nullptr; });
        return banner;
    }

    // The supervisor restarted the pane's connection: no banner, nothing pending, and its toast.
    bool restartedIn(PaneView* pane) const {
        return visibleBanners(pane) == 0 && !supervisor.isPending(pane) &&
               pane->toastText() ==
                   QStringLiteral("Reconnecting to %1\u2026").arg(LoopbackSSHD::alias);
    }

    LoopbackSSHD server;
    std::shared_ptr<TermMux::Testing::ManualReconnectClock> clock =
        std::make_shared<TermMux::Testing::ManualReconnectClock>();
    Ombry::Testing::RemotePaneEffects remotePanes{clock};
    ReconnectSupervisor& supervisor = remotePanes.supervisor;
};

TEST_F(ReconnectionTest, BacksOffOverFiveAttemptsThenGivesUp) {
    const double delays[] = {1, 2, 4, 8, 16};
    for (std::int64_t attempt = 1; attempt <= 5; ++attempt) {
        const double delay = delays[attempt - 1];
        PaneView* dropped = tab->focused();
        ReconnectBanner* banner = drop();
        ASSERT_NE(banner, nullptr) << attempt;
        EXPECT_EQ(banner->text(), expectedText(std::int64_t(delay), attempt));
        EXPECT_EQ(banner->accessibleName(), banner->text());
        EXPECT_EQ(dropped->exitBanner(), nullptr);
        const QRect place = banner->geometry();
        EXPECT_EQ(place.bottom() + 1, dropped->height() - ReconnectBanner::bottomInset);
        EXPECT_NEAR(place.center().x(), dropped->width() / 2, 1);
        if (attempt == 1)
            Ombry::Testing::keepPicture(window->content()->grab().toImage(),
                                        "reconnect-banner-attempt-1");

        // Not a moment before the policy's delay.
        clock->advance(delay - 0.5);
        QApplication::processEvents();
        EXPECT_EQ(tab->focused(), dropped);
        EXPECT_TRUE(supervisor.isPending(dropped));
        EXPECT_EQ(banner->remaining(), std::int64_t(delay) - std::int64_t(delay - 0.5));
        clock->advance(0.5);
        ASSERT_TRUE(spinUntil([&] { return restartedIn(dropped); })) << attempt;
        // ssh starts again in the same pane.
        PaneView* restarted = tab->focused();
        EXPECT_EQ(restarted, dropped);
        EXPECT_EQ(restarted->toastText(),
                  QStringLiteral("Reconnecting to %1\u2026").arg(LoopbackSSHD::alias));
        EXPECT_EQ(supervisor.attempts(restarted), attempt);
        EXPECT_EQ(visibleBanners(restarted), 0);
        ASSERT_TRUE(connected("ready-" + std::to_string(attempt)));
    }
    // The sixth drop in a row: no banner, the exit banner instead.
    PaneView* last = tab->focused();
    ASSERT_GT(Ombry::Testing::dropConnections(server), 0);
    ASSERT_TRUE(spinUntil([&] { return last->exitBanner() != nullptr; }));
    EXPECT_EQ(visibleBanners(last), 0);
    EXPECT_EQ(supervisor.attempts(last), 0);
    EXPECT_EQ(clock->waiting(), 0u);
}

TEST_F(ReconnectionTest, ReconnectNowRunsOnceAndALongSessionStartsAtOne) {
    PaneView* dropped = tab->focused();
    ReconnectBanner* banner = drop();
    ASSERT_NE(banner, nullptr);
    // Return on the banner is "Reconnect Now".
    QTest::keyClick(banner, Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return restartedIn(dropped); }));
    PaneView* restarted = tab->focused();
    clock->advance(5);
    QApplication::processEvents();
    EXPECT_EQ(tab->focused(), restarted);
    ASSERT_TRUE(connected("now"));
    EXPECT_EQ(supervisor.attempts(restarted), 1);

    // The restarted connection drops twice; after a session of over a minute the count starts
    // again at 1 with 1 second.
    ASSERT_TRUE(supervisor.paneExited(*restarted, 255, 61));
    ReconnectBanner* fresh = bannerOf(restarted);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->text(), expectedText(1, 1));
    // A second drop while the banner shows replaces it: never two banners.
    ASSERT_TRUE(supervisor.paneExited(*restarted, 255, 1));
    EXPECT_EQ(visibleBanners(restarted), 1);
}

// The restart runs ssh again in the same pane and session, and the host the old connection
// reported does not carry over to the new one.
TEST_F(ReconnectionTest, ARestartRelaunchesInPlaceWithTheRemoteContextReset) {
    PaneView* pane = tab->focused();
    // Not replaced: a new pane could take the old one's address once it is gone.
    QPointer<PaneView> samePane(pane);
    auto& session = engineSessionOf(pane);
    // Compared as the pane's session interface: that base lies at an offset in the engine session.
    const TermMux::PaneSession* sessionBefore = &session;
    session.sendText("printf '\\033]7;file://old.example/srv\\007'\r");
    ASSERT_TRUE(spinUntil([&] { return session.remoteContext()->currentHost() == "old.example"; }));
    ReconnectBanner* banner = drop();
    ASSERT_NE(banner, nullptr);
    clock->advance(1);
    ASSERT_TRUE(spinUntil([&] { return restartedIn(pane); }));
    ASSERT_TRUE(samePane);
    EXPECT_EQ(tab->focused(), pane);
    EXPECT_EQ(tab->panes(), std::vector<PaneView*>{pane});
    EXPECT_EQ(&pane->session(), sessionBefore);
    EXPECT_EQ(session.remoteContext()->currentHost(), std::nullopt);
    EXPECT_FALSE(session.remoteContext()->sawDirectory());
    ASSERT_TRUE(connected("after-restart"));
    EXPECT_EQ(session.remoteContext()->currentHost(), std::nullopt);
    // The new connection's own reports count.
    session.sendText("printf '\\033]7;file://new.example/srv\\007'\r");
    EXPECT_TRUE(spinUntil([&] { return session.remoteContext()->currentHost() == "new.example"; }));
}

TEST_F(ReconnectionTest, StopShowsTheExitBannerAndForgetsTheCount) {
    PaneView* dropped = tab->focused();
    ReconnectBanner* banner = drop();
    ASSERT_NE(banner, nullptr);
    banner->stopButton()->click();
    ASSERT_TRUE(spinUntil([&] { return dropped->exitBanner() != nullptr; }));
    EXPECT_TRUE(dropped->exitBanner()->message().contains("255"));
    EXPECT_EQ(visibleBanners(dropped), 0);
    EXPECT_FALSE(supervisor.isPending(dropped));
    clock->advance(10);
    QApplication::processEvents();
    EXPECT_EQ(tab->focused(), dropped);
    // A later drop of the same pane starts from attempt 1.
    ASSERT_TRUE(supervisor.paneExited(*dropped, 255, 5));
    EXPECT_EQ(bannerOf(dropped)->text(), expectedText(1, 1));
}

TEST_F(ReconnectionTest, ClosingThePaneOrTheWindowCancelsTheRestart) {
    // The split runs the same host; both connections drop.
    tab->splitFocusedPane(LayoutAxis::horizontal);
    PaneView* remote = tab->panes().front();
    tab->focus(remote, true);
    ASSERT_NE(drop(), nullptr);
    tab->closePane(remote);
    EXPECT_FALSE(supervisor.isPending(remote));
    clock->advance(2);
    QApplication::processEvents();
    ASSERT_EQ(tab->panes().size(), 1u);
    EXPECT_NE(tab->panes().front(), remote);

    // Again in a window of its own, which closes during the countdown.
    PaneLaunchRequest request;
    request.remote = Ombry::Testing::loopbackTarget(server, Ombry::Testing::loopbackProfile());
    auto* other = TabContentView::open(Ombry::Testing::testTabServices(),
                                       Ombry::Testing::testWorkspace(), request, {640, 400});
    auto* otherWindow = TerminalWindow::make(other, {640, 400});
    otherWindow->makeKeyAndOrderFront();
    engineSessionOf(other->focused()).sendText(Ombry::Testing::touchInRemoteHome("other"));
    ASSERT_TRUE(Ombry::Testing::remoteFileAppears(server, "other"));
    QPointer<PaneView> otherPane = other->focused();
    const PaneControls* otherIdentity = otherPane.data();
    ASSERT_GT(Ombry::Testing::dropConnections(server), 0);
    ASSERT_TRUE(spinUntil([&] { return otherPane && bannerOf(otherPane); }));
    ASSERT_TRUE(supervisor.isPending(otherIdentity));
    otherWindow->close();
    ASSERT_TRUE(spinUntil([&] { return !otherPane; }));
    EXPECT_FALSE(supervisor.isPending(otherIdentity));
    EXPECT_EQ(supervisor.attempts(otherIdentity), 0);
    clock->advance(2);
}

TEST_F(ReconnectionTest, StatusZeroClosesThePane) {
    tab->splitFocusedPane(LayoutAxis::horizontal);
    PaneView* other = tab->focused();
    PaneView* remote = tab->panes().front();
    engineSessionOf(remote).sendText("sleep 3.5; exit 0\r");
    ASSERT_TRUE(spinUntil([&] { return tab->panes().size() == 1; }, std::chrono::seconds(30)));
    EXPECT_EQ(tab->panes().front(), other);
    EXPECT_EQ(clock->waiting(), 0u);
}

TEST(ReconnectSupervisorDecline, PanesWithoutAnSSHPlanAreLeftToTheTab) {
    Ombry::Testing::qtApp();
    OmbryLibrary::SSHLaunchPlan mosh;
    mosh.destination = "web-1";
    mosh.label = "web-1";
    mosh.transport = OmbryLibrary::SSHLaunchPlan::Transport::mosh;
    mosh.autoReconnect = true;
    struct Case {
        const char* what;
        std::optional<SSHTarget> target;
    };
    const Case cases[] = {
        {"local pane", std::nullopt},
        {"typed target without a plan", SSHTarget::make("web-1", std::nullopt, std::nullopt)},
        {"mosh", SSHTarget::fromPlan(mosh)},
    };
    ReconnectSupervisor supervisor;
    for (const auto& c : cases) {
        auto session = std::make_shared<Ombry::Testing::StubPaneSession>();
        session->target = c.target;
        auto pane = Ombry::Testing::stubPane(session);
        EXPECT_FALSE(supervisor.paneExited(*pane, 255, 1)) << c.what;
        EXPECT_EQ(visibleBanners(pane.get()), 0) << c.what;
    }
}

TEST(ReconnectBannerCountdown, NeverBelowZeroAndFollowsThePalette) {
    Ombry::Testing::qtApp();
    auto clock = std::make_shared<TermMux::Testing::ManualReconnectClock>();
    QWidget pane;
    pane.resize(700, 300);
    pane.show();
    auto* banner = new ReconnectBanner("web-1", 3, 1.2, &pane, clock);
    EXPECT_EQ(banner->remaining(), 2);
    EXPECT_EQ(banner->nowButton()->text(), "Reconnect Now");
    EXPECT_TRUE(banner->nowButton()->isDefault());
    EXPECT_EQ(banner->stopButton()->text(), "Stop");
    clock->advance(1);
    EXPECT_EQ(banner->label()->text(), "Connection to web-1 lost \u2014 reconnecting in 1 s (3/5)");
    clock->advance(5);
    EXPECT_EQ(banner->remaining(), 0);
    EXPECT_EQ(banner->label()->text(), "Connection to web-1 lost \u2014 reconnecting in 0 s (3/5)");
    EXPECT_TRUE(banner->isCounting());
    Ombry::Testing::keepPicture(pane.grab().toImage(), "reconnect-banner-light");

    const QPalette light = QApplication::palette();
    QPalette dark = light;
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
    QApplication::setPalette(dark);
    QApplication::processEvents();
    EXPECT_TRUE(banner->styleSheet().contains(QColor(30, 30, 30).name()));
    Ombry::Testing::keepPicture(pane.grab().toImage(), "reconnect-banner-dark");
    QApplication::setPalette(light);

    bool now = false;
    banner->onNow = [&] { now = true; };
    banner->nowTapped();
    EXPECT_TRUE(now);
    EXPECT_FALSE(banner->isCounting());
    EXPECT_EQ(clock->waiting(), 0u);
}

}  // namespace
