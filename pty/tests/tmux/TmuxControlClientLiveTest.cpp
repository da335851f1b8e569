// The control client against tmux 3.3a: a private server per test, attached with `tmux -CC` on a
// pseudo-terminal.
#include <gtest/gtest.h>

#include <thread>

#include "pty/tests/support/TmuxClientTestSupport.h"
#include "pty/tests/support/TmuxServerSupport.h"
#include "pty/tests/support/TmuxTestSupport.h"
#include "pty/tmux/TmuxControlClient.h"
#include "pty/tmux/TmuxControlCommand.h"

namespace {

using namespace TermPTY;
using namespace TermPTY::Testing::TmuxClient;
using namespace TermPTY::Testing::TmuxServer;
using namespace TermPTY::Testing::Tmux;
using Case = Client::Failure::Case;

// The fields stand in the order in which TmuxInventory::make reads them from each listed line, so
// a change here has to match that reader.
const std::string windowFormat =
    "#{window_id} #{window_layout} #{window_visible_layout} #{window_raw_flags}";
const std::string paneFormat =
    "#{window_id} #{pane_id} #{pane_width} #{pane_height} #{pane_active}";

// Runs a tmux command from outside just before the client's first command of a kind reaches tmux,
// so what it changes is announced while that command is pending.
class InterposingTransport final : public SessionTransport {
  public:
    InterposingTransport(std::shared_ptr<SessionTransport> inner, std::string trigger,
                         std::function<void()> interpose)
        : inner_(std::move(inner)),
          trigger_(std::move(trigger)),
          interpose_(std::move(interpose)) {}

    // The callbacks are copied to the inner transport once, here. The client must have set them
    // before it calls start, since one assigned later would not reach the inner transport.
    void start() override {
        inner_->onOutput = onOutput;
        inner_->onOutputEnded = onOutputEnded;
        inner_->onWriteRejected = onWriteRejected;
        inner_->start();
    }
    void write(Bytes bytes) override { inner_->write(bytes); }
    bool admitInput(Bytes bytes) override {
        // The trigger must equal the whole of one admitted input, not just its beginning. The
        // exchange empties interpose_ before the call, so the outside command runs once and later
        // requests pass untouched. It runs to its end on the calling thread, before the input is
        // passed on, which fixes the order of the two.
        if (interpose_ && text(bytes) == trigger_) std::exchange(interpose_, nullptr)();
        return inner_->admitInput(bytes);
    }
    void resize(SessionTransportSize size) override { inner_->resize(size); }
    void terminate() override { inner_->terminate(); }

  private:
    std::shared_ptr<SessionTransport> inner_;
    std::string trigger_;
    std::function<void()> interpose_;
};

// SetUp only starts the server; each test attaches by itself, so it can first arrange windows and
// panes that the client then finds in place.
class TmuxControlClientLive : public testing::Test {
  protected:
    void SetUp() override {
        server.run({"new-session", "-d", "-s", "t", "-x", "80", "-y", "24", "env PS1='$ ' sh"});
        // run answers an empty string on failure instead of reporting an error, so a listed
        // session is the proof that the server is up.
        ASSERT_FALSE(server.run({"list-sessions"}).empty()) << "tmux did not start";
    }

    // Attaches directly to session t unless a test passes its own transport. It returns after
    // Ready has arrived, so requests made afterwards don't race with the start.
    void attach(std::shared_ptr<SessionTransport> transport = nullptr) {
        if (!transport) transport = server.controlClient("t");
        client = Client::create(transport, TmuxControlParser::Framing::terminal, log.observer());
        client->start();
        ASSERT_TRUE(log.waitFor<Client::Ready>());
    }

    // The observer writes to log through a plain pointer, so the client has to reach its end
    // before log is destroyed. A test that already detached or lost its server passes at once,
    // because the last logged event is then a final one. Without attach there is no client to
    // close.
    void TearDown() override {
        if (!client) return;
        client->close();
        EXPECT_TRUE(log.waitForEnd());
    }

    TmuxInventory topology() {
        Outcome<TmuxInventory> outcome;
        EXPECT_TRUE(client->requestTopology(outcome.completion()));
        auto result = outcome.wait();
        EXPECT_TRUE(result && std::holds_alternative<TmuxInventory>(*result));
        // The expectation above has already recorded the failure; the empty inventory only lets
        // the caller go on.
        if (!result || !std::holds_alternative<TmuxInventory>(*result)) return {};
        return std::get<TmuxInventory>(*result);
    }

    // What tmux lists from outside, read by the same rules.
    TmuxInventory listedFromOutside() {
        const auto windows = server.run({"list-windows", "-t", "t", "-F", windowFormat});
        // With -s the target is the whole session, so the panes of all its windows are listed, not
        // just those of the current one.
        const auto panes = server.run({"list-panes", "-s", "-t", "t", "-F", paneFormat});
        return TmuxInventory::make(bytes(windows), bytes(panes));
    }

    std::uint32_t number(const std::string& format, const std::string& target) {
        const auto text = server.run({"display-message", "-p", "-t", target, format});
        // Drops the one-character prefix of a tmux id: "%3" becomes 3, and stoul stops at the
        // newline that follows. It fits only formats that print such an id. Empty output makes
        // substr throw, which fails the test.
        return static_cast<std::uint32_t>(std::stoul(text.substr(1)));
    }

    bool waitForPaneText(const std::string& needle, const std::string& target = "t") {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (std::chrono::steady_clock::now() < deadline) {
            if (server.run({"capture-pane", "-p", "-t", target}).find(needle) != std::string::npos)
                return true;
            std::this_thread::sleep_for(20ms);  // polling interval, not a wait for an outcome
        }
        return false;
    }

    // Members are destroyed in reverse order: the client reference goes first, then the log, and
    // the server is killed last.
    TmuxServer server;
    EventLog log;
    std::shared_ptr<Client> client;
};

TEST_F(TmuxControlClientLive, TopologyEqualsWhatTheTestBuilt) {
    server.run({"split-window", "-h", "-t", "t"});
    server.run({"split-window", "-v", "-t", "t"});
    // The new window becomes the current one, which the last expectation relies on. It gets index
    // 1 because the server reads no user configuration and numbers windows from 0.
    server.run({"new-window", "-t", "t:"});  // session t, its first free index
    server.run({"set", "-g", "pane-border-status", "top"});
    server.run({"split-window", "-v", "-t", "t:1"});
    server.run({"resize-pane", "-Z", "-t", "t:0.0"});
    attach();
    const auto inventory = topology();
    EXPECT_EQ(inventory, listedFromOutside());
    ASSERT_EQ(inventory.windows.size(), 2u);
    // Two splits of the first pane's window make three panes. Zooming leaves one pane in the
    // visible layout, but the grids still count all three.
    EXPECT_EQ(inventory.windows[0].grids.size(), 3u);
    EXPECT_NE(inventory.windows[0].visibleLayout.pane(), nullptr);  // zoomed
    EXPECT_EQ(inventory.windows[1].grids.size(), 2u);
    EXPECT_EQ(inventory.activeWindowID, inventory.windows[1].id);
}

TEST_F(TmuxControlClientLive, SplitWhileTheTopologyIsPendingIsTopologyChanged) {
    const TmuxServer& outside = server;
    // The split runs when the client sends its window listing, so the window goes from one pane to
    // two while the request is open.
    attach(std::make_shared<InterposingTransport>(
        server.controlClient("t"), std::string(TmuxControlCommand::listWindows), [&outside] {
            outside.run({"split-window", "-t", "t"});
        }));
    Outcome<TmuxInventory> changed;
    ASSERT_TRUE(client->requestTopology(changed.completion()));
    EXPECT_EQ(changed.wait(),
              Client::Result<TmuxInventory>(Client::Failure{Case::topologyChanged, {}}));
    // The next topology sees the new pane.
    EXPECT_EQ(topology().windows.at(0).grids.size(), 2u);
}

TEST_F(TmuxControlClientLive, SnapshotEqualsWhatCapturePanePrints) {
    // The doubled backslashes reach the shell as single ones, so printf in the pane produces the
    // tab, the line breaks and the two UTF-8 bytes of the last letter.
    server.run({"send-keys", "-t", "t", "printf 'one\\ttwo\\n  caf\\303\\251\\n'", "Enter"});
    ASSERT_TRUE(waitForPaneText("caf"));
    attach();
    const auto request = TmuxPaneSnapshotRequest::make(
        number("#{session_id}", "t"), number("#{window_id}", "t"), number("#{pane_id}", "t"), 24);
    Outcome<std::string> snapshot;
    ASSERT_TRUE(client->requestPaneSnapshot(request, snapshot.completion()));
    const auto result = snapshot.wait();
    ASSERT_TRUE(result);
    std::string printed = server.run({"capture-pane", "-p", "-S", "0", "-E", "23", "-t", "t"});
    // The printed capture ends in a line break that the snapshot doesn't have.
    printed.pop_back();
    EXPECT_EQ(*result, Client::Result<std::string>(printed));
    // Shows that the leading spaces and the UTF-8 bytes survived, which equality alone would not
    // prove if both texts lacked them.
    EXPECT_NE(printed.find("  caf\xc3\xa9"), std::string::npos);
}

TEST_F(TmuxControlClientLive, GuardedInputIsTypedAtThePromptAndRefusedInCopyMode) {
    ASSERT_TRUE(waitForPaneText("$"));
    attach();
    const std::uint32_t pane = number("#{pane_id}", "t");
    // The shell echoes the typed line with the arithmetic unevaluated, so "typed-42" can only come
    // from running it. The carriage return acts as Enter.
    const std::string line = "echo typed-$((6*7))\r";
    Outcome<Client::ByteVector> typed;
    ASSERT_TRUE(client->sendPaneInput(bytes(line), pane, typed.completion()));
    // Accepted input completes with an empty byte vector, not with the text the pane shows.
    EXPECT_EQ(typed.wait(), Client::Result<Client::ByteVector>(Client::ByteVector{}));
    EXPECT_TRUE(waitForPaneText("typed-42"));

    server.run({"copy-mode", "-t", "t"});
    Outcome<Client::ByteVector> refused;
    ASSERT_TRUE(client->sendPaneInput(bytes("echo refused\r"), pane, refused.completion()));
    EXPECT_EQ(refused.wait(),
              Client::Result<Client::ByteVector>(Client::Failure{Case::paneInputRefused, {}}));
    // Another pane's number is refused too: the condition names the target pane itself.
    Outcome<Client::ByteVector> missing;
    ASSERT_TRUE(client->sendPaneInput(bytes("x"), pane + 1000, missing.completion()));
    const auto result = missing.wait();
    ASSERT_TRUE(result);
    // Only a failure of some kind is required here, unlike the exact case checked for copy mode.
    EXPECT_TRUE(std::holds_alternative<Client::Failure>(*result));
}

TEST_F(TmuxControlClientLive, DetachEndsDetached) {
    attach();
    ASSERT_TRUE(client->detach());
    ASSERT_TRUE(log.waitForEnd());
    // waitForEnd accepts Closed as well, so the kind of ending is checked separately.
    EXPECT_TRUE(std::holds_alternative<Client::Detached>(log.events.get().back()));
    // The session lives on.
    EXPECT_FALSE(server.run({"list-sessions"}).empty());
}

TEST_F(TmuxControlClientLive, KillServerIsControlExit) {
    attach();
    server.run({"kill-server"});
    // closedWith waits for Closed itself, so a client that ended as detached would give no value
    // and fail the comparison.
    EXPECT_EQ(log.closedWith(), (Client::Failure{Case::controlExit, {}}));
}

}  // namespace
