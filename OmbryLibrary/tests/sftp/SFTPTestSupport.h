// Support for the SFTP tests: a session with Debian's sftp-server over pipes in a folder of the
// test's own, files of given bytes, and a fake server on pipes whose replies the test scripts.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>

#include "OmbryLibrary/process/ProcessRunner.h"
#include "OmbryLibrary/sftp/SFTPClient.h"
#include "OmbryLibrary/sftp/SFTPTransferBackend.h"
#include "OmbryLibrary/sftp/SFTPWriter.h"
#include "OmbryLibrary/ssh/SSHLaunchPlan.h"
#include "OmbryLibrary/tests/support/LoopbackSSHD.h"
#include "OmbryLibrary/tests/support/TemporaryFolder.h"

namespace OmbryLibrary::Testing {

inline constexpr const char* sftpServer = "/usr/lib/openssh/sftp-server";

// The SFTP failure a call throws; fails the test when it throws none.
template <typename Call>
SFTP::Failure failureOf(Call call) {
    try {
        call();
    } catch (const SFTP::Failure& failure) {
        return failure;
    }
    ADD_FAILURE() << "no SFTP failure";
    return SFTP::Failure::closed();
}

// The error number of the system error a call throws; fails the test when it throws none.
template <typename Call>
int errnoOf(Call call) {
    try {
        call();
    } catch (const std::system_error& error) {
        return error.code().value();
    }
    ADD_FAILURE() << "no system error";
    return 0;
}

// The plan of the loopback host with a shared connection in the fixture's control folder.
inline SSHLaunchPlan sharedConnectionPlan(const LoopbackSSHD& server) {
    SSHLaunchPlan::Context context;
    context.home = server.folder().string();
    context.controlDirectory = (server.folder() / "cm").string();
    context.multiplex = SSHLaunchPlan::preparePrivateDirectory(context.controlDirectory);
    HostProfile profile;
    profile.destination = LoopbackSSHD::alias;
    profile.remoteIntegration = false;
    return SSHLaunchPlan::make(profile, context);
}

// The plan of the loopback host without connection sharing: every session and command connects
// on its own.
inline SSHLaunchPlan directPlan(const LoopbackSSHD& server) {
    SSHLaunchPlan::Context context;
    context.home = server.folder().string();
    HostProfile profile;
    profile.destination = LoopbackSSHD::alias;
    profile.remoteIntegration = false;
    return SSHLaunchPlan::make(profile, context);
}

// The environment the test's ssh children run in.
inline SFTPClient::Environment loopbackEnvironment(const LoopbackSSHD& server) {
    return {{"PATH", "/usr/bin:/bin"}, {"HOME", server.folder().string()}, {"LANG", "C.UTF-8"}};
}

// Stops the plan's control master. It persists for minutes after its last session and keeps
// the output its starter was given open, so nothing may leave it running.
inline void stopControlMaster(const SSHLaunchPlan& plan, const LoopbackSSHD& server) {
    auto arguments = plan.oneShotArguments(std::nullopt, {});
    arguments.erase(arguments.begin());
    arguments.pop_back();  // destination
    arguments.pop_back();  // "--"
    arguments.insert(arguments.end(), {"-O", "exit", LoopbackSSHD::alias});
    ProcessRunner::runBlocking(server.sshWrapper(), arguments, loopbackEnvironment(server),
                               std::nullopt, 10);
}

// A backend of the loopback host: its SFTP session and its runner, through the fixture's ssh.
inline SFTPTransferBackend connectLoopback(const SSHLaunchPlan& plan, const LoopbackSSHD& server) {
    const auto environment = loopbackEnvironment(server);
    return SFTPTransferBackend(
        SFTPClient::connect(plan, environment, server.sshWrapper()),
        SFTPTransferBackend::remoteRunner(plan, environment, server.sshWrapper()));
}

// Bytes that differ from chunk to chunk, so a chunk at a wrong offset shows.
inline std::string patternBytes(std::size_t size, unsigned seed = 1) {
    std::string bytes(size, '\0');
    std::mt19937 random(seed);
    for (auto& byte : bytes) byte = static_cast<char>(random());
    return bytes;
}

// Waits for the condition, at most `limit`.
inline bool eventually(const std::function<bool()>& condition,
                       std::chrono::milliseconds limit = std::chrono::milliseconds(10'000)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// A handshaken session with sftp-server over pipes; `extra` adds the server's options ("-R").
struct SFTPServerSession {
    explicit SFTPServerSession(std::vector<std::string> extra = {}) : folder("ombry-sftp") {
        std::vector<std::string> arguments = {"-d", folder.path.string()};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        client = SFTPClient::launch(sftpServer, arguments, std::nullopt);
        client->handshake();
    }
    std::string path(const std::string& name) const { return (folder.path / name).string(); }

    TemporaryFolder folder;
    std::shared_ptr<SFTPClient> client;
};

// A server the test plays: it reads the client's packets and writes the replies it chooses.
class FakeSFTPServer final {
  public:
    explicit FakeSFTPServer(double requestTimeout = 5) {
        int toServer[2], fromServer[2];
        if (::pipe2(toServer, O_CLOEXEC) != 0 || ::pipe2(fromServer, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe");
        requests_ = OmbryCommon::OwnedDescriptor(toServer[0]);
        replies_ = OmbryCommon::OwnedDescriptor(fromServer[1]);
        client = SFTPClient::make(OmbryCommon::OwnedDescriptor(toServer[1]),
                                  OmbryCommon::OwnedDescriptor(fromServer[0]), requestTimeout);
    }

    // The next packet the client wrote, without its length; empty once the client closed.
    Bytes readPacket() {
        Bytes length = readExactly(4);
        if (length.size() < 4) return {};
        const std::size_t size = (std::size_t{length[0]} << 24) | (std::size_t{length[1]} << 16) |
                                 (std::size_t{length[2]} << 8) | length[3];
        return readExactly(size);
    }
    static std::uint32_t idOf(const Bytes& packet) {
        return (std::uint32_t{packet[1]} << 24) | (std::uint32_t{packet[2]} << 16) |
               (std::uint32_t{packet[3]} << 8) | packet[4];
    }
    void writeRaw(const Bytes& bytes) {
        std::size_t offset = 0;
        while (offset < bytes.size()) {
            const ssize_t count =
                ::write(replies_.get(), bytes.data() + offset, bytes.size() - offset);
            if (count <= 0) return;
            offset += static_cast<std::size_t>(count);
        }
    }
    void reply(SFTP::PacketType type, std::uint32_t id, const SFTP::PayloadWriter& payload = {}) {
        writeRaw(SFTP::packet(type, id, payload));
    }
    void replyStatus(std::uint32_t id, std::uint32_t code) {
        reply(SFTP::PacketType::status, id, [&](Bytes& to) {
            SFTP::appendUInt32(code, to);
            SFTP::appendString("", to);
            SFTP::appendString("", to);
        });
    }
    // Reads INIT and answers VERSION with the given version and body.
    void answerHandshake(std::uint32_t version = 3, const Bytes& pairs = {}) {
        readPacket();
        writeRaw(SFTP::packet(SFTP::PacketType::version, std::nullopt, [&](Bytes& to) {
            SFTP::appendUInt32(version, to);
            to.insert(to.end(), pairs.begin(), pairs.end());
        }));
    }
    void closeReplies() { replies_.reset(); }

    std::shared_ptr<SFTPClient> client;

  private:
    Bytes readExactly(std::size_t size) {
        Bytes bytes(size);
        std::size_t filled = 0;
        while (filled < size) {
            const ssize_t count = ::read(requests_.get(), bytes.data() + filled, size - filled);
            if (count <= 0) return {};
            filled += static_cast<std::size_t>(count);
        }
        return bytes;
    }

    OmbryCommon::OwnedDescriptor requests_;
    OmbryCommon::OwnedDescriptor replies_;
};

}  // namespace OmbryLibrary::Testing
