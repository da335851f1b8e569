// The built `ombry` tool run by real bash in a pane of this process: coding-agent hooks reach
// the agent board through the real editor socket and the application's agent routing, with
// their audit records; the permission answer comes back when the application decides; typed
// ssh goes through the tool when the setting is on.
#include <gtest/gtest.h>

#include <QMetaObject>
#include <QTemporaryDir>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "OmbryLibrary/agent/AuditLog.h"
#include "app/attention/PaneAttention.h"
#include "app/desktop/AgentHub.h"
#include "app/desktop/AgentSocketRouting.h"
#include "app/editor/EditorServer.h"
#include "app/tests/support/EnginePane.h"
#include "app/tests/support/PaneScreen.h"
#include "app/tests/support/QtApp.h"
#include "app/tests/support/RunBash.h"
#include "app/tests/support/ScopedAttention.h"
#include "app/tests/support/TestPanes.h"
#include "app/tests/support/TestWorkspace.h"
#include "app/window/TerminalWindow.h"

using namespace Ombry;

namespace {

namespace fs = std::filesystem;
using OmbryLibrary::AgentSocketRequest;
using OmbryLibrary::AgentSocketResponse;
using OmbryLibrary::AuditLog;

bool spinUntil(const std::function<bool()>& condition) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

std::string contentsOf(const fs::path& file) {
    std::ostringstream text;
    text << std::ifstream(file).rdbuf();
    return text.str();
}

// A real editor server in a private folder of the test, answering on the GUI thread.
struct Bridge {
    Bridge() {
        fs::create_directory(runtime());
        fs::permissions(runtime(), fs::perms(0700));
        server = std::make_unique<EditorServer>(runtime(), 5, [](std::function<void()> work) {
            QMetaObject::invokeMethod(qApp, std::move(work), Qt::QueuedConnection);
        });
        server->start();
    }
    fs::path runtime() const { return fs::path(home.path().toStdString()) / "run"; }
    fs::path data() const { return fs::path(home.path().toStdString()) / "data"; }
    std::vector<AuditLog::Record> audit() const {
        AuditLog log(data() / "ombry" / "Audit" / "agents.jsonl", AuditLog::sharedMaximumBytes);
        return log.recent(10);
    }
    QTemporaryDir home;
    std::unique_ptr<EditorServer> server;
};

struct ServerSessionServices final : TermMux::SessionServices {
    explicit ServerSessionServices(EditorServer& server) : server(server) {}
    Environment editorShellEnvironment(const Environment& environment) const override {
        return server.shellEnvironment(environment);
    }
    std::optional<std::string> agentBrokerSocketPath() const override { return std::nullopt; }
    void applyAgentSocket(Environment&) const override {}
    bool agentSourceIsCorsalis() const override { return false; }
    EditorServer& server;
};

// One bash pane in a window, launched with the server's variables.
struct ToolPane {
    ToolPane(Bridge& bridge, TermMux::PaneLaunchContext context) : services(*bridge.server) {
        context.services = &services;
        Ombry::Testing::useLaunchedPanes(context);
        tab = TabContentView::open(Ombry::Testing::testTabServices(),
                                   Ombry::Testing::testWorkspace(), {}, {640, 400});
        window = TerminalWindow::make(tab, {640, 400});
        window->makeKeyAndOrderFront();
    }
    ~ToolPane() { window->close(); }
    // Types the script and waits for the file it ends by writing; returns what the script
    // printed.
    std::string run(const std::string& script, const fs::path& done) {
        EXPECT_TRUE(spinUntil([&] { return tab->focused()->model().atPrompt; }))
            << Testing::viewportOf(tab->focused());
        Testing::engineSessionOf(tab->focused())
            .sendText("{ " + script + "; } > " + done.string() + ".part; mv " + done.string() +
                      ".part " + done.string() + "\r");
        EXPECT_TRUE(spinUntil([&] { return fs::exists(done); }))
            << Testing::viewportOf(tab->focused());
        // Without the mark the shell integration writes where the command's output goes.
        std::string text = contentsOf(done);
        for (auto start = text.find("\x1b]"); start != std::string::npos;
             start = text.find("\x1b]"))
            text.erase(start, text.find('\a', start) - start + 1);
        return text;
    }
    ServerSessionServices services;
    TabContentView* tab = nullptr;
    TerminalWindow* window = nullptr;
};

TermMux::PaneLaunchContext context(const Bridge& bridge) {
    TermMux::PaneLaunchContext out =
        Testing::integratedBashContext(bridge.home.path().toStdString());
    out.applicationEnvironment["XDG_DATA_HOME"] = bridge.data().string();
    return out;
}

TEST(OmbryToolPaneTest, ClaudeCodeAndCodexHooksReachTheAgentBoard) {
    Testing::qtApp();
    Testing::ScopedAttention attention;  // outlives the server's handler, which tells its board
    Bridge bridge;
    ASSERT_TRUE(bridge.server->isListening());
    bridge.server->setOnAgentRequest([&](const AgentSocketRequest& request) {
        return routeAgentSocketRequest(request, attention.agents);
    });
    ToolPane pane(bridge, context(bridge));
    const std::string id = PaneAttention::paneID(*pane.tab->focused());
    const fs::path out = fs::path(bridge.home.path().toStdString()) / "out";
    fs::create_directory(out);

    // The agent's own run of the hook, as the installed entry has it.
    const std::string permission =
        R"({"session_id":"s1","cwd":"/w","hook_event_name":"PermissionRequest","tool_name":"Bash","tool_input":{"command":"rm -rf build"}})";
    EXPECT_EQ(pane.run("printf '%s' '" + permission + "' | ombry hook claude; echo \"status=$?\"",
                       out / "1"),
              "status=0\n");  // no decision: Claude Code asks in its own prompt
    const auto* status = attention.agents.board().status(id);
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->agent, OmbryLibrary::AgentKind::claudeCode);
    EXPECT_EQ(status->state, OmbryLibrary::AgentState::waitingForPermission);
    EXPECT_EQ(status->message, "Wants to use Bash");
    EXPECT_EQ(status->sessionID, "s1");
    EXPECT_TRUE(status->hasHooks);

    const std::string turn =
        R"({"type":"agent-turn-complete","thread-id":"t","cwd":"/p","last-assistant-message":"Done."})";
    EXPECT_EQ(pane.run("ombry hook codex '" + turn + "'; echo \"status=$?\"", out / "2"),
              "status=0\n");
    status = attention.agents.board().status(id);
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->agent, OmbryLibrary::AgentKind::codex);
    EXPECT_EQ(status->state, OmbryLibrary::AgentState::waitingForInput);
    EXPECT_EQ(status->directory, "/p");

    // Not JSON, and a wrong token: one sentence, status 1, nothing recorded.
    EXPECT_EQ(
        pane.run("echo '{nope' | ombry hook claude 2>&1; echo \"status=$?\"", out / "3"),
        "ombry hook: the hook payload is not a JSON object of the expected shape.\nstatus=1\n");
    EXPECT_EQ(pane.run("OMBRY_TOKEN=0 ombry hook codex '" + turn + "' 2>&1; echo \"status=$?\"",
                       out / "4"),
              "ombry hook: Ombry refused the event: not a Ombry shell.\nstatus=1\n");

    const auto audit = bridge.audit();
    ASSERT_EQ(audit.size(), 2u);
    EXPECT_EQ(audit[0].kind, AuditLog::Record::Kind::agentEvent);
    EXPECT_EQ(audit[0].actor, "codex");
    EXPECT_EQ(audit[1].kind, AuditLog::Record::Kind::approvalRequested);
    EXPECT_EQ(audit[1].actor, "claude-code");
    EXPECT_EQ(audit[1].command, "rm -rf build");
    EXPECT_EQ(audit[1].pane, id);
}

// An application that decides a permission request: the hook prints the permission answer.
TEST(OmbryToolPaneTest, ADecisionBecomesThePermissionAnswer) {
    Testing::qtApp();
    Bridge bridge;
    std::vector<AgentSocketRequest> requests;
    bridge.server->setOnAgentRequest([&](const AgentSocketRequest& request) {
        requests.push_back(request);
        return AgentSocketResponse{
            true,
            {},
            {},
            OmbryLibrary::JSONValue::Object{{"behavior", OmbryLibrary::JSONValue("deny")},
                                            {"message", OmbryLibrary::JSONValue("Not \"now\"")}}};
    });
    ToolPane pane(bridge, context(bridge));
    const fs::path out = fs::path(bridge.home.path().toStdString()) / "out";
    const std::string payload = R"({"hook_event_name":"PermissionRequest","tool_name":"Edit"})";
    EXPECT_EQ(
        pane.run("printf '%s' '" + payload + "' | ombry hook claude", out),
        R"({"hookSpecificOutput":{"decision":{"behavior":"deny","message":"Not \"now\""},"hookEventName":"PermissionRequest"}})"
        "\n");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, agentEventMethod);
    EXPECT_EQ(requests[0].pane, PaneAttention::paneID(*pane.tab->focused()));
}

// "Also for ssh typed in Ombry shells": typed ssh runs through the tool, which adds the remote
// bootstrap to an interactive connection (a stand-in ssh records what it was given).
TEST(OmbryToolPaneTest, TypedSSHGoesThroughTheToolWhenTheSettingIsOn) {
    Testing::qtApp();
    Bridge bridge;
    const fs::path bin = fs::path(bridge.home.path().toStdString()) / "bin";
    fs::create_directory(bin);
    std::ofstream(bin / "ssh")
        << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" | cut -c1-14; done\n";
    fs::permissions(bin / "ssh", fs::perms(0755));
    const auto tool = EditorServer::commandLineHelperDirectory();
    ASSERT_TRUE(tool);
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on ? "on" : "off");
        TermMux::PaneLaunchContext launch = context(bridge);
        launch.wrapTypedSSHDefault = on;
        launch.commandLineToolFolder = tool->string();
        ToolPane pane(bridge, launch);
        const fs::path out = fs::path(bridge.home.path().toStdString()) / (on ? "on" : "off");
        // Put in front after the login shell's profile has set PATH afresh.
        const std::string standIn = "PATH=" + bin.string() + ":$PATH; ";
        const std::string seen = pane.run(standIn + "ssh -p 2222 host", out);
        EXPECT_EQ(seen, on ? "-t\n-p\n2222\nhost\nexec sh -c 'p=\n" : "-p\n2222\nhost\n")
            << Testing::viewportOf(pane.tab->focused());
        // A remote command is passed on unchanged either way.
        EXPECT_EQ(pane.run(standIn + "ssh host uptime", out.string() + "-command"),
                  "host\nuptime\n");
    }
}

}  // namespace
