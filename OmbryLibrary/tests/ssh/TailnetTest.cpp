/*
 * Checks the way from the JSON of "tailscale status" to a sorted Status, and from each kind of
 * failure to the sentence carried by Tailnet::Failure. decodeStatus is tested directly on bytes
 * and does not require a running backend. statusBlocking looks for the program among candidate
 * paths, runs it under a time limit, decodes its output and throws unless the state is Running;
 * status delivers the same outcome on a queue. The fixture supplies the candidate paths, and the
 * tests write a shell script at the second one to play the program.
 */
#include "OmbryLibrary/ssh/Tailnet.h"

#include "OmbryLibrary/tests/support/TemporaryFolder.h"

#include "platform/dispatch/SerialQueue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

using OmbryLibrary::Bytes;
using OmbryLibrary::Tailnet;
using OmbryLibrary::Testing::TemporaryFolder;
using OmbryLibrary::Testing::writeFile;
using OmbryLibrary::Testing::writeScript;

namespace {

Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Other exception types pass through and fail the test. The text for a body that returns differs
// from every expected sentence, so a missing failure shows up in the comparison.
std::string failureOf(const std::function<void()>& body) {
    try {
        body();
    } catch (const Tailnet::Failure& failure) {
        return failure.what();
    }
    return "no failure";
}

// Nine peers go in and eight come out: k8 has no host name, DNS name or address, so there is
// nothing to show or connect to.
const char* const runningAnswer = R"({
  "BackendState": "Running",
  "MagicDNSSuffix": "tail1234.ts.net",
  "CurrentTailnet": {"Name": "example.com", "Other": 1},
  "Self": {"HostName": "me", "DNSName": "me.tail1234.ts.net.", "Online": false, "TailscaleIPs": ["100.64.0.1"]},
  "Peer": {
    "k1": {"HostName": "node10", "DNSName": "node10.tail1234.ts.net.", "Online": true, "OS": "linux",
           "TailscaleIPs": ["100.64.0.10", "fd7a::10"], "Tags": ["tag:server"], "sshHostKeys": ["ssh-ed25519 AAA"]},
    "k2": {"HostName": "node2", "DNSName": "node2.tail1234.ts.net.", "Online": true, "sshHostKeys": []},
    "k3": {"HostName": "beta", "DNSName": "beta.tail1234.ts.net.", "Online": true},
    "k4": {"HostName": "Alpha", "DNSName": "Alpha.tail1234.ts.net.", "Online": true, "Unknown": [1, 2]},
    "k5": {"HostName": "sleepy", "DNSName": "sleepy.tail1234.ts.net.", "Online": false},
    "k6": {"HostName": "noname", "TailscaleIPs": ["100.64.0.6"]},
    "k7": {"TailscaleIPs": ["100.64.0.7"], "Online": null},
    "k8": {"OS": "windows", "Online": true},
    "k9": {"HostName": "dotted", "DNSName": ".", "Online": true}
  }
})";

TEST(TailnetTest, DecodesFiltersAndOrdersPeers) {
    const auto status = Tailnet::decodeStatus(bytesOf(runningAnswer));
    EXPECT_TRUE(status.isRunning());
    EXPECT_EQ(status.tailnetName, "example.com");
    EXPECT_EQ(status.magicDNSSuffix, "tail1234.ts.net");
    ASSERT_TRUE(status.me);
    EXPECT_TRUE(status.me->isSelf);
    // The answer gives Online as false for Self, but this machine counts as online while the
    // backend runs.
    EXPECT_TRUE(status.me->online);
    EXPECT_EQ(status.me->dnsName, "me.tail1234.ts.net");

    std::vector<std::string> order;
    for (const auto& peer : status.peers) order.push_back(peer.id() + "|" + peer.shortName() + "|" + peer.connectHost());
    EXPECT_EQ(order, (std::vector<std::string>{
                         "Alpha.tail1234.ts.net|Alpha|Alpha.tail1234.ts.net",
                         "beta.tail1234.ts.net|beta|beta.tail1234.ts.net",
                         // "." loses its one dot: no DNS name, so the host name stands in.
                         "dotted|dotted|dotted",
                         "node2.tail1234.ts.net|node2|node2.tail1234.ts.net",
                         "node10.tail1234.ts.net|node10|node10.tail1234.ts.net",
                         "||100.64.0.7",
                         "noname|noname|100.64.0.6",
                         "sleepy.tail1234.ts.net|sleepy|sleepy.tail1234.ts.net",
                     }));
    // The indexes follow the sorted order above: 3 is node2, 4 is node10 and 5 is the nameless
    // peer whose Online is null.
    const auto& node10 = status.peers[4];
    EXPECT_TRUE(node10.advertisesSSH);
    EXPECT_EQ(node10.tags, std::vector<std::string>{"tag:server"});
    EXPECT_EQ(node10.os, "linux");
    EXPECT_FALSE(status.peers[3].advertisesSSH);  // an empty key list
    EXPECT_FALSE(status.peers[5].online);
}

TEST(TailnetTest, WrongTypesAndNonJSONAreUnexpected) {
    // One wrong type refuses the whole answer, even deep inside a single peer; that peer is not
    // just left out. The last text is well-formed JSON but for one byte that is not UTF-8.
    const char* answers[] = {
        "not json",
        "[]",
        "",
        R"({"BackendState": 1})",
        R"({"Peer": {"k": {"Online": "yes"}}})",
        R"({"Peer": {"k": {"TailscaleIPs": "100.64.0.1"}}})",
        R"({"Peer": {"k": {"Tags": [1]}}})",
        R"({"Peer": []})",
        R"({"Peer": {"k": 3}})",
        R"({"CurrentTailnet": "x"})",
        R"({"Self": {"sshHostKeys": {}}})",
        "{\"HostName\": \"\xFF\"}",
    };
    for (const char* answer : answers)
        EXPECT_EQ(failureOf([&] { Tailnet::decodeStatus(bytesOf(answer)); }),
                  "Could not read Tailscale status: unexpected JSON")
            << answer;
    // Null is treated like an absent key, unlike a value of the wrong type.
    const auto nulls = Tailnet::decodeStatus(bytesOf(R"({"BackendState": null, "Self": null, "Peer": null})"));
    EXPECT_EQ(nulls, Tailnet::Status{});
}

TEST(TailnetTest, FindsTheFirstExecutableCandidate) {
    const std::vector<std::string> candidates{"/a", "/b", "/c"};
    // Both /b and /c pass the test, so the result shows that list order decides.
    EXPECT_EQ(Tailnet::cliPath([](const std::string& path) { return path != "/a"; }, candidates), "/b");
    EXPECT_EQ(Tailnet::cliPath([](const std::string&) { return false; }, candidates), std::nullopt);
    // The variable is set to 1 even over an existing value, and the other entries are kept.
    EXPECT_EQ(Tailnet::cliEnvironment({{"TAILSCALE_BE_CLI", "0"}, {"A", "b"}}),
              (OmbryLibrary::ProcessRunner::Environment{{"TAILSCALE_BE_CLI", "1"}, {"A", "b"}}));
}

class FakeTailscaleTest : public ::testing::Test {
protected:
    TemporaryFolder folder{"tailscale"};
    std::string program = (folder.path / "tailscale").string();
    // Members are initialized in the order declared, so folder and program must stay above this
    // line. The first path does not exist, which makes each search step past it.
    std::vector<std::string> candidates{(folder.path / "missing").string(), program};

    std::string statusFailure(double timeout = 10) {
        return failureOf([&] { Tailnet::statusBlocking(timeout, candidates); });
    }
};

TEST_F(FakeTailscaleTest, RunningStatusIsReturnedAndArgumentsAndEnvironmentArePassed) {
    writeFile(folder.path / "answer.json", runningAnswer);
    // A wrong argument or environment value ends the script with no output, which would surface as
    // a failure. The final exit 3 shows that a readable answer counts in spite of a failing exit
    // status.
    writeScript(program, "[ \"$1 $2 $TAILSCALE_BE_CLI\" = 'status --json 1' ] || exit 7\ncat '" +
                             (folder.path / "answer.json").string() + "'\nexit 3\n");
    const auto status = Tailnet::statusBlocking(10, candidates);
    EXPECT_EQ(status.peers.size(), 8u);
    EXPECT_EQ(status, Tailnet::decodeStatus(bytesOf(runningAnswer)));
}

TEST_F(FakeTailscaleTest, FailuresReadAsTheirSentences) {
    struct Case {
        const char* script;
        std::string sentence;
    };
    // Output is judged before the exit status: "garbage" with exit 2 reads as unexpected JSON. The
    // status is named only when standard output is empty, even if it is 0, and text on standard
    // error is not quoted. A program ended by a signal reads as timed out.
    const Case cases[] = {
        {"echo '{\"BackendState\": \"Stopped\"}'", "Tailscale is not connected (Stopped)."},
        {"echo '{\"BackendState\": \"\"}'", "Tailscale is not connected (unknown state)."},
        {"echo '{\"Peer\": {}}'", "Tailscale is not connected (unknown state)."},
        {"exit 1", "Could not read Tailscale status: exit status 1"},
        {"echo 'failed to connect' >&2; exit 0", "Could not read Tailscale status: exit status 0"},
        {"echo '{\"BackendState\": \"Running\", \"Peer\": {\"k\": {\"Online\": \"no\"}}}'; exit 1",
         "Could not read Tailscale status: unexpected JSON"},
        {"echo garbage; exit 2", "Could not read Tailscale status: unexpected JSON"},
        {"kill -KILL $$", "Could not read Tailscale status: timed out"},
    };
    for (const auto& c : cases) {
        writeScript(program, std::string(c.script) + "\n");
        EXPECT_EQ(statusFailure(), c.sentence) << c.script;
    }
}

TEST_F(FakeTailscaleTest, RunningWithoutPeersOrSelf) {
    writeScript(program, "echo '{\"BackendState\": \"Running\"}'\n");
    const auto status = Tailnet::statusBlocking(10, candidates);
    EXPECT_TRUE(status.peers.empty());
    EXPECT_FALSE(status.me);
}

TEST_F(FakeTailscaleTest, AProgramPastItsTimeOutIsEnded) {
    // A complete answer is printed first, so the test shows that the time limit outweighs valid
    // output. exec puts sleep in the shell's own process, so ending that process leaves no child
    // holding the output open.
    writeScript(program, "echo '{\"BackendState\": \"Running\"}'\nexec sleep 100\n");
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(statusFailure(1), "Could not read Tailscale status: timed out");
    // The bound is loose for slow machines but far below the 100 seconds of the sleep, so it
    // proves the program was ended and not waited for.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
}

TEST_F(FakeTailscaleTest, MissingOrUnstartableProgram) {
    // No script has been written yet, so neither candidate exists.
    EXPECT_EQ(statusFailure(), "Tailscale is not installed.");
    writeFile(program, "no interpreter line");
    // The execute permission lets the file pass the search, but the system cannot start it, which
    // gives a different sentence from a program that is absent.
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    const auto sentence = statusFailure();
    EXPECT_TRUE(sentence.starts_with("Could not read Tailscale status: Cannot start")) << sentence;
}

TEST_F(FakeTailscaleTest, AsynchronousStatusCompletesOnTheQueue) {
    writeScript(program, "echo '{\"BackendState\": \"Stopped\"}'\n");
    auto queue = OmbryDispatch::SerialQueue::create("tailnet-test");
    std::promise<std::pair<bool, std::string>> done;
    Tailnet::status(
        10, queue,
        [&](OmbryLibrary::AsyncResult<Tailnet::Status> result) {
            // The failure travels inside the result and is thrown again by get. isCurrent has to
            // be asked within the callback, because it tells where the calling code runs.
            try {
                result.get();
                done.set_value({queue->isCurrent(), "no failure"});
            } catch (const Tailnet::Failure& failure) {
                done.set_value({queue->isCurrent(), failure.what()});
            }
        },
        candidates);
    auto future = done.get_future();
    // Waiting with a limit before get makes a callback that never comes fail the test; get alone
    // would block forever.
    ASSERT_EQ(future.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(future.get(), std::make_pair(true, std::string("Tailscale is not connected (Stopped).")));
}

}  // namespace
