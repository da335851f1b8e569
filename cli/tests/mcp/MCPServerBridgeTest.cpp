// ombry-mcp, the program, over its standard input and output against the real agent bridge.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <deque>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <thread>

#include "OmbryLibrary/tests/support/TemporaryFolder.h"
#include "cli/mcp/AgentBridgeTools.h"
#include "cli/mcp/MCPServer.h"
#include "cli/tests/support/AgentBridge.h"
#include "cli/tests/support/ToolRun.h"

namespace OmbryCLI {
namespace {

using Json = nlohmann::json;
using Testing::AgentBridge;
using Testing::runTool;

std::string request(int id, const std::string& method, Json params = Json::object()) {
    return Json{{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}}.dump() + "\n";
}

std::string call(int id, const std::string& tool, Json arguments = Json::object()) {
    return request(id, "tools/call", {{"name", tool}, {"arguments", arguments}});
}

// The answer lines of one run, in order.
std::vector<Json> answers(const std::map<std::string, std::string>& environment, const std::string& input) {
    const auto result = runTool({OMBRY_MCP_PROGRAM}, environment, input);
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(result.errors, "");
    std::vector<Json> out;
    std::istringstream lines(result.output);
    for (std::string line; std::getline(lines, line);) out.push_back(Json::parse(line));
    return out;
}

using Outcome = std::pair<std::string, bool>;

// A Unix socket listening at the path that nobody serves; -1 when it cannot be made.
int listeningSocket(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, 4) != 0) {
        if (fd >= 0) ::close(fd);
        return -1;
    }
    return fd;
}
Outcome toolError(const std::string& text) {
    return {text, true};
}
Outcome toolText(const std::string& text) {
    return {text, false};
}

// The text and error flag of a tool result.
Outcome toolOutcome(const Json& answer) {
    const auto& result = answer.at("result");
    return {result.at("content").at(0).at("text").get<std::string>(), result.at("isError").get<bool>()};
}

TEST(MCPServerBridgeTest, TheSharedOutputIsReadOnceThenRefused) {
    AgentBridge bridge;
    bridge.share("build ok\n3 warnings");
    const auto out = answers(bridge.environment(),
                             request(1, "initialize", {{"protocolVersion", "2025-06-18"},
                                                       {"capabilities", Json::object()},
                                                       {"clientInfo", {{"name", "t"}, {"version", "1"}}}}) +
                                 R"({"jsonrpc":"2.0","method":"notifications/initialized"})" "\n" +
                                 request(2, "tools/list") + call(3, "read_shared_output") +
                                 call(4, "read_shared_output"));
    ASSERT_EQ(out.size(), 4u);  // the notification is not answered
    EXPECT_EQ(out[0].at("result").at("protocolVersion"), "2025-06-18");
    EXPECT_EQ(out[0].at("result").at("serverInfo").at("name"), "ombry-mcp");
    std::vector<std::string> names;
    for (const auto& tool : out[1].at("result").at("tools")) names.push_back(tool.at("name"));
    EXPECT_EQ(names, (std::vector<std::string>{"read_shared_output", "propose_command"}));
    EXPECT_EQ(toolOutcome(out[2]), toolText("build ok\n3 warnings"));
    EXPECT_EQ(toolOutcome(out[3]), toolError("No approved output is available."));
}

TEST(MCPServerBridgeTest, RefusalsComeWithTheBridgesSentences) {
    struct Case {
        const char* name;
        std::function<void(AgentBridge&, std::map<std::string, std::string>&)> arrange;
        std::string tool;
        Json arguments;
        std::string text;
    };
    const std::string longCommand(769, 'x');
    const std::vector<Case> cases = {
        {"an expired share", [](AgentBridge& b, auto&) { b.share("late", std::chrono::milliseconds(0)); },
         "read_shared_output", Json::object(), "No approved output is available."},
        {"another pane's token",
         [](AgentBridge& b, auto& env) {
             b.share("secret");
             env["OMBRY_MCP_TOKEN"] = *OmbryLibrary::TerminalMCPBroker::makeToken();
         },
         "read_shared_output", Json::object(), "No approved output is available."},
        {"a proposal token that differs",
         [](AgentBridge&, auto& env) {
             // Another hexadecimal digit: the token stays well formed but is not the window's.
             char& last = env["OMBRY_MCP_PROPOSAL_TOKEN"].back();
             last = last == '0' ? '1' : '0';
         },
         "propose_command", {{"command", "ls"}}, "The draft was not accepted."},
        {"no bridge", [](AgentBridge&, auto& env) { env.erase("OMBRY_MCP_SOCKET"); }, "read_shared_output",
         Json::object(), "Not running in an Ombry pane with the agent bridge (OMBRY_MCP_SOCKET is not set)."},
        {"no proposal window", [](AgentBridge&, auto& env) { env.erase("OMBRY_MCP_PROPOSAL_TOKEN"); },
         "propose_command", {{"command", "ls"}},
         "This pane is not an agent proposal window (OMBRY_MCP_PROPOSAL_TOKEN is not set)."},
        {"a command over the limit", [](AgentBridge&, auto&) {}, "propose_command", {{"command", longCommand}},
         "The command cannot be proposed: it must be one line of at most 768 bytes without control characters "
         "or secrets."},
        {"a command with a line feed", [](AgentBridge&, auto&) {}, "propose_command", {{"command", "ls\nrm -rf ~"}},
         "The command cannot be proposed: it must be one line of at most 768 bytes without control characters "
         "or secrets."},
        {"a stale socket",
         [](AgentBridge& b, auto& env) { env["OMBRY_MCP_SOCKET"] = b.socketPath() + ".gone"; },
         "read_shared_output", Json::object(),
         "The agent bridge failed: cannot connect to Ombry's socket: No such file or directory."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AgentBridge bridge;
        auto environment = bridge.environment();
        c.arrange(bridge, environment);
        const auto out = answers(environment, call(1, c.tool, c.arguments));
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(toolOutcome(out[0]), toolError(c.text));
        EXPECT_TRUE(bridge.proposals().empty());
    }
}

TEST(MCPServerBridgeTest, OneDraftIsQueuedExactlyAsSent) {
    AgentBridge bridge;
    const auto out = answers(bridge.environment(), call(1, "propose_command", {{"command", "  git push  "}}) +
                                                       call(2, "propose_command", {{"command", "ls"}}));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_FALSE(toolOutcome(out[0]).second);
    EXPECT_NE(toolOutcome(out[0]).first.find("queued"), std::string::npos);
    EXPECT_EQ(toolOutcome(out[1]), toolError("The draft was not accepted."));
    EXPECT_EQ(bridge.proposals(), std::vector<std::string>{"  git push  "});
}

TEST(MCPServerBridgeTest, MessagesThatAreNotRequestsGetJSONRPCErrors) {
    struct Case {
        std::string line;
        Json id;
        int code;
    };
    const std::vector<Case> cases = {
        {"not json", nullptr, -32700},
        {R"({"jsonrpc":"2.0","id":1,"method":"ping")", nullptr, -32700},
        {"[1,2]", nullptr, -32600},
        {R"("ping")", nullptr, -32600},
        {R"({"id":5,"method":"ping"})", 5, -32600},
        {R"({"jsonrpc":"1.0","id":6,"method":"ping"})", 6, -32600},
        {R"({"jsonrpc":"2.0","id":{"a":1},"method":"ping"})", nullptr, -32600},
        {R"({"jsonrpc":"2.0","id":7})", 7, -32600},
        {R"({"jsonrpc":"2.0","id":8,"method":3})", 8, -32600},
        {R"({"jsonrpc":"2.0","id":9,"method":"resources/list"})", 9, -32601},
        {R"({"jsonrpc":"2.0","id":10,"method":"tools/call","params":{"name":"rm"}})", 10, -32602},
        {R"({"jsonrpc":"2.0","id":11,"method":"tools/call","params":{"name":"propose_command","arguments":{"command":1}}})",
         11, -32602},
        {"{\"jsonrpc\":\"2.0\",\"id\":12,\"method\":\"ping\",\"params\":{\"pad\":\"" + std::string(1 << 20, 'a') + "\"}}",
         nullptr, -32700},
    };
    AgentBridge bridge;
    std::string input;
    for (const auto& c : cases) input += c.line + "\n";
    input += request(99, "ping");  // still served after all of them
    const auto out = answers(bridge.environment(), input);
    ASSERT_EQ(out.size(), cases.size() + 1);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].line.substr(0, 80));
        EXPECT_EQ(out[i].at("jsonrpc"), "2.0");
        EXPECT_EQ(out[i].at("id"), cases[i].id);
        EXPECT_EQ(out[i].at("error").at("code"), cases[i].code);
    }
    EXPECT_EQ(out.back(), (Json{{"jsonrpc", "2.0"}, {"id", 99}, {"result", Json::object()}}));
}

std::string nested(std::size_t levels) {
    return std::string(levels, '[') + std::string(levels, ']');
}

// Lines nested far past the server's bound (a few hundred kilobytes, under the line limit) in
// the params, the id or the whole message: each request is refused with an Invalid Request, a
// notification is not answered, and the server goes on to serve the next line.
TEST(MCPServerBridgeTest, ADeeplyNestedLineIsRefusedAndTheNextIsServed) {
    constexpr std::size_t deep = 100000;
    struct Case {
        std::string line;
        std::optional<Json> answeredID;  // none: a notification, not answered
    };
    const std::vector<Case> cases = {
        {R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":)" + nested(deep) + "}", Json(1)},
        {R"({"jsonrpc":"2.0","id":"p","method":"ping","params":{"a":)" + nested(deep) + "}}", Json("p")},
        {R"({"jsonrpc":"2.0","id":)" + nested(deep) + R"(,"method":"ping"})", Json(nullptr)},
        {R"({"jsonrpc":"2.0","method":"notifications/progress","params":)" + nested(deep) + "}",
         std::nullopt},
        {nested(deep), Json(nullptr)},
        {R"({"jsonrpc":"2.0","id":2,"method":"ping","params":{"a":)" + nested(MCPServer::maximumDepth + 1) + "}}",
         Json(2)},
    };
    AgentBridge bridge;
    bridge.share("still here");
    std::string input;
    for (const auto& c : cases) input += c.line + "\n";
    input += call(99, "read_shared_output");
    const auto out = answers(bridge.environment(), input);
    std::vector<Json> expected;
    for (const auto& c : cases)
        if (c.answeredID) expected.push_back(*c.answeredID);
    ASSERT_EQ(out.size(), expected.size() + 1);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(out[i].at("id"), expected[i]);
        EXPECT_EQ(out[i].at("error").at("code"), -32600);
        EXPECT_EQ(out[i].at("error").at("message"), "Invalid Request: the message nests deeper than 32 levels");
    }
    EXPECT_EQ(toolOutcome(out.back()), toolText("still here"));
    // Nesting within the bound is served as before.
    const auto shallow = answers(bridge.environment(),
                                 R"({"jsonrpc":"2.0","id":3,"method":"ping","params":{"a":)" +
                                     nested(MCPServer::maximumDepth - 2) + "}}\n");
    ASSERT_EQ(shallow.size(), 1u);
    EXPECT_EQ(shallow[0], (Json{{"jsonrpc", "2.0"}, {"id", 3}, {"result", Json::object()}}));
}

// A socket that takes connections and never answers: the call ends with the bridge's deadline;
// once nobody listens, at once.
TEST(MCPServerBridgeTest, ASilentSocketEndsTheCallInTime) {
    OmbryLibrary::Testing::TemporaryFolder folder("ombry-mcp");
    const auto path = (folder.path / "s").string();
    const int fd = listeningSocket(path);
    ASSERT_GE(fd, 0);
    AgentBridge bridge;
    auto environment = bridge.environment();
    environment["OMBRY_MCP_SOCKET"] = path;
    const auto silent = answers(environment, call(1, "read_shared_output"));
    ASSERT_EQ(silent.size(), 1u);
    EXPECT_EQ(toolOutcome(silent[0]), toolError("The agent bridge failed: Ombry did not answer in time."));
    // The socket file of a program that is gone.
    ::close(fd);
    const auto stale = answers(environment, call(1, "read_shared_output"));
    ASSERT_EQ(stale.size(), 1u);
    EXPECT_EQ(toolOutcome(stale[0]),
              toolError("The agent bridge failed: cannot connect to Ombry's socket: Connection refused."));
}

// A bridge that closes the first connection after reading its line, unanswered (as the bridge
// does when every serving place is taken), and answers the second: the call is sent again and
// answered; one that never answers ends the call with its sentence after the last attempt.
TEST(MCPServerBridgeTest, ARequestClosedUnansweredIsSentAgain) {
    OmbryLibrary::Testing::TemporaryFolder folder("ombry-mcp");
    const auto path = (folder.path / "s").string();
    const int fd = listeningSocket(path);
    ASSERT_GE(fd, 0);
    const auto reply =
        OmbryLibrary::TerminalMCPWire::encode(OmbryLibrary::TerminalMCPResponse::withText("second try"));
    ASSERT_TRUE(reply);
    // Serves `connections` connections; those before `answered` are closed unanswered. One that
    // does not come within the program's own time limit ends the serving.
    const auto serve = [&](int connections, int answered) {
        std::vector<std::string> lines;
        for (int i = 1; i <= connections; ++i) {
            pollfd waiting{fd, POLLIN, 0};
            if (::poll(&waiting, 1, int(std::chrono::milliseconds(Testing::ToolRun::limit).count())) != 1) break;
            const int peer = ::accept(fd, nullptr, nullptr);
            std::string line;
            char byte = 0;
            while (::read(peer, &byte, 1) == 1 && byte != '\n') line += byte;
            lines.push_back(line);
            if (i == answered) (void)!::write(peer, reply->data(), reply->size());
            ::close(peer);
        }
        return lines;
    };
    AgentBridge bridge;
    auto environment = bridge.environment();
    environment["OMBRY_MCP_SOCKET"] = path;
    std::vector<std::string> lines;
    std::thread second([&] { lines = serve(2, 2); });
    const auto out = answers(environment, call(1, "read_shared_output"));
    second.join();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(toolOutcome(out[0]), toolText("second try"));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], lines[1]);

    std::thread never([&] { serve(AgentBridgeTools::maximumAttempts, 0); });
    const auto refused = answers(environment, call(2, "read_shared_output"));
    never.join();
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(toolOutcome(refused[0]),
              toolError("The agent bridge failed: Ombry closed the connection without an answer."));
    ::close(fd);
}

// A connect flood: connections that never send a line keep the bridge's waiting room full, so
// the bridge closes the longest waiting ones, and 160 calls of the real program come meanwhile.
// Each call is retried within its deadline or told that the socket is busy; none hears
// "Invalid request." or a bare broken pipe, and the one shared read reaches exactly one call.
TEST(MCPServerBridgeTest, AConnectFloodIsRetriedOrToldBusy) {
    AgentBridge bridge;
    bridge.share("flood-proof");
    std::atomic<bool> flooding{true};
    const auto flooder = [&] {
        std::deque<int> silent;
        while (flooding) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::snprintf(address.sun_path, sizeof address.sun_path, "%s", bridge.socketPath().c_str());
            if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
                silent.push_back(fd);
            else if (fd >= 0)
                ::close(fd);
            while (silent.size() > OmbryLibrary::TerminalMCPBroker::waitingForTheirLine) {
                ::close(silent.front());
                silent.pop_front();
            }
        }
        for (const int fd : silent) ::close(fd);
    };
    std::vector<std::thread> floods;
    for (int i = 0; i < 4; ++i) floods.emplace_back(flooder);
    const Outcome busy = toolError(
        "The agent bridge failed: Ombry's socket is busy: its queue of waiting connections stayed full.");
    const Outcome refused = toolError("No approved output is available.");
    std::map<Outcome, int> seen;
    constexpr int calls = 160, together = 40;
    for (int batch = 0; batch < calls / together; ++batch) {
        std::vector<std::unique_ptr<Testing::ToolRun>> runs;
        for (int i = 0; i < together; ++i) {
            runs.push_back(std::make_unique<Testing::ToolRun>(std::vector<std::string>{OMBRY_MCP_PROGRAM},
                                                               bridge.environment()));
            runs.back()->write(call(1, "read_shared_output"));
            runs.back()->closeInput();
        }
        for (auto& run : runs) {
            EXPECT_EQ(run->finish(), 0) << run->errors;
            const auto line = run->output.substr(0, run->output.find('\n'));
            ++seen[line.empty() ? Outcome{"no answer: " + run->errors, true} : toolOutcome(Json::parse(line))];
        }
    }
    flooding = false;
    for (auto& flood : floods) flood.join();
    int shared = 0;
    for (const auto& [outcome, count] : seen) {
        if (outcome == toolText("flood-proof")) {
            shared += count;
            continue;
        }
        EXPECT_TRUE(outcome == refused || outcome == busy) << outcome.first << " (" << count << " times)";
    }
    EXPECT_EQ(shared, 1);
}

}  // namespace
}  // namespace OmbryCLI
