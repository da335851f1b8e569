// The broker against real socket clients: one bounded line in, one answer out, four requests
// served at a time while silent connections wait apart, a record of every exchange, and a private folder that stop() removes.
// Each test points XDG_RUNTIME_DIR at a folder of its own; a serial queue stands in for the
// main thread.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <vector>

#include "OmbryLibrary/agent/TerminalMCPBroker.h"
#include "OmbryLibrary/agent/TerminalMCPWire.h"
#include "OmbryLibrary/tests/agent/BridgeClient.h"
#include "OmbryLibrary/tests/support/ChildProcess.h"
#include "OmbryLibrary/tests/support/ScopedEnvironment.h"
#include "OmbryLibrary/tests/support/TemporaryFolder.h"
#include "platform/dispatch/SerialQueue.h"

namespace OmbryLibrary {
namespace {

using namespace Testing;
using namespace std::chrono_literals;
using Broker = TerminalMCPBroker;
using Kind = TerminalMCPActivity::Kind;
using Outcome = TerminalMCPActivity::Outcome;

// The two tokens differ in shape: a read token is 64 characters alone, a proposal token has a
// prefix before its 64. The log's Kind follows from which one a request carries.
const std::string paneToken(64, 'b');
const std::string proposalToken = "ombry-proposal-" + std::string(64, 'c');

// 77 bytes in all: 10 before the token, 64 for the token and 3 after it, the line feed included.
// Tests below count on the line being this short.
std::string readRequest() {
    return R"({"token":")" + paneToken + "\"}\n";
}
// Expected answers are built as whole wire lines, so the tests compare every byte a client
// receives and not just the sentence.
std::string answerWithError(const char* sentence) {
    return *TerminalMCPWire::encode(TerminalMCPResponse::withError(sentence));
}
const std::string sharedText = *TerminalMCPWire::encode(TerminalMCPResponse::withText("out"));

class TerminalMCPBrokerTest : public ::testing::Test {
  protected:
    // Runs before each test body, because the broker picks its folder when it is made.
    void SetUp() override { environment.set("XDG_RUNTIME_DIR", runtime.path.string()); }

    std::shared_ptr<Broker> makeBroker() {
        return Broker::make(
            log, [this](std::function<void()> work) { postToMain(std::move(work)); },
            [this](const std::string& token, const std::string& command) {
                // Stored before the decision is returned, so a declined command ends up in the
                // list as well.
                proposals.push_back({token, command});
                return acceptProposals.load();
            },
            [this](const std::string& token) -> std::optional<TerminalMCPDelivery> {
                // Without a delivery even the right token gets nothing, which the client sees as
                // the refused sentence. The delivery is returned by copy and stays set, so one
                // value can serve several requests.
                if (token != paneToken || !delivery) return std::nullopt;
                return delivery;
            });
    }

    // Virtual so that derived fixtures can count the posted decisions or drop them; the callback
    // in makeBroker goes through this.
    virtual void postToMain(std::function<void()> work) { mainQueue->async(std::move(work)); }

    std::vector<TerminalMCPActivity::Entry> entries() const { return log.entries(); }
    // An answer can reach the client before its record is in the log, so tests wait here instead
    // of reading at once. More than count entries also pass; a test that needs the exact number
    // checks it separately.
    bool logHolds(std::size_t count) const {
        return waitUntil([&] { return log.entries().size() >= count; }, 10s);
    }
    // Needs at least one entry, since back() on an empty vector is undefined; call it after
    // logHolds has succeeded.
    std::pair<Kind, Outcome> last() const {
        auto all = log.entries();
        return {all.back().kind, all.back().outcome};
    }

    // Declared before the environment, so on teardown the variable is put back first and the
    // folder it named is removed after that.
    TemporaryFolder runtime{"ombry-bridge"};
    OmbryLibrary::Testing::ScopedEnvironment environment;  // put back for the next test
    TerminalMCPActivity log;
    std::shared_ptr<OmbryDispatch::SerialQueue> mainQueue =
        OmbryDispatch::SerialQueue::create("test.main");
    // Atomic because the test thread changes it while the main queue may be reading it.
    std::atomic<bool> acceptProposals{true};
    std::vector<std::pair<std::string, std::string>> proposals;  // main queue only
    std::optional<TerminalMCPDelivery> delivery;                 // set before connecting
};

TEST_F(TerminalMCPBrokerTest, AnswersEachRequestShapeAndRecordsIt) {
    auto broker = makeBroker();
    EXPECT_EQ(broker->socketPath(), broker->directory() + "/s");

    // No delivery is set yet, so this well-formed request is denied and not treated as invalid.
    auto refused = BridgeClient::connect(broker->socketPath());
    ASSERT_TRUE(refused);
    refused->send(readRequest());
    EXPECT_EQ(refused->answer(), answerWithError(Broker::readRefusedSentence));
    ASSERT_TRUE(logHolds(1));
    EXPECT_EQ(last(), std::pair(Kind::readRequest, Outcome::denied));

    delivery = TerminalMCPDelivery{
        sharedText,
        std::make_shared<TerminalMCPApproval>(TerminalMCPApproval::Clock::now() + 60s, sharedText)};
    auto read = BridgeClient::connect(broker->socketPath());
    read->send(readRequest());
    EXPECT_EQ(read->answer(), sharedText);
    ASSERT_TRUE(logHolds(2));
    EXPECT_EQ(last(), std::pair(Kind::readRequest, Outcome::delivered));

    auto propose = BridgeClient::connect(broker->socketPath());
    // The spaces around the command are deliberate: they have to arrive in the proposal callback
    // untrimmed.
    propose->send(*TerminalMCPWire::requestLine(proposalToken, " git log "));
    EXPECT_EQ(propose->answer(), "{\"queued\":true}\n");
    ASSERT_TRUE(logHolds(3));
    EXPECT_EQ(last(), std::pair(Kind::proposalRequest, Outcome::queued));
    // sync runs the check on the queue itself, after the callback's push_back, so the list is
    // never touched from two threads.
    mainQueue->sync([&] { EXPECT_EQ(proposals.back().second, " git log "); });

    acceptProposals = false;
    auto declined = BridgeClient::connect(broker->socketPath());
    declined->send(*TerminalMCPWire::requestLine(proposalToken, "ls"));
    EXPECT_EQ(declined->answer(), answerWithError(Broker::proposalRefusedSentence));
    ASSERT_TRUE(logHolds(4));
    EXPECT_EQ(last(), std::pair(Kind::proposalRequest, Outcome::denied));
}

TEST_F(TerminalMCPBrokerTest, JudgesTheLineByItsBytes) {
    auto broker = makeBroker();
    std::string padded1023 = readRequest();
    // Spaces after the opening brace are legal JSON, so the request keeps its meaning while
    // growing by 1024 - 77 = 947 bytes to the largest line tested as valid.
    padded1023.insert(1, 1024 - padded1023.size(), ' ');  // 1023 bytes and the line feed
    ASSERT_EQ(padded1023.size(), 1024u);
    // Only the first case is well formed; it gets as far as the token lookup and is refused there
    // for want of a delivery. The last case is 10 + 79 + 13 + 769 + 3 = 874 bytes long, so it is
    // the command's length and not the line's that makes it invalid.
    const struct {
        const char* why;
        std::string bytes;
        std::string expected;
    } cases[] = {
        {"1023 bytes and a line feed", padded1023, answerWithError(Broker::readRefusedSentence)},
        {"1024 bytes without a line feed", std::string(1024, ' '),
         answerWithError(Broker::invalidRequestSentence)},
        {"bytes after the line feed", readRequest() + "{}",
         answerWithError(Broker::invalidRequestSentence)},
        {"not UTF-8", "{\"token\":\"\xff\"}\n", answerWithError(Broker::invalidRequestSentence)},
        {"a number token", "{\"token\":1}\n", answerWithError(Broker::invalidRequestSentence)},
        {"an upper-case token", "{\"token\":\"" + std::string(64, 'B') + "\"}\n",
         answerWithError(Broker::invalidRequestSentence)},
        {"a command of 769 bytes",
         R"({"token":")" + proposalToken + R"(","command":")" + std::string(769, 'x') + "\"}\n",
         answerWithError(Broker::invalidRequestSentence)},
    };
    std::size_t records = 0;
    for (const auto& c : cases) {
        auto client = BridgeClient::connect(broker->socketPath());
        ASSERT_TRUE(client) << c.why;
        client->send(c.bytes);
        EXPECT_EQ(client->answer(), c.expected) << c.why;
        // Waiting for each record before the next client connects keeps the log in case order, so
        // entry i belongs to cases[i] in the checks below.
        ASSERT_TRUE(logHolds(++records)) << c.why;
    }
    EXPECT_EQ(entries()[0].kind, Kind::readRequest);
    for (std::size_t i = 1; i < records; ++i)
        EXPECT_EQ(entries()[i].outcome, Outcome::invalid) << cases[i].why;
}

TEST_F(TerminalMCPBrokerTest, ServesALineSplitOverSeveralWrites) {
    // A null approval means there is no expiry or revocation to check, so the text is simply sent.
    delivery = TerminalMCPDelivery{sharedText, nullptr};
    auto broker = makeBroker();
    auto client = BridgeClient::connect(broker->socketPath());
    const std::string line = readRequest();
    // The 77 bytes go out as 20, 20, 20 and 17, and only the last part holds the line feed. The
    // pauses add up to about 120 ms, far inside the connection deadline.
    for (std::size_t at = 0; at < line.size(); at += 20) {
        client->send(line.substr(at, 20));
        // A pause so that the broker receives the parts apart; the answer does not depend on it.
        std::this_thread::sleep_for(30ms);
    }
    EXPECT_EQ(client->answer(), sharedText);
}

TEST_F(TerminalMCPBrokerTest, ASilentClientIsClosedAtTheDeadlineAndRecordedAsInvalid) {
    auto broker = makeBroker();
    // Taken before connecting, so the measured time includes the broker's whole wait and a slow
    // machine can only lengthen it.
    const auto start = std::chrono::steady_clock::now();
    auto client = BridgeClient::connect(broker->socketPath());
    // An empty string is how answer() shows a connection that ended without data.
    EXPECT_EQ(client->answer(), "");  // closed without an answer
    EXPECT_GE(std::chrono::steady_clock::now() - start, Broker::connectionDeadline);
    ASSERT_TRUE(logHolds(1));
    EXPECT_EQ(last(), std::pair(Kind::invalidRequest, Outcome::invalid));
}

TEST_F(TerminalMCPBrokerTest, SilentConnectionsKeepNoRequestOut) {
    delivery = TerminalMCPDelivery{sharedText, nullptr};
    auto broker = makeBroker();
    // More connections that send nothing than may wait for their line: the longest waiting are
    // closed to make room, and none takes a serving place.
    std::vector<BridgeClient> silent;
    // Eight more than may wait, so at least the first eight are pushed out. The vector keeps every
    // client's socket open; a client destroyed in the loop would hang up and no longer occupy a
    // place.
    for (std::size_t i = 0; i < Broker::waitingForTheirLine + 8; ++i) {
        auto client = BridgeClient::connect(broker->socketPath());
        ASSERT_TRUE(client);
        silent.push_back(std::move(*client));
    }
    // Several rounds show that a place is free again after each served request, with the silent
    // clients still connected.
    for (int round = 0; round < 3; ++round) {
        auto client = BridgeClient::connect(broker->socketPath());
        ASSERT_TRUE(client);
        client->send(readRequest());
        EXPECT_EQ(client->answer(), sharedText) << round;
    }
    // The closed ones heard nothing, not even "Invalid request.": their line was never read,
    // so a client sends it again.
    for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(silent[i].answer(1s), "") << i;
}

// The main thread is held: requests wait for their decision in the serving places.
class HeldMainBrokerTest : public TerminalMCPBrokerTest {
  protected:
    void postToMain(std::function<void()> work) override {
        // Counts a request once it asks for its decision, which means that it holds a serving
        // place and its line has been read.
        posted.fetch_add(1);
        TerminalMCPBrokerTest::postToMain(std::move(work));
    }
    std::atomic<int> posted{0};
};

TEST_F(HeldMainBrokerTest, ServesFourAtATimeAndClosesTheRestUnrecorded) {
    delivery = TerminalMCPDelivery{sharedText, nullptr};
    auto broker = makeBroker();
    std::atomic<bool> held{true};
    // The job blocks the serial queue, so decisions posted later line up behind it until held
    // turns false. It refers to a local variable and must therefore finish before the test
    // returns.
    mainQueue->async([&] {
        while (held) std::this_thread::sleep_for(1ms);
    });
    std::vector<BridgeClient> served;
    for (int i = 0; i < 4; ++i) {
        auto client = BridgeClient::connect(broker->socketPath());
        ASSERT_TRUE(client);
        client->send(readRequest());
        served.push_back(std::move(*client));
    }
    // Without this wait an extra client could take one of the four places before an intended one
    // had reached it.
    ASSERT_TRUE(waitUntil([&] { return posted.load() == 4; }, 5s));
    // Requests beyond the four places: each is closed at once, without answer or record. All
    // are sent before any is read, so the four served ones are still well inside their
    // two-second deadline when the main thread is let go, however loaded the machine.
    std::vector<BridgeClient> extras;
    for (int i = 0; i < 6; ++i) {
        auto extra = BridgeClient::connect(broker->socketPath());
        ASSERT_TRUE(extra);
        extra->send(readRequest());
        extras.push_back(std::move(*extra));
    }
    for (auto& extra : extras) EXPECT_EQ(extra.answer(1s), "");
    // Still four: the extra requests were closed before they got as far as asking the main thread.
    EXPECT_EQ(posted.load(), 4);
    EXPECT_TRUE(entries().empty());
    // Lets the queue run the four pending decisions; each client then gets its text as usual.
    held = false;
    for (auto& client : served) EXPECT_EQ(client.answer(), sharedText);
    ASSERT_TRUE(logHolds(4));
    // logHolds accepts more than four, so this exact count is what proves that the extras left no
    // record.
    EXPECT_EQ(entries().size(), 4u);
}

TEST_F(TerminalMCPBrokerTest, ARevokedOrExpiredApprovalSendsNothingAndIsInterrupted) {
    auto broker = makeBroker();
    auto revoked =
        std::make_shared<TerminalMCPApproval>(TerminalMCPApproval::Clock::now() + 60s, sharedText);
    revoked->revoke();
    // Expires at the moment it is made. An approval is dead at its expiry instant, so it has
    // lapsed by the time the request arrives.
    auto expired =
        std::make_shared<TerminalMCPApproval>(TerminalMCPApproval::Clock::now(), sharedText);
    std::size_t records = 0;
    for (const auto& approval : {revoked, expired}) {
        // The previous exchange has been recorded by now, so the main queue is done with delivery
        // and it can be replaced.
        delivery = TerminalMCPDelivery{sharedText, approval};
        auto client = BridgeClient::connect(broker->socketPath());
        client->send(readRequest());
        EXPECT_EQ(client->answer(), "");
        ASSERT_TRUE(logHolds(++records));
        // The token was accepted and a delivery found; only the send was refused. That is recorded
        // as interrupted, while denied belongs to requests the lookup turns down.
        EXPECT_EQ(last(), std::pair(Kind::readRequest, Outcome::interrupted));
    }
}

TEST_F(TerminalMCPBrokerTest, AnAnswerOverTheLimitIsNeverSent) {
    auto broker = makeBroker();
    // One byte more than 64 KiB. The client gets neither a truncated text nor an error sentence,
    // only a closed connection.
    delivery = TerminalMCPDelivery{std::string(65537, 'x'), nullptr};
    auto client = BridgeClient::connect(broker->socketPath());
    client->send(readRequest());
    EXPECT_EQ(client->answer(), "");
    ASSERT_TRUE(logHolds(1));
    EXPECT_EQ(last(), std::pair(Kind::readRequest, Outcome::interrupted));
}

TEST_F(TerminalMCPBrokerTest, AnAcceptedProposalIsQueuedEvenWhenTheClientLeftEarly) {
    auto broker = makeBroker();
    {
        auto client = BridgeClient::connect(broker->socketPath());
        client->send(*TerminalMCPWire::requestLine(proposalToken, "make test"));
    }  // closed before any answer
    // The record follows the decision and not the delivery of the answer: the proposal was
    // accepted, so it counts as queued although nobody was left to read the reply.
    ASSERT_TRUE(logHolds(1));
    EXPECT_EQ(last(), std::pair(Kind::proposalRequest, Outcome::queued));
}

class UnansweredBrokerTest : public TerminalMCPBrokerTest {
  protected:
    // Dropping the work means that neither decision callback ever runs, so only the broker's own
    // deadline can end the exchange.
    void postToMain(std::function<void()>) override {}  // the main thread never gets to it
};

TEST_F(UnansweredBrokerTest, NoDecisionBeforeTheDeadlineIsInterruptedWithoutAnswer) {
    auto broker = makeBroker();
    auto client = BridgeClient::connect(broker->socketPath());
    client->send(readRequest());
    EXPECT_EQ(client->answer(), "");
    ASSERT_TRUE(logHolds(1));
    // Interrupted and not denied, because nobody refused the request; the line itself was valid,
    // so its kind is still known.
    EXPECT_EQ(last(), std::pair(Kind::readRequest, Outcome::interrupted));
}

TEST_F(TerminalMCPBrokerTest, StopRemovesTheSocketAndFolderOnce) {
    auto broker = makeBroker();
    const std::string directory = broker->directory();
    const auto name = std::filesystem::path(directory).filename().string();
    EXPECT_TRUE(name.starts_with("ombry-mcp-" + std::to_string(::getpid()) + "-"));
    // The name is the prefix, this process's pid, a dash and eight more characters, the pattern
    // the sweep for abandoned folders relies on.
    EXPECT_EQ(name.size(), std::string("ombry-mcp-" + std::to_string(::getpid()) + "-").size() + 8);
    struct stat status {};
    ASSERT_EQ(::stat(directory.c_str(), &status), 0);
    // The mask drops the file type and keeps the permission bits with setuid, setgid and sticky,
    // so a stray special bit would fail the test too.
    EXPECT_EQ(status.st_mode & 07777, 0700u);
    ASSERT_EQ(::stat(broker->socketPath().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    EXPECT_TRUE(S_ISSOCK(status.st_mode));

    broker->stop();
    EXPECT_FALSE(std::filesystem::exists(directory));
    EXPECT_FALSE(BridgeClient::connect(broker->socketPath()));
    // A folder of the same name made afterwards is not the broker's to remove again.
    ASSERT_EQ(::mkdir(directory.c_str(), 0700), 0);
    // Neither a second stop() nor the destructor, run by the reset below, may remove by path
    // again: the path now belongs to someone else's folder.
    broker->stop();
    EXPECT_TRUE(std::filesystem::exists(directory));
    broker.reset();
    EXPECT_TRUE(std::filesystem::exists(directory));
}

TEST_F(TerminalMCPBrokerTest, ASocketPathOf104BytesLeavesTheBrokerUnavailable) {
    // The part of the socket path below the runtime folder. The digits at the end stand in for the
    // eight characters the broker picks; only their number matters.
    const std::string fixed = "/ombry/ombry-mcp-" + std::to_string(::getpid()) + "-12345678/s";
    for (const std::size_t length : {std::size_t{103}, std::size_t{104}}) {
        // A runtime folder deep enough that the socket path has exactly this length.
        std::filesystem::path deep = runtime.path / std::to_string(length);
        // The last 1 is the slash before the padding. With a five-digit pid fixed has 33 bytes; if
        // deep has 40, the padding is 103 - 33 - 40 - 1 = 29, and 40 + 1 + 29 + 33 gives 103. The
        // subtraction is unsigned, so the runtime folder's path must be short enough to leave
        // room.
        const std::size_t padding = length - fixed.size() - deep.string().size() - 1;
        deep /= std::string(padding, 'p');
        std::filesystem::create_directories(deep);
        environment.set("XDG_RUNTIME_DIR", deep.string());
        if (length == 103) {
            auto broker = makeBroker();
            EXPECT_EQ(broker->socketPath().size(), 103u);
        } else {
            // Linux itself has room for 108 bytes in sun_path, so this limit is the broker's own
            // and a plain bind would not reveal it.
            EXPECT_THROW(makeBroker(), Broker::Failure);
            EXPECT_TRUE(std::filesystem::is_empty(deep / "ombry"));  // nothing left behind
        }
    }
}

TEST_F(TerminalMCPBrokerTest, ARuntimeFolderOthersCanEnterLeavesTheBrokerUnavailable) {
    std::filesystem::create_directory(runtime.path / "ombry");
    // The folder already exists with access for group and others. The broker has to give up
    // instead of using it or tightening its mode.
    std::filesystem::permissions(runtime.path / "ombry", std::filesystem::perms(0755));
    EXPECT_THROW(makeBroker(), Broker::Failure);
    // With no runtime folder named at all, making the broker fails as well; it does not fall back
    // to another place.
    environment.unset("XDG_RUNTIME_DIR");
    EXPECT_THROW(makeBroker(), Broker::Failure);
}

TEST_F(TerminalMCPBrokerTest, AnotherUsersClientIsClosedWithoutAnAnswer) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a client as another user";
    if (::access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "setpriv is not installed";
    // Token and delivery are both good, so the same request from the broker's own user would be
    // answered.
    delivery = TerminalMCPDelivery{sharedText, nullptr};
    auto broker = makeBroker();
    // Opened up by the test, so that only the broker's own check stands in the way.
    for (const auto& folder :
         {runtime.path, runtime.path / "ombry", std::filesystem::path(broker->directory())})
        std::filesystem::permissions(folder, std::filesystem::perms(0711));
    // Connecting to a Unix socket needs write permission on it; with 0600 the kernel would turn
    // the client away before the broker saw it.
    std::filesystem::permissions(broker->socketPath(), std::filesystem::perms(0666));
    TemporaryFolder output{"ombry-bridge-peer"};
    // The client runs as uid 65534 and has to create its answer file in here.
    std::filesystem::permissions(output.path, std::filesystem::perms(0777));
    const auto answerFile = output.path / "answer";
    // The broker may close before the request is written, so a broken pipe or a reset counts as no
    // answer and not as a script failure. The "answer:" prefix tells an empty answer from a file
    // that was never written.
    const std::string script =
        "import socket, sys\n"
        "s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)\n"
        "s.connect(sys.argv[1])\n"
        "try:\n"
        "    s.sendall(sys.argv[2].encode())\n"
        "except (BrokenPipeError, ConnectionResetError):\n"
        "    pass\n"
        "data = b''\n"
        "while True:\n"
        "    try:\n"
        "        part = s.recv(4096)\n"
        "    except ConnectionResetError:\n"
        "        break\n"
        "    if not part: break\n"
        "    data += part\n"
        "open(sys.argv[3], 'w').write('answer:' + data.decode())\n";
    // Changes user and group and drops root's supplementary groups, so nothing of the test's
    // identity remains with the client.
    ChildProcess client({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                         "/usr/bin/python3", "-c", script, broker->socketPath(), readRequest(),
                         answerFile.string()});
    // The file exists from the moment it is opened, so the wait also asks for the prefix before
    // the content is compared.
    ASSERT_TRUE(waitUntil(
        [&] {
            return std::filesystem::exists(answerFile) &&
                   contentsOf(answerFile).starts_with("answer:");
        },
        10s));
    EXPECT_EQ(contentsOf(answerFile), "answer:");
    // A client of another user leaves no record either, unlike an invalid request.
    EXPECT_TRUE(entries().empty());
}

}  // namespace
}  // namespace OmbryLibrary
