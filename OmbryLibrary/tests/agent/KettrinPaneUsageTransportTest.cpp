// The companion transport against a scripted stand-in on a private socket: the checks that come
// before any byte, one deadline over both exchanges, split and trailing reply bytes, and the
// process identity of a real child.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <nlohmann/json.hpp>

#include "OmbryLibrary/agent/KettrinPaneUsageTransport.h"
#include "OmbryLibrary/tests/support/ChildProcess.h"
#include "OmbryLibrary/tests/support/KettrinStandIn.h"
#include "OmbryLibrary/tests/support/TemporaryFolder.h"

namespace OmbryLibrary {
namespace {

using Transport = KettrinPaneUsageTransport;
using Identity = Transport::ProcessIdentity;
using Reply = Testing::KettrinStandIn::Reply;
using Json = nlohmann::json;
using namespace std::chrono_literals;

const std::string session = "0b5d6f2e-7c1a-4e8e-9f3a-2d9c1b7a4e10";

// Dumping without indentation writes no raw line feed, so the one added here is the only one and
// ends the frame.
std::string helloLine() {
    return OmbryLibrary::Testing::kettrinHelloReply().dump() + "\n";
}

// A verified Claude Code agent started under the identity's process.
std::string matchLine(const Identity& pane) {
    // The total has to match its parts for this runtime: 900 + 50 + 0 + 0 = 950.
    const Json usage = {
        {"sessionId", session},
        {"runtime", "claude-code"},
        {"tokens",
         {{"input", 900}, {"output", 50}, {"cacheCreate", 0}, {"cacheRead", 0}, {"total", 950}}},
        {"cost",
         {{"amount", 1.5},
          {"currency", "EUR"},
          {"usd", 1.6},
          {"basis", "api-equivalent"},
          {"estimate", true}}}};
    // The id answers the second request of the exchange. The agent is the pane process itself,
    // with the same pid and start second, so a parentPid of 1 does not count against it.
    return Json({{"v", 1},
                 {"id", 2},
                 {"ok", true},
                 {"result",
                  {{"match",
                    {{"runtime", "claude-code"},
                     {"pid", pane.pid},
                     {"parentPid", 1},
                     {"startedAt", pane.startSeconds},
                     {"sessionId", session},
                     {"binding", "session-file"},
                     {"usage", usage}}},
                   {"matchedBy", "pid"},
                   {"confidence", "exact"},
                   {"candidates", Json::array()}}}})
               .dump() +
           "\n";
}

class KettrinPaneUsageTransportTest : public ::testing::Test {
  protected:
    // Dereferenced without a check: the test process is running and so must have an identity.
    Identity self() { return *Identity::lookup(::getpid()); }

    Transport::Configuration configuration(
        std::chrono::milliseconds deadline = Transport::exchangeDeadline) {
        return {folder, Testing::KettrinStandIn::ownDigest(), deadline};
    }

    // The failure case of a lookup, or "usage"/"none".
    template <typename Call>
    std::string outcomeOf(Call&& call) {
        // An exception of any other type passes through and is reported by the test framework. The
        // prefix keeps equal case numbers of different failure types apart.
        try {
            const auto usage = call();
            return usage ? "usage" : "none";
        } catch (const Transport::Failure& failure) {
            return "transport " + std::to_string(int(failure.failureCase()));
        } catch (const KettrinPaneUsageWire::Failure& failure) {
            return "wire " + std::to_string(int(failure.failureCase()));
        } catch (const TermPTY::SessionDaemonSocket::Failure& failure) {
            return std::string("socket ") + failure.what();
        }
    }

    // Must build the same text as the first catch in outcomeOf, or the expected outcomes no longer
    // match.
    std::string transportFailure(KettrinPaneUsageTransportFailureCase failureCase) {
        return "transport " + std::to_string(int(failureCase));
    }

    Testing::TemporaryFolder root{"ombry-kettrin"};
    // Has to stay below root, since members are initialised in the order of declaration and this
    // one reads root.path.
    std::filesystem::path folder = root.path / "LocalAPI";
};

TEST_F(KettrinPaneUsageTransportTest, ReadsTheUsageOfTheVerifiedAgent) {
    const auto pane = self();
    Testing::KettrinStandIn standIn(folder, {{{helloLine()}}, {{matchLine(pane)}}});
    const auto usage = Transport::fetchUsage(pane, configuration());
    ASSERT_TRUE(usage);
    EXPECT_EQ(usage->tokens.total, 950u);
    EXPECT_EQ(usage->estimatedAPICostEUR, 1.5);
    // The argument says whether a connection is expected, as the connects column of a later table
    // shows.
    const auto sent = standIn.received(true);
    // Comparing the whole text also proves that nothing was sent besides the two requests, with
    // ids 1 and 2 in that order.
    EXPECT_EQ(sent, KettrinPaneUsageWire::helloRequestLine(1) +
                        KettrinPaneUsageWire::matchRequestLine({2, pane.pid, pane.startSeconds}));
}

TEST_F(KettrinPaneUsageTransportTest, SplitRepliesAreReadWhole) {
    const auto pane = self();
    const auto hello = helloLine();
    const auto match = matchLine(pane);
    // The hello is cut at bytes 10 and 40. The match reply comes as its first byte, everything up
    // to the line feed, and the line feed alone. A reader that took one receive for one line would
    // fail here.
    Testing::KettrinStandIn standIn(
        folder, {{{hello.substr(0, 10), hello.substr(10, 30), hello.substr(40)}},
                 {{match.substr(0, 1), match.substr(1, match.size() - 2), "\n"}}});
    EXPECT_EQ(outcomeOf([&] { return Transport::fetchUsage(pane, configuration()); }), "usage");
}

TEST_F(KettrinPaneUsageTransportTest, FailuresOfTheExchange) {
    const auto pane = self();
    using Case = KettrinPaneUsageTransportFailureCase;
    const struct {
        const char* name;
        // A reply lists the pieces to send, then optionally a wait and whether to close
        // afterwards. No replies at all means a peer that stays silent.
        std::vector<Reply> replies;
        // The rows with 2000ms end by what the peer does, the shorter ones by running out of time.
        // With two waits of 250ms the exchange needs at least 500ms, more than the 400ms allowed.
        std::chrono::milliseconds deadline;
        // Holds case numbers, so reordering a failure enum changes them. The "wire 3" below is the
        // number of the case that the wire gives for an unsupported service.
        std::string outcome;
    } cases[] = {
        {"bytes after the hello's line feed",
         {{{helloLine() + "{}"}}},
         2000ms,
         transportFailure(Case::invalidFrame)},
        {"closed before the line feed",
         {{{helloLine().substr(0, 20)}, 0ms, true}},
         2000ms,
         transportFailure(Case::unavailable)},
        {"never answers", {}, 300ms, transportFailure(Case::deadline)},
        // Each wait alone is within the deadline; both together are not.
        {"one deadline for both exchanges",
         {{{helloLine()}, 250ms}, {{matchLine(pane)}, 250ms}},
         400ms,
         transportFailure(Case::deadline)},
        {"a hello of another service",
         {{{"{\"v\":1,\"id\":1,\"ok\":true,\"result\":{\"service\":\"x\","
            "\"protocol\":1,\"readOnly\":true,\"methods\":[]}}\n"}}},
         2000ms,
         "wire 3"},
    };
    for (const auto& each : cases) {
        // Binding a Unix socket fails while its path exists, so each row starts without the folder
        // of the row before.
        std::filesystem::remove_all(folder);
        std::optional<Testing::KettrinStandIn> standIn;
        standIn.emplace(folder, each.replies);
        EXPECT_EQ(
            outcomeOf([&] { return Transport::fetchUsage(pane, configuration(each.deadline)); }),
            each.outcome)
            << each.name;
        standIn.reset();
    }
}

TEST_F(KettrinPaneUsageTransportTest, UnsafeSocketsAndPeersGetNoByte) {
    const auto pane = self();
    // Well formed, so that the refusal comes from comparing digests and not from reading this one.
    const auto otherDigest = *OmbryCodeSign::CodeDigest::fromHex(std::string(64, 'a'));
    const struct {
        const char* name;
        const char* socketMode;  // chmod of the socket, or none
        unsigned folderMode;
        std::optional<OmbryCodeSign::CodeDigest> digest;
        // Separates two stages: file modes are checked before connecting, while the digest can
        // only be checked once there is a peer. Neither stage may send a byte.
        bool connects;
    } cases[] = {
        {"socket 0666", "0666", 0700, Testing::KettrinStandIn::ownDigest(), false},
        {"folder 0755", nullptr, 0755, Testing::KettrinStandIn::ownDigest(), false},
        {"peer with another digest", nullptr, 0700, otherDigest, true},
        {"no digest configured", nullptr, 0700, std::nullopt, true},
    };
    for (const auto& each : cases) {
        std::filesystem::remove_all(folder);
        Testing::KettrinStandIn standIn(folder, {{{helloLine()}}, {{matchLine(pane)}}});
        if (each.socketMode) ::chmod((folder / "agents.sock").c_str(), 0666);
        ::chmod(folder.c_str(), each.folderMode);
        Transport::Configuration chosen{folder, each.digest, Transport::exchangeDeadline};
        // Any failure or an empty result will do. The stricter check is the one on the received
        // bytes.
        EXPECT_NE(outcomeOf([&] { return Transport::fetchUsage(pane, chosen); }), "usage")
            << each.name;
        EXPECT_EQ(standIn.received(each.connects), "") << each.name;
        ::chmod(folder.c_str(), 0700);
    }
}

// The default build trusts no companion: its socket under $XDG_RUNTIME_DIR is reached, but no
// request is sent.
TEST_F(KettrinPaneUsageTransportTest, DefaultConfigurationTrustsNoPeer) {
    const auto pane = self();
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    // Copied before setenv, which may invalidate the pointer that getenv returned.
    const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
    ::setenv("XDG_RUNTIME_DIR", root.path.c_str(), 1);
    const auto chosen = Transport::defaultConfiguration();
    // Restored before the first assertion, because a failing ASSERT leaves the test at once and
    // later tests would see the changed variable. The configuration already holds its folder by
    // then.
    if (saved)
        ::setenv("XDG_RUNTIME_DIR", saved->c_str(), 1);
    else
        ::unsetenv("XDG_RUNTIME_DIR");
    ASSERT_EQ(chosen.folder, root.path / "kettrin" / "LocalAPI");
    EXPECT_FALSE(chosen.trustedDigest);
    std::filesystem::create_directories(root.path / "kettrin");
    Testing::KettrinStandIn standIn(*chosen.folder, {{{helloLine()}}, {{matchLine(pane)}}});
    EXPECT_EQ(outcomeOf([&] { return Transport::fetchUsage(pane, chosen); }),
              transportFailure(KettrinPaneUsageTransportFailureCase::untrustedPeer));
    EXPECT_EQ(standIn.received(true), "");
}

TEST_F(KettrinPaneUsageTransportTest, NoSocketIsUnavailable) {
    EXPECT_NE(outcomeOf([&] { return Transport::fetchUsage(self(), configuration()); }), "usage");
    // A configuration without a folder has nowhere to connect, and that must end as a failure, not
    // as an empty result.
    EXPECT_EQ(outcomeOf([&] {
                  return Transport::fetchUsage(self(),
                                               {std::nullopt, Testing::KettrinStandIn::ownDigest(),
                                                Transport::exchangeDeadline});
              }),
              transportFailure(KettrinPaneUsageTransportFailureCase::unavailable));
}

TEST_F(KettrinPaneUsageTransportTest, ProcessIdentityOfARealChild) {
    Testing::ChildProcess sleeper({"/bin/sleep", "30"});
    const auto identity = Identity::lookup(sleeper.pid());
    ASSERT_TRUE(identity);
    EXPECT_EQ(identity->pid, sleeper.pid());
    const auto wall = std::chrono::duration_cast<std::chrono::seconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
    // The start counts in seconds from the Unix epoch, so a new child lies close to the system
    // clock. A time counted from boot would miss by far.
    EXPECT_NEAR(double(identity->startSeconds), double(wall), 60.0);
    EXPECT_GE(identity->startMicroseconds, 0);
    EXPECT_LT(identity->startMicroseconds, 1'000'000);
    // Repeated lookups must agree, since the start time is what tells a process from a later one
    // under the same pid.
    EXPECT_EQ(Identity::lookup(sleeper.pid()), identity);
    // The first pid is above the highest that Linux hands out, 4,194,304. Pid 1 is refused
    // although such a process exists.
    EXPECT_FALSE(Identity::lookup(1'999'999'999));
    EXPECT_FALSE(Identity::lookup(1));
    EXPECT_FALSE(Identity::lookup(0));

    // A forged start time is another process: refused before any connection.
    Identity forged = *identity;
    forged.startSeconds -= 1;
    Testing::KettrinStandIn standIn(folder, {{{helloLine()}}, {{matchLine(forged)}}});
    EXPECT_EQ(outcomeOf([&] { return Transport::fetchUsage(forged, configuration()); }),
              transportFailure(KettrinPaneUsageTransportFailureCase::unavailable));
    EXPECT_EQ(standIn.received(false), "");
    // Needed besides the empty text, which a connection without any bytes would give as well.
    EXPECT_FALSE(standIn.wasConnected());
}

TEST_F(KettrinPaneUsageTransportTest, LineIOEdges) {
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, pair), 0);
    const auto deadline = Transport::Clock::now() + 2s;
    EXPECT_EQ(outcomeOf([&] {
                  Transport::sendAll(pair[0], "", deadline);
                  // The empty result only gives the lambda a type that outcomeOf can test; the
                  // call before it is expected to throw.
                  return std::optional<KettrinPaneUsageWire::Usage>();
              }),
              transportFailure(KettrinPaneUsageTransportFailureCase::invalidFrame));
    // 65,536 bytes without a line feed.
    std::thread writer([&] {
        // Written from a second thread, because the filler may not fit the socket buffer and the
        // writer then waits until readLine has taken some of it.
        const std::string filler(KettrinPaneUsageWire::maximumLineBytes + 10, 'x');
        std::size_t sent = 0;
        while (sent < filler.size()) {
            const auto count =
                ::send(pair[1], filler.data() + sent, filler.size() - sent, MSG_NOSIGNAL);
            // The socket does not block, so a send may take only a part, and EAGAIN means that the
            // buffer is full for now. Any other error ends the loop, such as the one that follows
            // once the reading end is closed.
            if (count > 0)
                sent += std::size_t(count);
            else if (errno != EAGAIN)
                break;
            else
                std::this_thread::yield();
        }
    });
    EXPECT_EQ(outcomeOf([&] {
                  Transport::readLine(pair[0], deadline);
                  return std::optional<KettrinPaneUsageWire::Usage>();
              }),
              transportFailure(KettrinPaneUsageTransportFailureCase::invalidFrame));
    ::close(pair[0]);
    // The reading end is closed first. Otherwise a writer facing a full buffer would get EAGAIN
    // forever and the join would never return.
    writer.join();
    ::close(pair[1]);
}

}  // namespace
}  // namespace OmbryLibrary
