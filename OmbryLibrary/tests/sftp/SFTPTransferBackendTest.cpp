// The transfer backend's own rules: quoting, reading a checksum, the runner's environment and
// what a connection hands ssh.
#include <gtest/gtest.h>

#include <filesystem>

#include "OmbryLibrary/sftp/RemoteQuote.h"
#include "OmbryLibrary/sftp/SFTPTransferBackend.h"
#include "OmbryLibrary/ssh/SSHLaunchPlan.h"
#include "OmbryLibrary/tests/sftp/SFTPTestSupport.h"

namespace OmbryLibrary {
namespace {

using namespace Testing;

// Checks the backend's text rules directly and its use of ssh through scripts that stand in for
// it. The quoting and checksum tables compare input with exact output, and a lambda in place of
// the runner captures the command it is asked to run. The connection tests write an executable
// named ssh into a temporary folder and pass its path to connect or remoteRunner, then check the
// arguments and environment it received, or the failure it caused. planWith gives them a common
// plan, so the expected vectors show what is kept, added and dropped.
TEST(SFTPTransferBackendTest, SingleQuoting) {
    // Nothing can be escaped inside single quotes, so an apostrophe closes the quote, stands
    // outside as \' and opens the next one. Newline, dollar and backslash are literal inside and
    // stay as they are. Empty text still becomes '' so that it remains an argument.
    const std::pair<std::string, std::string> cases[] = {
        {"", "''"},
        {"it's", "'it'\\''s'"},
        {"a b\n$HOME\\x", "'a b\n$HOME\\x'"},
        {"''", "''\\'''\\'''"},
        {"caf\xC3\xA9", "'caf\xC3\xA9'"},
    };
    for (const auto& [text, quoted] : cases)
        EXPECT_EQ(RemoteQuote::singleQuoted(text), quoted) << text;
}

TEST(SFTPTransferBackendTest, ChecksumIsTheFirstWordWhenItIsSixtyFourHexDigits) {
    const std::string digest(64, 'a');
    const std::string upper = "0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF";
    // Leading spaces are skipped and only a space ends the word, so a digest followed directly by
    // a newline or tab gives no result. sha256sum puts a backslash before the digest when it has
    // escaped the file name, and that line is refused too. Upper case digits come back in lower
    // case.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {digest + "  /path/it's.txt\n", digest},
        {"   " + digest + " x", digest},
        {upper + " -", "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef"},
        {"\\" + digest + "  name\\nwith", std::nullopt},
        {digest + "\n", std::nullopt},
        {digest + "\tfile", std::nullopt},
        {std::string(63, 'a') + " x", std::nullopt},
        {std::string(63, 'a') + "g x", std::nullopt},
        {"sha256sum: it's.txt: No such file or directory", std::nullopt},
        {"", std::nullopt},
        {"    ", std::nullopt},
    };
    for (const auto& [output, expected] : cases)
        EXPECT_EQ(SFTPTransferBackend::checksumFromOutput(output), expected) << output;
}

TEST(SFTPTransferBackendTest, ChecksumAsksTheRunnerForTheQuotedScript) {
    std::vector<std::string> asked;
    std::size_t limit = 0;
    // The client is null because a checksum needs the runner alone.
    SFTPTransferBackend backend(
        nullptr, [&](const std::vector<std::string>& command, std::size_t outputLimit) {
            asked = command;
            limit = outputLimit;
            return std::optional<std::string>(std::string(64, 'F') + "  -x");
        });
    EXPECT_EQ(backend.remoteChecksum("-x"), std::string(64, 'f'));
    // ssh joins the command words with spaces and the remote shell parses the line again, so
    // script and path are each quoted. The script sees the path as $0, and "--" keeps a name such
    // as -x from being read as an option.
    EXPECT_EQ(asked, (std::vector<std::string>{
                         "sh", "-c", "'sha256sum -- \"$0\" 2>/dev/null || shasum -a 256 -- \"$0\"'",
                         "'-x'"}));
    EXPECT_EQ(std::string(SFTPTransferBackend::checksumScript).size(), 54u);
    EXPECT_EQ(limit, SFTPTransferBackend::checksumOutputLimit);
    // An output past the limit is no result.
    SFTPTransferBackend flooded(nullptr, [](const std::vector<std::string>&, std::size_t) {
        return std::optional<std::string>();
    });
    EXPECT_EQ(flooded.remoteChecksum("/x"), std::nullopt);
}

// A stand-in ssh that records its arguments and environment, then serves SFTP over its pipes.
struct RecordingSSH {
    // Both files are written before the exec, so they are complete once the handshake has
    // succeeded. The exec lets sftp-server take over the same pipes.
    RecordingSSH() : folder("ombry-sftp-ssh") {
        writeScript(folder.path / "ssh", "printf '%s\\n' \"$@\" > '" +
                                             (folder.path / "arguments").string() + "'\nenv > '" +
                                             (folder.path / "environment").string() + "'\nexec " +
                                             sftpServer + "\n");
    }
    std::string path() const { return (folder.path / "ssh").string(); }
    std::string arguments() const { return contentsOf(folder.path / "arguments"); }
    std::string environment() const { return contentsOf(folder.path / "environment"); }
    TemporaryFolder folder;
};

SSHLaunchPlan planWith(std::optional<SSHLaunchPlan::AgentDirective> directive) {
    SSHLaunchPlan plan;
    plan.executable = "/usr/bin/ssh";
    plan.arguments = {"ssh", "-p", "2222", "-x", "-J", "jump", "--", "host"};
    plan.destination = "host";
    plan.controlPath = "/control/%C";
    plan.agentDirective = directive;
    plan.environment = {{"REPLACED", "plan"}};
    return plan;
}

TEST(SFTPTransferBackendTest, ConnectRunsTheSubsystemVectorInTheMergedEnvironment) {
    const SFTPClient::Environment inherited = {
        {"PATH", "/usr/bin:/bin"}, {"SSH_AUTH_SOCK", "/inherited"}, {"REPLACED", "inherited"}};
    for (const auto directive : {std::optional<SSHLaunchPlan::AgentDirective>(),
                                 std::optional(SSHLaunchPlan::AgentDirective::removeInherited),
                                 std::optional(SSHLaunchPlan::AgentDirective::disabled)}) {
        RecordingSSH ssh;
        const auto plan = planWith(directive);
        const auto client = SFTPClient::connect(plan, inherited, ssh.path());
        EXPECT_EQ(client->serverVersion(), 3u);
        std::string expected =
            "-o\nServerAliveInterval=15\n-o\nServerAliveCountMax=3\n-o\nBatchMode=no\n-T\n";
        // Both directives take the inherited agent socket out of the environment, but only this
        // one also adds an ssh option.
        if (directive == SSHLaunchPlan::AgentDirective::disabled)
            expected += "-o\nIdentityAgent=none\n";
        // The plan's -p and -J are kept while its -x is dropped. With -s before the host, ssh
        // takes the last word as a subsystem name instead of a command. %C stays unexpanded
        // because ssh replaces it itself.
        expected +=
            "-o\nControlMaster=auto\n-o\nControlPath=/control/"
            "%C\n-o\nControlPersist=10m\n-p\n2222\n-J\njump\n"
            "-s\n--\nhost\nsftp\n";
        EXPECT_EQ(ssh.arguments(), expected);
        const std::string environment = ssh.environment();
        EXPECT_EQ(environment.find("SSH_AUTH_SOCK=/inherited") != std::string::npos, !directive);
        EXPECT_NE(environment.find("REPLACED=plan"), std::string::npos);
        EXPECT_EQ(environment.find("REPLACED=inherited"), std::string::npos);
    }
}

TEST(SFTPTransferBackendTest, RunnerUsesTheCommandVectorAndItsOwnEnvironment) {
    RecordingSSH ssh;
    // Replaces the recording script with one that prints to standard output, which is what the
    // runner returns.
    writeScript(ssh.folder.path / "ssh", "printf '%s\\n' \"$@\"\nenv\n");
    const auto runner = SFTPTransferBackend::remoteRunner(
        planWith(SSHLaunchPlan::AgentDirective::removeInherited),
        {{"SSH_AUTH_SOCK", "/inherited"}, {"REPLACED", "inherited"}}, ssh.path());
    const auto output = runner({"echo", "it's"}, 65536);
    ASSERT_TRUE(output);
    // The runner passes "it's" on unchanged, so quoting for the remote shell is the caller's task.
    EXPECT_NE(output->find("-p\n2222\n-J\njump\n--\nhost\necho\nit's\n"), std::string::npos)
        << *output;
    EXPECT_EQ(output->find("SSH_AUTH_SOCK"), std::string::npos);
    EXPECT_NE(output->find("REPLACED=plan"), std::string::npos);
    EXPECT_EQ(runner({"x"}, 10), std::nullopt);  // the output passes the limit
}

TEST(SFTPTransferBackendTest, ConnectFailsWhenTheHandshakeFails) {
    TemporaryFolder folder;
    // The script ends without sending a version packet, so the handshake meets the end of the
    // stream.
    writeScript(folder.path / "ssh", "exit 255\n");
    try {
        SFTPClient::connect(planWith(std::nullopt), {}, (folder.path / "ssh").string());
        ADD_FAILURE() << "connected";
    } catch (const SFTP::Failure& failure) {
        EXPECT_EQ(failure, SFTP::Failure::closed());
    }
}

}  // namespace
}  // namespace OmbryLibrary
