// The tool's command line, through the program: help, usage errors, and its commands'
// refusals when the socket is missing, gone or not Ombry's.
#include <gtest/gtest.h>

#include <cstdlib>

#include "OmbryLibrary/config/DoctorReport.h"
#include "OmbryLibrary/tests/support/TemporaryFolder.h"
#include "platform/keychain/testing/PrivateBusConfiguration.h"
#include "platform/keychain/testing/TestKeyring.h"
#include "cli/tests/support/ToolRun.h"

namespace OmbryCLI {
namespace {

using Testing::runTool;

TEST(ToolCommandsTest, HelpAndUsageErrors) {
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string outputStart;  // of standard output
        std::string errors;       // all of standard error
    };
    const std::vector<Case> cases = {
        {{"--help"}, 0, "usage: ombry COMMAND [ARGUMENTS]...\n\nCommands:\n  ombry edit", ""},
        {{"help"}, 0, "usage: ombry COMMAND", ""},
        {{"hook", "--help"}, 0, "usage: ombry hook claude | ombry hook codex PAYLOAD\n\nReports", ""},
        {{"hooks", "-h"}, 0, "usage: ombry hooks plan|install|remove", ""},
        {{"ssh", "--help"}, 0, "usage: ombry ssh", ""},
        {{"doctor", "--help"}, 0, "usage: ombry doctor [--json]", ""},
        {{"edit", "--help"}, 0, "usage: ombry edit [-w|--wait]", ""},
        {{}, 2, "", "usage: ombry COMMAND [ARGUMENTS]... (\"ombry --help\" lists the commands)\n"},
        {{"frobnicate"}, 2, "", "ombry: unknown command \"frobnicate\" (\"ombry --help\" lists the commands)\n"},
        {{"hook"}, 2, "", "usage: ombry hook claude | ombry hook codex PAYLOAD\n"},
        {{"hook", "gemini"}, 2, "", "usage: ombry hook claude | ombry hook codex PAYLOAD\n"},
        {{"hook", "codex"}, 2, "", "usage: ombry hook claude | ombry hook codex PAYLOAD\n"},
        {{"hook", "claude", "extra"}, 2, "", "usage: ombry hook claude | ombry hook codex PAYLOAD\n"},
        {{"hooks"}, 2, "", "usage: ombry hooks plan|install|remove [claude|codex] [--yes]\n"},
        {{"hooks", "install", "gemini"}, 2, "", "usage: ombry hooks plan|install|remove [claude|codex] [--yes]\n"},
        {{"doctor", "--yaml"}, 2, "", "usage: ombry doctor [--json]\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments{OMBRY_CLI_PROGRAM};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const auto result = runTool(arguments, {});
        SCOPED_TRACE(arguments.size() > 1 ? arguments[1] : "(none)");
        EXPECT_EQ(result.status, c.status);
        EXPECT_TRUE(result.output.starts_with(c.outputStart)) << result.output;
        EXPECT_EQ(result.errors, c.errors);
    }
}

TEST(ToolCommandsTest, DoctorPrintsTheNineChecks) {
    const auto lines = runTool({OMBRY_CLI_PROGRAM, "doctor"}, {{"LANG", "C.UTF-8"}, {"TERM", "xterm-256color"}});
    EXPECT_EQ(lines.status, 0);
    EXPECT_NE(lines.output.find("PASS  locale: Locale variable presence; its value is omitted.\n"),
              std::string::npos);
    EXPECT_NE(lines.output.find("WARN  editor_environment:"), std::string::npos);
    const auto json = runTool({OMBRY_CLI_PROGRAM, "doctor", "--json"},
                              {{"OMBRY_SOCKET", "/s"}, {"OMBRY_TOKEN", "secret-value"}});
    EXPECT_EQ(json.status, 0);
    EXPECT_TRUE(json.output.starts_with("{\"version\":1,\"checks\":[{\"name\":\"ssh\""));
    EXPECT_NE(json.output.find("{\"name\":\"editor_environment\",\"status\":\"PASS\""), std::string::npos);
    EXPECT_EQ(json.output.find("secret-value"), std::string::npos);
}

// The doctor beside the application names what it found of the keyring and what to do, against
// real buses: one that is not there, a private one where nothing provides the Secret Service,
// and a keyring of the test's own, unlocked and then locked. Locking cannot be undone, so the
// keyring part runs in a child with a keyring of its own: the test passes again when repeated.
using Cause = OmbryLibrary::DoctorReport::KeyringCause;
constexpr const char* keyringChildSetting = "OMBRY_CLI_TEST_KEYRING_CHILD";

std::string doctorOutput(const std::map<std::string, std::string>& environment) {
    const auto result = runTool({OMBRY_CLI_PROGRAM, "doctor"}, environment);
    EXPECT_EQ(result.status, 0) << result.errors;
    return result.output;
}

void expectKeyringWarning(const std::string& output, Cause cause) {
    const auto advice = OmbryLibrary::DoctorReport::keyringAdvice(cause);
    EXPECT_NE(output.find("WARN  keychain: Memory-only storage. " + advice + "\n"), std::string::npos)
        << output;
    EXPECT_NE(output.find("which this build is not given. " + advice + "\n"), std::string::npos) << output;
}

TEST(ToolCommandsTest, InChildTheOwnKeyringServesThenIsLocked) {
    if (OmbryKeychain::Testing::childSetting(keyringChildSetting).empty())
        GTEST_SKIP() << "runs as a child of ToolCommandsTest.DoctorNamesTheKeyringCauseItFound";
    auto& keyring = OmbryKeychain::Testing::TestKeyring::shared();
    const std::map<std::string, std::string> session{
        {"DBUS_SESSION_BUS_ADDRESS", std::getenv("DBUS_SESSION_BUS_ADDRESS")},
        {"XDG_RUNTIME_DIR", keyring.runtimeDirectory()}};
    const auto served = doctorOutput(session);
    EXPECT_NE(served.find("PASS  keychain: Keys in the Secret Service"), std::string::npos) << served;
    keyring.lock();
    expectKeyringWarning(doctorOutput(session), Cause::locked);
}

TEST(ToolCommandsTest, DoctorNamesTheKeyringCauseItFound) {
    expectKeyringWarning(doctorOutput({{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus"}}),
                         Cause::noSessionBus);
    {
        OmbryKeychain::Testing::PrivateBusDaemon bus;
        ASSERT_FALSE(bus.address().empty());
        expectKeyringWarning(doctorOutput({{"DBUS_SESSION_BUS_ADDRESS", bus.address()}}),
                             Cause::noProvider);
    }
    const auto child = OmbryKeychain::Testing::runSelf(
        "ToolCommandsTest.InChildTheOwnKeyringServesThenIsLocked", {{keyringChildSetting, "1"}}, false);
    EXPECT_EQ(child.exitStatus, 0) << child.output << child.errors;
}

// A hook with no Ombry to tell: one sentence, status 1, within the deadline.
TEST(ToolCommandsTest, AHookWithoutAReachableOmbryFailsWithOneSentence) {
    OmbryLibrary::Testing::TemporaryFolder folder("ombry-hook");
    const std::string payload = R"({"hook_event_name":"Stop","session_id":"s1"})";
    struct Case {
        std::map<std::string, std::string> environment;
        std::string errors;
    };
    const std::vector<Case> cases = {
        {{}, "ombry hook: not running in an Ombry shell (OMBRY_SOCKET is not set).\n"},
        {{{"OMBRY_SOCKET", (folder.path / "gone.sock").string()}},
         "ombry hook: cannot connect to Ombry's socket: No such file or directory.\n"},
        {{{"OMBRY_SOCKET", (folder.path / std::string(120, 'x')).string()}},
         "ombry hook: cannot connect to Ombry's socket: File name too long.\n"},
    };
    for (auto c : cases) {
        c.environment["XDG_DATA_HOME"] = folder.path.string();
        const auto result = runTool({OMBRY_CLI_PROGRAM, "hook", "claude"}, c.environment, payload);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.errors, c.errors);
        EXPECT_EQ(result.output, "");
    }
    EXPECT_FALSE(std::filesystem::exists(folder.path / "ombry"));  // no audit record
}

}  // namespace
}  // namespace OmbryCLI
