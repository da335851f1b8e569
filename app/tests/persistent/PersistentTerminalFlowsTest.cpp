// The persistent-terminal controller's open, reconnect and forget flows over stand-ins.
#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

#include "TermMux/persistent/PersistentTerminalSessions.h"
#include "app/tests/persistent/PersistentTerminalFakes.h"

using namespace Ombry;
using namespace Ombry::Testing;
using Controller = PersistentTerminalController;
using Event = TermSession::DaemonTerminalSurfaceSession::Event;

namespace {

// One controller over fresh stand-ins.
struct Rig {
    std::shared_ptr<FakeTickets> tickets = std::make_shared<FakeTickets>();
    std::shared_ptr<FakeDaemon> daemon = std::make_shared<FakeDaemon>();
    std::shared_ptr<FakeInterface> ui = std::make_shared<FakeInterface>();
    std::unique_ptr<Controller> controller =
        std::make_unique<Controller>(tickets, daemon, ui);

    void fill(std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) tickets->put(identity(static_cast<std::uint8_t>(i + 1)), Bytes(32, 1));
    }
    // The daemon's side of the connection, as the transport reports it.
    void deliver(std::size_t window, auto&& call) {
        call(*daemon->transports.at(window));
        ui->drain();
    }
};

struct Flows : ::testing::Test, Rig {};

TEST_F(Flows, OpenSavesTheTicketBeforeTheDaemonStartsAndShowsAWindow) {
    bool ticketAtStart = false;
    daemon->onStart = [&] { ticketAtStart = tickets->stored.size() == 1; };
    controller->openNew();
    EXPECT_TRUE(ticketAtStart);
    EXPECT_TRUE(ui->alerts.empty());
    ASSERT_EQ(ui->windows.size(), 1u);
    EXPECT_EQ(controller->windowCount(), 1u);
    EXPECT_FALSE(controller->busy());
    EXPECT_TRUE(daemon->transports.at(0)->started);
    EXPECT_EQ(ui->windows[0]->fronted, 1);
    EXPECT_EQ(ui->windows[0]->status, TermMux::PersistentTerminalWindowState::connectingText);
    const auto& saved = tickets->stored.begin()->second.first;
    EXPECT_EQ(ui->windows[0]->title, TermMux::PersistentTerminalSessions::windowTitle(saved));
    EXPECT_EQ(saved.launcherLeaf(), "Leaf_0123456789-");
}

struct OpenCase {
    const char* name;
    std::function<void(Rig&)> arrange;
    const char* alert;
    std::size_t ticketsAfter;  // of the ones made by this open
    int starts;
    // Under the alert; not compared when empty (a full disk of the machine may be named).
    std::string cause = {};
};

TEST_F(Flows, OpenFailuresEndWithTheirAlertAndKeepTicketsOnlyWhereADaemonMayRun) {
    const std::vector<OpenCase> cases = {
        {"64 saved", [](Rig& f) { f.fill(64); }, Controller::capacityText, 0, 0},
        {"more reported", [](Rig& f) { f.tickets->hasMore = true; }, Controller::capacityText, 0, 0},
        {"lock held", [](Rig& f) { f.daemon->failReserve = true; }, Controller::openFailedText, 0, 0},
        {"folder unusable", [](Rig& f) { f.daemon->failFolder = true; }, Controller::openFailedText, 0, 0},
        {"listing fails", [](Rig& f) { f.tickets->failList = true; }, Controller::openFailedText, 0, 0},
        {"prepare fails", [](Rig& f) { f.daemon->failPrepare = true; }, Controller::openFailedText, 0, 0},
        {"save fails", [](Rig& f) { f.tickets->failSave = true; }, Controller::openFailedText, 0, 0},
        {"start fails", [](Rig& f) { f.daemon->startOutcome = FakeDaemon::Start::fails; },
         Controller::openFailedText, 0, 1},
        {"start fails, deletion fails too",
         [](Rig& f) {
             f.daemon->startOutcome = FakeDaemon::Start::fails;
             f.tickets->failRemove = true;
         },
         Controller::openFailedText, 1, 1},
        {"cleanup unconfirmed",
         [](Rig& f) { f.daemon->startOutcome = FakeDaemon::Start::cleanupUnconfirmed; },
         Controller::openFailedText, 1, 1},
        {"attach fails", [](Rig& f) { f.daemon->failAttach = true; }, Controller::openFailedText, 1, 1},
        {"no renderer", [](Rig& f) { f.ui->failWindow = true; }, Controller::openFailedText, 1, 1},
        {"the folder cannot be made on a full disk", [](Rig& f) { f.daemon->folderError = ENOSPC; },
         Controller::openFailedText, 0, 0, "In \u201C/run/ombry\u201D: No space left on device."},
        {"the lock cannot be made on a read-only disk", [](Rig& f) { f.daemon->reserveError = EROFS; },
         Controller::openFailedText, 0, 0,
         "In \u201C/run/ombry/Ombry Sessions\u201D: Read-only file system."},
    };
    for (const auto& c : cases) {
        Rig f;
        c.arrange(f);
        const auto before = f.tickets->stored.size();
        f.controller->openNew();
        EXPECT_EQ(f.ui->alerts, std::vector<std::string>{c.alert}) << c.name;
        if (!c.cause.empty()) {
            EXPECT_EQ(f.ui->causes, std::vector<std::string>{c.cause}) << c.name;
        }
        EXPECT_EQ(f.tickets->stored.size() - before, c.ticketsAfter) << c.name;
        EXPECT_EQ(f.daemon->starts, c.starts) << c.name;
        EXPECT_EQ(f.controller->windowCount(), 0u) << c.name;
        EXPECT_FALSE(f.controller->busy()) << c.name;
    }
}

TEST_F(Flows, SixtyThreeSavedSessionsStillOpen) {
    fill(63);
    controller->openNew();
    EXPECT_TRUE(ui->alerts.empty());
    EXPECT_EQ(tickets->stored.size(), 64u);
}

TEST_F(Flows, WhileAFlowRunsBothCommandsAreDisabledAndIgnored) {
    tickets->holding = true;
    controller->openNew();
    EXPECT_TRUE(controller->busy());
    EXPECT_FALSE(controller->validate("openNew:").enabled);
    EXPECT_FALSE(controller->validate("reconnect:").enabled);
    controller->perform("reconnect:", 0);
    controller->perform("openNew:", 0);
    EXPECT_EQ(tickets->held.size(), 1u);
    tickets->release();
    EXPECT_FALSE(controller->busy());
    EXPECT_TRUE(controller->validate("reconnect:").enabled);
    EXPECT_EQ(ui->windows.size(), 1u);
}

TEST_F(Flows, WithoutADaemonOrAKeyringTheCommandsAreDisabledAndSilent) {
    daemon->helper.reset();
    EXPECT_FALSE(controller->enabled());
    controller->openNew();
    Controller withoutKeyring(std::shared_ptr<TicketStore>(), std::make_shared<FakeDaemon>(), ui);
    EXPECT_FALSE(withoutKeyring.validate("openNew:").enabled);
    withoutKeyring.openNew();
    withoutKeyring.reconnect();
    EXPECT_TRUE(ui->alerts.empty());
    EXPECT_EQ(daemon->starts, 0);
    EXPECT_FALSE(withoutKeyring.busy());
}

// An unavailable command says why in its row; once the reason goes the plain title is back.
TEST_F(Flows, UnavailableRowsSayWhy) {
    EXPECT_EQ(controller->validate("openNew:").title, QStringLiteral("New Persistent Terminal"));
    daemon->helper.reset();
    EXPECT_EQ(controller->validate("reconnect:").title,
              QStringLiteral("Reconnect to a Persistent Terminal\u2026 (") +
                  Controller::noDaemonReason + ")");
    Controller withoutKeyring(std::shared_ptr<TicketStore>(), std::make_shared<FakeDaemon>(), ui);
    EXPECT_EQ(withoutKeyring.validate("openNew:").title,
              QStringLiteral("New Persistent Terminal (") + Controller::noKeyringReason + ")");
    EXPECT_EQ(withoutKeyring.unavailableReason(), Controller::noKeyringReason);
}

// A keyring that was not there at the first look (not yet unlocked, still starting) is asked
// again later instead of leaving the commands disabled for good.
TEST_F(Flows, AKeyringThatComesLaterIsFound) {
    int asked = 0;
    std::shared_ptr<TicketStore> later;
    Controller waiting(Controller::TicketsProvider([&] {
                           ++asked;
                           return later;
                       }),
                       std::make_shared<FakeDaemon>(), ui);
    EXPECT_FALSE(waiting.enabled());
    EXPECT_FALSE(waiting.enabled());
    EXPECT_EQ(asked, 1) << "asked again within the retry interval";
    later = tickets;
    EXPECT_FALSE(waiting.enabled());
    std::this_thread::sleep_for(Controller::ticketsRetryInterval);
    EXPECT_TRUE(waiting.enabled());
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(waiting.enabled());
    EXPECT_EQ(asked, 2) << "a found store is kept";
}

TEST_F(Flows, ReconnectWithNothingSavedOnlySaysSo) {
    controller->reconnect();
    EXPECT_EQ(ui->alerts, std::vector<std::string>{Controller::noSessionsText});
    EXPECT_TRUE(ui->chooserTitles.empty());
    EXPECT_FALSE(controller->busy());
}

TEST_F(Flows, ReconnectAttachesTheChosenSessionAndReusesAnOpenWindow) {
    fill(2);
    ui->choice = std::pair{1u, false};
    controller->reconnect();
    ASSERT_EQ(ui->chooserTitles.size(), 2u);
    EXPECT_EQ(ui->chooserTitles[1], TermMux::PersistentTerminalSessions::windowTitle(identity(2)));
    EXPECT_EQ(ui->chooserTitles[1], "Persistent Terminal 02000000");
    EXPECT_TRUE(ui->alerts.empty());
    ASSERT_EQ(ui->windows.size(), 1u);
    EXPECT_TRUE(controller->hasWindow(identity(2)));
    controller->reconnect();
    EXPECT_EQ(daemon->attaches, 1);
    EXPECT_EQ(ui->windows[0]->fronted, 2);
    ui->choice.reset();
    controller->reconnect();
    EXPECT_TRUE(ui->alerts.empty());
    EXPECT_FALSE(controller->busy());
}

TEST_F(Flows, StaleTicketsAndFailedAttachesKeepTheTicket) {
    const std::vector<std::pair<const char*, std::function<void(Rig&)>>> cases = {
        {"no secret", [](Rig& f) { f.tickets->put(identity(1), std::nullopt); }},
        {"31 bytes", [](Rig& f) { f.tickets->put(identity(1), Bytes(31, 1)); }},
        {"33 bytes", [](Rig& f) { f.tickets->put(identity(1), Bytes(33, 1)); }},
        {"load fails",
         [](Rig& f) {
             f.fill(1);
             f.tickets->failLoad = true;
         }},
        {"connect fails",
         [](Rig& f) {
             f.fill(1);
             f.daemon->failAttach = true;
         }},
        {"folder unusable",
         [](Rig& f) {
             f.fill(1);
             f.daemon->failFolder = true;
         }},
    };
    for (const auto& [name, arrange] : cases) {
        Rig f;
        arrange(f);
        f.ui->choice = std::pair{0u, false};
        f.controller->reconnect();
        EXPECT_EQ(f.ui->alerts, std::vector<std::string>{Controller::savedSessionFailedText}) << name;
        EXPECT_TRUE(f.tickets->has(identity(1))) << name;
        EXPECT_EQ(f.controller->windowCount(), 0u) << name;
    }
}

TEST_F(Flows, MoreThanSixtyFourSavedSessionsAreSaidToBeMore) {
    fill(3);
    tickets->hasMore = true;
    controller->reconnect();
    EXPECT_TRUE(ui->chooserHasMore);
}

TEST_F(Flows, ForgetDeletesOnlyAnEndedSessionWithNoWindow) {
    struct Case {
        const char* name;
        std::function<void(Rig&)> arrange;
        std::vector<std::string> alerts;
        bool kept;
        bool swept = false;  // what the ended session left in the sessions folder
    };
    const std::vector<Case> cases = {
        {"ended", [](Rig& f) { f.daemon->ended = true; }, {}, false, true},
        {"running", [](Rig&) {}, {Controller::mayBeRunningText}, true},
        {"lock held",
         [](Rig& f) {
             f.daemon->ended = true;
             f.daemon->failReserve = true;
         },
         {Controller::savedSessionFailedText}, true},
        {"deletion fails",
         [](Rig& f) {
             f.daemon->ended = true;
             f.tickets->failRemove = true;
         },
         {Controller::savedSessionFailedText}, true, true},
        {"window open",
         [](Rig& f) {
             f.ui->choice = std::pair{0u, false};
             f.controller->reconnect();
             f.ui->choice = std::pair{0u, true};
         },
         {Controller::mayBeRunningText}, true},
    };
    for (const auto& c : cases) {
        Rig f;
        f.fill(1);
        f.ui->choice = std::pair{0u, true};
        c.arrange(f);
        f.controller->reconnect();
        EXPECT_EQ(f.ui->alerts, c.alerts) << c.name;
        EXPECT_EQ(f.tickets->has(identity(1)), c.kept) << c.name;
        EXPECT_FALSE(f.controller->busy()) << c.name;
        EXPECT_EQ(f.daemon->removedLeaves.size(), c.swept ? 1u : 0u) << c.name;
    }
}

// The daemon stopped under an open window (killed, say): the connection fails, the window says
// plainly that the session ended and offers to close, and closes at once when asked; the
// ticket stays, and Reconnect then lists the session as ended and will not attach to it.
TEST_F(Flows, AStoppedDaemonEndsTheSessionPlainly) {
    controller->openNew();
    auto& window = *ui->windows[0];
    deliver(0, [](auto& t) { t.onReady(); });
    daemon->ended = true;
    deliver(0, [](auto& t) {
        t.onOutputEnded();
        t.onExitObservationFailure(ECONNRESET);
        t.onAttachmentClosed();
    });
    EXPECT_EQ(window.status, TermMux::PersistentTerminalWindowState::daemonStoppedText);
    EXPECT_TRUE(window.offeredClose);
    EXPECT_EQ(tickets->stored.size(), 1u);
    ui->userClose(window);
    EXPECT_TRUE(window.closed);

    ui->choice = std::pair{0u, false};
    controller->reconnect();
    ASSERT_EQ(ui->chooserTitles.size(), 1u);
    EXPECT_EQ(ui->chooserTitles[0],
              TermMux::PersistentTerminalSessions::windowTitle(tickets->stored.begin()->second.first));
    EXPECT_EQ(ui->chooserEnded, std::vector<bool>{true});
    EXPECT_EQ(ui->alerts, std::vector<std::string>{Controller::endedSessionText});
    EXPECT_EQ(daemon->attaches, 1);
    EXPECT_EQ(tickets->stored.size(), 1u);
}

// An exit removes the ticket; the window then closes only after the user closed it.
TEST_F(Flows, ShellExitRemovesTheTicketAndTheWindowWaitsForTheUser) {
    controller->openNew();
    ASSERT_EQ(ui->windows.size(), 1u);
    auto& window = *ui->windows[0];
    deliver(0, [](auto& t) { t.onReady(); });
    EXPECT_EQ(window.status, TermMux::PersistentTerminalWindowState::readyText);
    deliver(0, [](auto& t) {
        t.onOutputEnded();
        t.onExit(0);
        t.onAttachmentClosed();
    });
    EXPECT_TRUE(tickets->stored.empty());
    EXPECT_EQ(window.status, TermMux::PersistentTerminalWindowState::exitedText);
    EXPECT_FALSE(window.closed);
    ui->userClose(window);
    EXPECT_TRUE(window.closed);
    EXPECT_EQ(controller->windowCount(), 0u);
}

TEST_F(Flows, AFailedTicketRemovalIsShownAndTheSessionStaysListed) {
    controller->openNew();
    tickets->failRemove = true;
    deliver(0, [](auto& t) {
        t.onReady();
        t.onOutputEnded();
        t.onExit(0);
    });
    EXPECT_EQ(ui->windows[0]->status, TermMux::PersistentTerminalWindowState::ticketKeptText);
    EXPECT_EQ(tickets->stored.size(), 1u);
}

TEST_F(Flows, AnUnverifiedExitKeepsTheTicket) {
    controller->openNew();
    deliver(0, [](auto& t) {
        t.onReady();
        t.onOutputEnded();
        t.onExitObservationFailure(5);
        t.onAttachmentClosed();
    });
    EXPECT_EQ(ui->windows[0]->status, TermMux::PersistentTerminalWindowState::exitUnverifiedText);
    EXPECT_EQ(tickets->stored.size(), 1u);
}

// A user close detaches, keeps the window until the daemon confirms, and never ends the shell.
TEST_F(Flows, ClosingWhileAttachedDetachesAndClosesOnConfirmation) {
    controller->openNew();
    auto& window = *ui->windows[0];
    deliver(0, [](auto& t) { t.onReady(); });
    ui->userClose(window);
    EXPECT_FALSE(window.closed);
    EXPECT_EQ(window.status, TermMux::PersistentTerminalWindowState::detachingText);
    EXPECT_TRUE(daemon->transports[0]->terminated);
    ui->userClose(window);
    deliver(0, [](auto& t) { t.onOutputEnded(); });
    EXPECT_EQ(window.status, TermMux::PersistentTerminalWindowState::detachingText);
    deliver(0, [](auto& t) { t.onAttachmentClosed(); });
    EXPECT_TRUE(window.closed);
    EXPECT_EQ(controller->windowCount(), 0u);
    EXPECT_EQ(tickets->stored.size(), 1u);
}

TEST(PersistentTerminalLaunchTest, DaemonLaunchIsALoginShellInTheHomeFolder) {
    const auto launch = TermMux::PersistentTerminalSessions::daemonLaunch(
        {{"PATH", "/bin"}, {"SECRET", "x"}}, "/home/u", "/usr/bin/bash");
    EXPECT_EQ(launch.program, "/usr/bin/bash");
    EXPECT_EQ(launch.arguments, std::vector<std::string>{"-bash"});
    EXPECT_EQ(launch.workingDirectory, "/home/u");
    EXPECT_EQ(launch.environment, (std::map<std::string, std::string>{
                                      {"HOME", "/home/u"}, {"PATH", "/bin"}, {"SHELL", "/usr/bin/bash"}}));
    EXPECT_EQ(launch.columns, 80);
    EXPECT_EQ(launch.rows, 24);
}

}  // namespace
