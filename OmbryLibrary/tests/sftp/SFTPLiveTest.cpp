// The client and the backend through the loopback sshd: the real one-shot vector with a control
// master, and the remote checksum with sha256sum, with only shasum, with neither and with a
// checksum command that floods its output.
#include <gtest/gtest.h>

#include <filesystem>

#include "OmbryLibrary/sftp/SFTPTransferBackend.h"
#include "OmbryLibrary/ssh/SSHLaunchPlan.h"
#include "OmbryLibrary/tests/sftp/SFTPTestSupport.h"
#include "OmbryLibrary/tests/support/LoopbackSSHD.h"
#include "platform/crypto/Sha256.h"

namespace OmbryLibrary {
namespace {

using namespace Testing;

// Runs the SFTP client and backend against a real sshd on loopback, so the ssh arguments, the
// remote shell and the checksum tools all take part. Each test makes a plan with a shared control
// path and connects a backend whose session and command runner use the same plan and environment.
// Remote checksums are compared with digests computed locally. Both tests end with
// stopControlMaster, because the master outlives the sessions that started it.
SFTPClient::Environment clientEnvironment(const LoopbackSSHD& server) {
    return {{"PATH", "/usr/bin:/bin"}, {"HOME", server.folder().string()}, {"LANG", "C.UTF-8"}};
}

SFTPTransferBackend connect(const SSHLaunchPlan& plan, const LoopbackSSHD& server) {
    const auto environment = clientEnvironment(server);
    return SFTPTransferBackend(
        SFTPClient::connect(plan, environment, server.sshWrapper()),
        SFTPTransferBackend::remoteRunner(plan, environment, server.sshWrapper()));
}

// Writes the high half of a byte first, so 0x0A gives "0a". The digits are lower case because the
// result is compared as text with remoteChecksum.
std::string hexDigest(const std::string& bytes) {
    const auto digest = OmbryCrypto::Sha256::digest(
        {std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())});
    std::string hex;
    static constexpr char digits[] = "0123456789abcdef";
    for (const auto byte : digest) {
        hex += digits[byte >> 4];
        hex += digits[byte & 0xF];
    }
    return hex;
}

int countOf(const std::string& text, const std::string& word) {
    int count = 0;
    for (auto at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++count;
    return count;
}

TEST(SFTPLiveTest, SessionAndCommandsShareOneControlMaster) {
    LoopbackSSHD server;
    const auto plan = sharedConnectionPlan(server);
    ASSERT_TRUE(plan.controlPath);
    {
        auto backend = connect(plan, server);
        auto& client = *backend.client();
        EXPECT_EQ(client.serverVersion(), 3u);
        // Three full chunks and five bytes more, so the transfer crosses chunk boundaries and ends
        // on a short chunk.
        const std::string bytes = patternBytes(3 * SFTPClient::chunkSize + 5);
        writeFile(server.folder() / "local", bytes);
        const std::string home = server.remoteHome().string();
        backend.upload((server.folder() / "local").string(), home + "/up", {}, {});
        backend.download(home + "/up", (server.folder() / "down").string(), 0, {}, {},
                         bytes.size());
        EXPECT_TRUE(contentsOf(server.folder() / "down") == bytes);
        EXPECT_EQ(backend.remoteSize(home + "/up"), bytes.size());

        writeFile(server.remoteHome() / "it's.txt", "quoted\n");
        EXPECT_EQ(backend.remoteChecksum(home + "/it's.txt"), hexDigest("quoted\n"));
        writeFile(server.remoteHome() / "-dash", "dash");
        EXPECT_EQ(backend.remoteChecksum(home + "/-dash"), hexDigest("dash"));
        EXPECT_EQ(backend.remoteChecksum(home + "/missing"), std::nullopt);

        // Connects while the first backend is still open, so two sessions run over the one master.
        auto second = connect(plan, server);
        EXPECT_EQ(second.client()->realpath(home + "/."),
                  std::filesystem::canonical(home).string());
    }
    // The log gains such a line for each authentication, so a session or command that bypassed the
    // master would raise the count above 1.
    EXPECT_EQ(countOf(contentsOf(server.folder() / "sshd.log"), "Accepted publickey"), 1)
        << "one authentication for every session and command";
    stopControlMaster(plan, server);
}

TEST(SFTPLiveTest, ChecksumWithOnlyShasumWithNeitherAndWithAFlood) {
    TemporaryFolder tools("ombry-sftp-path");
    LoopbackSSHD server({"PATH=" + tools.path.string()});
    std::filesystem::create_symlink("/bin/sh", tools.path / "sh");
    std::filesystem::create_symlink("/usr/bin/shasum", tools.path / "shasum");
    const auto plan = sharedConnectionPlan(server);
    auto backend = connect(plan, server);
    writeFile(server.remoteHome() / "it's.txt", "only shasum\n");
    const std::string file = server.remoteHome().string() + "/it's.txt";
    EXPECT_EQ(backend.remoteChecksum(file), hexDigest("only shasum\n"));

    // With the link gone neither half of the checksum script finds its tool, and the result is
    // empty rather than an exception.
    std::filesystem::remove(tools.path / "shasum");
    EXPECT_EQ(backend.remoteChecksum(file), std::nullopt);

    // A checksum tool that never stops writing: no result, and no hang.
    writeScript(tools.path / "sha256sum", "exec /usr/bin/yes 0123456789abcdef\n");
    // The first word of the flood has 16 digits, not 64, so even a cut-off output could not pass
    // for a checksum.
    EXPECT_EQ(backend.remoteChecksum(file), std::nullopt);
    stopControlMaster(plan, server);
}

}  // namespace
}  // namespace OmbryLibrary
