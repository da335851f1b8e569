// ombry-mcp driven by the protocol's official TypeScript client (the pinned npm package, run by
// node) over the stdio transport, against the real agent bridge.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>

#include "cli/tests/support/AgentBridge.h"
#include "cli/tests/support/ToolRun.h"

namespace OmbryCLI {
namespace {

using Json = nlohmann::json;

TEST(MCPSDKClientTest, TheOfficialClientListsCallsAndSeesTheOneRead) {
    const std::filesystem::path folder = OMBRY_MCP_SDK_FOLDER;
    ASSERT_TRUE(std::filesystem::exists(folder / "node_modules" / "@modelcontextprotocol" / "sdk"))
        << "the ombry_mcp_sdk_install test installs the client into " << folder;
    Testing::AgentBridge bridge;
    bridge.share("total 0\n-rw-r--r-- 1 u u 0 notes.txt");
    auto environment = bridge.environment();
    environment["PATH"] = "/usr/bin:/bin";
    environment["HOME"] = folder.string();
    const auto result =
        Testing::runTool({"/usr/bin/node", (folder / "client.mjs").string(), OMBRY_MCP_PROGRAM}, environment);
    ASSERT_EQ(result.status, 0) << result.errors << result.output;
    const auto report = Json::parse(result.output);
    EXPECT_EQ(report["server"]["name"], "ombry-mcp");
    EXPECT_EQ(report["tools"], Json::parse(R"(["read_shared_output", "propose_command"])"));
    EXPECT_EQ(report["first"]["isError"], false);
    EXPECT_EQ(report["first"]["content"][0]["text"], "total 0\n-rw-r--r-- 1 u u 0 notes.txt");
    EXPECT_EQ(report["second"]["isError"], true);
    EXPECT_EQ(report["second"]["content"][0]["text"], "No approved output is available.");
    EXPECT_EQ(report["proposal"]["isError"], false);
    EXPECT_EQ(report["unknown"]["code"], -32602);
    EXPECT_EQ(bridge.proposals(), std::vector<std::string>{"make test"});
}

}  // namespace
}  // namespace OmbryCLI
