// The agent bridge in real bash panes made by the per-pane session factory: a client program in
// the pane finds the socket and its token in its environment and is answered; without a broker
// the shell has none of the variables; and the pane's public output record follows the shell's
// commands, password prompts, private mode and secure keyboard entry.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "OmbryLibrary/agent/TerminalMCPActivity.h"
#include "OmbryLibrary/tests/support/ScopedEnvironment.h"
#include "TermEngine/engine/TerminalEngine.h"
#include "app/session/OmbrySession.h"
#include "app/tests/support/PaneSessionServices.h"
#include "app/tests/support/QtApp.h"
#include "app/tests/support/ShellContext.h"
#include "app/tests/support/StartedSessions.h"

namespace Ombry {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Testing::spinUntil;

std::string contentsOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

class AgentBridgePaneTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Testing::qtApp();
        char pattern[] = "/tmp/ombry-agent-pane-XXXXXX";
        ASSERT_TRUE(::mkdtemp(pattern));
        root = pattern;
        fs::create_directory(root / "runtime");
        fs::permissions(root / "runtime", fs::perms::owner_all);
        environment.set("XDG_RUNTIME_DIR", (root / "runtime").string());
        services.emplace();
    }
    void TearDown() override {
        // The shells' output is parsed to its end before the services and the process go.
        EXPECT_TRUE(started.end());
        sessions.clear();
        services.reset();
        std::error_code ignored;
        fs::remove_all(root, ignored);
        environment.restore();
    }

    std::shared_ptr<OmbrySession> bash(const TermMux::SessionServices* services,
                                       std::map<std::string, std::string> inherited = {}) {
        auto context = Testing::shellContext(root.string());
        context.applicationEnvironment.merge(inherited);
        context.services = services;
        auto session = OmbrySession::make({}, context, {}, secureState);
        started.start(session);
        sessions.push_back(session);
        return session;
    }

    // Runs a command line and waits until the log holds it as finished.
    static bool runToEnd(OmbrySession& session, const std::string& line,
                         const std::function<void()>& whileRunning = {}) {
        const std::size_t before = session.history().entries().size();
        session.sendText(line + "\r");
        if (whileRunning) {
            if (!spinUntil([&] { return session.history().entries().size() > before; }, 30s))
                return false;
            whileRunning();
        }
        return spinUntil(
            [&] {
                auto last = session.lastCommand();
                // The source hears of the finish just after the log records it.
                return session.history().entries().size() > before && last && last->finished &&
                       last->command == line && !session.publicOutputSource()->hasPendingStart();
            },
            30s);
    }

    // Whether the source accepts the last finished command under the pane's current stamps.
    static bool lastOutputIsShareable(OmbrySession& session) {
        auto last = session.lastCommand();
        const auto privacy = session.privacyState().stamp();
        const auto secure = session.secureStamp();
        return last && session.allowsOutputSharing(*last, privacy.generation, privacy.isPrivate,
                                                   secure.enabled, secure.generation);
    }

    OmbryLibrary::Testing::ScopedEnvironment environment;
    fs::path root;
    std::optional<Testing::PaneSessionServices> services;
    // The secure keyboard entry stamp every pane's session is made with.
    std::shared_ptr<TerminalMCPSecureState> secureState =
        std::make_shared<TerminalMCPSecureState>();
    std::vector<std::shared_ptr<OmbrySession>> sessions;
    Testing::StartedSessions started;
};

TEST_F(AgentBridgePaneTest, AClientInThePaneReadsItsVariablesAndIsRefused) {
    auto session = bash(&services->services);
    ASSERT_TRUE(session->terminalMCPToken());
    const auto broker = services->bridge.broker();
    ASSERT_TRUE(broker);
    const fs::path answer = root / "answer";
    const std::string client =
        "python3 -c 'import os, socket, sys\n"
        "s = socket.socket(socket.AF_UNIX); s.connect(os.environ[\"OMBRY_MCP_SOCKET\"])\n"
        "s.sendall(b\"{\\\"token\\\":\\\"\" + os.environ[\"OMBRY_MCP_TOKEN\"].encode() + "
        "b\"\\\"}\\n\")\n"
        "data = b\"\"\n"
        "while True:\n"
        "    part = s.recv(4096)\n"
        "    if not part: break\n"
        "    data += part\n"
        "open(sys.argv[1], \"wb\").write(data)' " +
        answer.string();
    const std::size_t recordsBefore = services->bridge.activity().entries().size();
    session->sendText(client + "\r");
    ASSERT_TRUE(spinUntil([&] { return contentsOf(answer).ends_with("\n"); }, 30s));
    EXPECT_EQ(contentsOf(answer), "{\"error\":\"No approved output is available.\"}\n");
    const auto records = services->bridge.activity().entries();
    ASSERT_EQ(records.size(), recordsBefore + 1);
    EXPECT_EQ(records.back().kind, OmbryLibrary::TerminalMCPActivity::Kind::readRequest);
    EXPECT_EQ(records.back().outcome, OmbryLibrary::TerminalMCPActivity::Outcome::denied);
    EXPECT_EQ(session->launch().environment.at("OMBRY_MCP_SOCKET"), broker->socketPath());
    EXPECT_EQ(session->launch().environment.at("OMBRY_MCP_TOKEN"), *session->terminalMCPToken());
}

TEST_F(AgentBridgePaneTest, WithoutABrokerTheShellHasNoneOfTheVariables) {
    // No runtime folder: the bridge's broker is unavailable.
    environment.unset("XDG_RUNTIME_DIR");
    const std::map<std::string, std::string> inherited = {
        {"OMBRY_MCP_SOCKET", "/tmp/stale"},
        {"OMBRY_MCP_TOKEN", std::string(64, 'a')},
        {"OMBRY_MCP_PROPOSAL_TOKEN", "ombry-proposal-" + std::string(64, 'a')}};
    for (const TermMux::SessionServices* services :
         {static_cast<const TermMux::SessionServices*>(&services->services),
          static_cast<const TermMux::SessionServices*>(nullptr)}) {
        auto session = bash(services, inherited);
        EXPECT_FALSE(session->terminalMCPToken());
        const fs::path listed = root / ("env-" + std::to_string(sessions.size()));
        ASSERT_TRUE(runToEnd(*session, "env > " + listed.string()));
        const std::string environment = contentsOf(listed);
        EXPECT_NE(environment.find("OMBRY_PANE_ID="), std::string::npos);
        EXPECT_EQ(environment.find("OMBRY_MCP_"), std::string::npos) << environment;
    }
    EXPECT_FALSE(services->bridge.broker());
}

TEST_F(AgentBridgePaneTest, AFinishedPublicCommandBecomesShareable) {
    auto session = bash(nullptr);
    ASSERT_TRUE(runToEnd(*session, "echo visible"));
    EXPECT_TRUE(lastOutputIsShareable(*session));
    // A stamp taken before a change no longer agrees.
    auto last = session->lastCommand();
    const auto privacy = session->privacyState().stamp();
    const auto secure = secureState->current();
    EXPECT_FALSE(session->allowsOutputSharing(*last, privacy.generation + 1, false, secure.enabled,
                                              secure.generation));
}

TEST_F(AgentBridgePaneTest, AHiddenInputPromptDropsThePendingStart) {
    auto session = bash(nullptr);
    ASSERT_TRUE(runToEnd(*session, "read -s -p 'pw: ' secret; echo read", [&] {
        // The prompt shows on a row of its own (trailing blanks trimmed) under the typed
        // command line while echo is off; the answer typed then keeps the command out of the
        // record.
        ASSERT_TRUE(spinUntil(
            [&] {
                for (const auto& row : session->engine()->viewportLines())
                    if (row.starts_with("pw:")) return session->isInputHidden() == true;
                return false;
            },
            20s))
            << [&] {
                   std::string screen;
                   for (const auto& row : session->engine()->viewportLines()) screen += row + "\n";
                   const auto hidden = session->isInputHidden();
                   return screen + "hidden: " + (hidden ? (*hidden ? "yes" : "no") : "unknown");
               }();
        session->sendText("hunter2\r");
        EXPECT_FALSE(session->publicOutputSource()->hasPendingStart());
    }));
    EXPECT_FALSE(session->publicOutputSource()->state().completed);
    EXPECT_FALSE(lastOutputIsShareable(*session));
}

TEST_F(AgentBridgePaneTest, PrivateTogglesDuringACommandBlockPromotion) {
    auto session = bash(nullptr);
    session->sendText("read line\r");
    ASSERT_TRUE(spinUntil([&] { return session->publicOutputSource()->hasPendingStart(); }, 30s));
    session->setPrivate(true);
    session->setPrivate(false);
    session->sendText("typed\r");
    // The finish clears the pending start whatever it promotes.
    ASSERT_TRUE(spinUntil([&] { return !session->publicOutputSource()->hasPendingStart(); }, 30s));
    EXPECT_FALSE(session->privacyState().stamp().isPrivate);
    EXPECT_FALSE(session->publicOutputSource()->state().completed);
    // The next command, public throughout, is promoted again.
    ASSERT_TRUE(runToEnd(*session, "echo after"));
    EXPECT_TRUE(lastOutputIsShareable(*session));
}

TEST_F(AgentBridgePaneTest, SecureEntryChangesDuringACommandBlockPromotion) {
    auto session = bash(nullptr);
    ASSERT_TRUE(runToEnd(*session, "read line", [&] {
        ASSERT_TRUE(spinUntil([&] { return session->publicOutputSource()->hasPendingStart(); }));
        const bool enabled = secureState->current().enabled;
        secureState->update(!enabled);
        secureState->update(enabled);
        session->sendText("typed\r");
    }));
    EXPECT_FALSE(session->publicOutputSource()->state().completed);
    // Setting the value it already has blocks nothing.
    ASSERT_TRUE(runToEnd(*session, "read line", [&] {
        ASSERT_TRUE(spinUntil([&] { return session->publicOutputSource()->hasPendingStart(); }));
        secureState->update(secureState->current().enabled);
        session->sendText("typed\r");
    }));
    EXPECT_TRUE(session->publicOutputSource()->state().completed);
}

}  // namespace
}  // namespace Ombry
