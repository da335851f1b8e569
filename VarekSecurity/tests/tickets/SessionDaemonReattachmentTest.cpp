#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "platform/codesign/SessionDaemonDigest.h"
#include "pty/client/SessionDaemonClientTransport.h"
#include "pty/client/SessionDaemonLauncher.h"
#include "pty/client/SessionDaemonPeerIdentity.h"
#include "VarekSecurity/tests/keychain/KeychainFixture.h"
#include "VarekSecurity/tickets/SessionDaemonTickets.h"

// A persistent session kept by a real session daemon, found again and reattached through its
// keychain ticket, as a later instance of the application does it.
namespace VarekSecurity::Testing::Keychain {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
namespace Launcher = TermPTY::SessionDaemonLauncher;
namespace PeerIdentity = TermPTY::SessionDaemonPeerIdentity;
using Capability = TermPTY::SessionDaemonHandshake::Capability;
using Tickets = SessionDaemonTickets;

constexpr auto attachDeadline = 10s;
const std::string daemonProgram = OMBRY_SESSIOND_PATH;

// A private folder for session endpoints, removed at the end.
class EndpointRoot {
  public:
    EndpointRoot() {
        std::string pattern = fs::canonical(fs::temp_directory_path()).string() + "/ombry-t-XXXXXX";
        EXPECT_NE(::mkdtemp(pattern.data()), nullptr);
        path_ = pattern;
    }
    ~EndpointRoot() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

TermPTY::SessionDaemonBootstrap::Launch shellIn(const std::string& folder) {
    TermPTY::SessionDaemonBootstrap::Launch launch;
    launch.executable = "/bin/sh";
    launch.arguments = {"sh"};
    launch.workingDirectory = folder;
    launch.environment = {{"PATH", "/usr/bin:/bin"}, {"HOME", folder}};
    launch.grid = {80, 24, 640, 384};
    return launch;
}

enum class Attempt { admitted, refused, unavailable };

// Connects to the session with the capability and waits for the daemon's answer to the hello.
Attempt attempt(const Launcher::StartedSession& session, const Capability& capability) {
    std::shared_ptr<TermPTY::SessionDaemonClientTransport> transport;
    try {
        auto peer = session.endpoint().connect();
        PeerIdentity::verify(*peer, daemonProgram, OmbryCodeSign::sessionDaemonDigest());
        transport = TermPTY::SessionDaemonClientTransport::create(peer, capability);
    } catch (const std::exception&) {
        return Attempt::unavailable;  // the daemon is still letting the previous client go
    }
    auto outcome = std::make_shared<OmbryCommon::Locked<int>>(0);  // 1 ready, -1 closed
    transport->onReady = [outcome] { outcome->withLock([](int& value) { value = 1; }); };
    transport->onAttachmentClosed = [outcome] {
        outcome->withLock([](int& value) { value = value == 0 ? -1 : value; });
    };
    transport->start();
    const auto deadline = std::chrono::steady_clock::now() + attachDeadline;
    int result = 0;
    while (result == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
        result = outcome->withLock([](int& value) { return value; });
    }
    transport->terminate();
    return result == 1 ? Attempt::admitted : Attempt::refused;
}

// Attempts until the daemon gives an answer other than the ones in retryOn, or time is up.
Attempt settled(const Launcher::StartedSession& session, const Capability& capability,
                std::initializer_list<Attempt> retryOn) {
    const auto deadline = std::chrono::steady_clock::now() + attachDeadline;
    for (;;) {
        const auto result = attempt(session, capability);
        const bool retry = std::find(retryOn.begin(), retryOn.end(), result) != retryOn.end();
        if (!retry || std::chrono::steady_clock::now() >= deadline) return result;
        std::this_thread::sleep_for(50ms);
    }
}

bool attaches(const Launcher::StartedSession& session, const Capability& capability) {
    return settled(session, capability, {Attempt::refused, Attempt::unavailable}) ==
           Attempt::admitted;
}

bool isRefused(const Launcher::StartedSession& session, const Capability& capability) {
    return settled(session, capability, {Attempt::unavailable}) == Attempt::refused;
}

class SessionDaemonReattachmentTest : public KeychainFixture {};

TEST_F(SessionDaemonReattachmentTest, ALaterInstanceReattachesThroughItsTicket) {
    const EndpointRoot root;
    const auto prepared = Launcher::prepare(daemonProgram, root.path(), shellIn(root.path()));
    std::optional<OmbryCrypto::SymmetricKey> launched;
    prepared->withCapability(
        [&](std::span<const std::uint8_t> bytes) { launched.emplace(bytes); });
    Tickets::SessionID sessionID{};
    const auto random = Launcher::randomBytes(sessionID.size());
    std::copy(random.begin(), random.end(), sessionID.begin());
    const auto identity = Tickets::Identity::make(sessionID, prepared->launcherLeaf());
    ASSERT_TRUE(identity.has_value());
    const auto session = prepared->start();
    // However the test ends, the daemon is asked to end.
    const std::unique_ptr<Launcher::StartedSession, void (*)(Launcher::StartedSession*)> ender(
        session.get(), [](Launcher::StartedSession* started) { started->terminate(); });
    // The leaf in the ticket names the session's endpoint folder.
    EXPECT_EQ(fs::path(session->endpoint().directory).filename(), prepared->launcherLeaf());

    const Tickets tickets(store, service(), testGroup);
    await(tickets.store(*launched, *identity));

    // Another instance lists the tickets, reads the capability and attaches with it.
    const auto listing = await(tickets.list());
    ASSERT_EQ(listing.identities, std::vector<Tickets::Identity>{*identity});
    const auto stored = await(tickets.capability(listing.identities.front()));
    ASSERT_TRUE(stored.has_value());
    const auto proof = Capability::make(stored->bytes());
    ASSERT_TRUE(proof.has_value());
    EXPECT_TRUE(attaches(*session, *proof));

    // A capability that is not the session's is refused by the daemon, and the ticket store
    // refuses to replace the real one with it.
    const auto stranger = Capability::generate();
    EXPECT_TRUE(isRefused(*session, stranger));
    try {
        await(tickets.store(OmbryCrypto::SymmetricKey(stranger.bytes()), *identity));
        ADD_FAILURE() << "a second capability was accepted";
    } catch (const Tickets::Failure& failure) {
        EXPECT_EQ(failure.failureCase(), Tickets::FailureCase::conflict);
    }
    EXPECT_TRUE(attaches(*session, *proof));

    await(tickets.remove(*identity));
    EXPECT_TRUE(await(tickets.list()).identities.empty());
}

}  // namespace
}  // namespace VarekSecurity::Testing::Keychain
