// The control client against a scripted transport: the test plays tmux, writing the stream and
// reading the commands the client wrote.
#include "pty/tmux/TmuxControlClient.h"

#include <gtest/gtest.h>

#include <latch>
#include <thread>

#include "pty/tests/support/TmuxClientTestSupport.h"
#include "pty/tests/support/TmuxTestSupport.h"
#include "pty/tmux/TmuxControlCommand.h"

namespace {

using namespace TermPTY;
using namespace TermPTY::Testing::TmuxClient;
using namespace TermPTY::Testing::Tmux;
using Case = Client::Failure::Case;
using Framing = TmuxControlParser::Framing;

// A transport whose output the test writes and whose input it reads.
class ScriptedTransport final : public SessionTransport {
  public:
    // The test thread reads these fields while the client may call in from its own queue, so both
    // sides go through Watched rather than touching a State directly.
    struct State {
        int starts = 0;
        int terminations = 0;
        std::vector<std::string> written;
        bool refuseInput = false;
    };
    Watched<State> state;

    void start() override { state.update([](State& s) { ++s.starts; }); }
    // ADD_FAILURE records a failure and lets the test run on, so a stray call is reported without
    // hiding what happens after it.
    void write(Bytes) override { ADD_FAILURE() << "the client writes only through admitInput"; }
    // Each admitted call adds one entry to `written`, and the tests compare `written()[0]` with a
    // whole command, so a command must arrive in a single call. Refused bytes are not recorded:
    // while `refuseInput` is set, `written` stays as it was.
    bool admitInput(Bytes bytes) override {
        bool admitted = true;
        state.update([&](State& s) {
            admitted = !s.refuseInput;
            if (admitted) s.written.push_back(text(bytes));
        });
        return admitted;
    }
    void resize(SessionTransportSize) override { ADD_FAILURE() << "the client never resizes"; }
    void terminate() override { state.update([](State& s) { ++s.terminations; }); }

    // Calls the client's handler on the test's own thread. With no handler in place the bytes are
    // dropped without a failure, which is why tests go through `startAndWait` before they send
    // anything.
    void output(const std::string& bytes) {
        if (onOutput) onOutput(TermPTY::Testing::Tmux::bytes(bytes));
    }
    void end() {
        if (onOutputEnded) onOutputEnded();
    }
    // `count` is a total since the transport was made, not a number of new writes. After one
    // command has been seen, waiting for the next one means passing 2.
    bool waitForWritten(std::size_t count) {
        return state.waitFor([count](const State& s) { return s.written.size() >= count; });
    }
    std::vector<std::string> written() { return state.get().written; }
    int terminations() { return state.get().terminations; }
    // The client may end the transport on its own queue after the caller let it go.
    bool waitForTerminations(int count) {
        return state.waitFor([count](const State& s) { return s.terminations >= count; });
    }
};

// Builds one framed reply. `reply(101, "x\n")` gives "%begin 1700000000 101 1\nx\n%end 1700000000
// 101 1\n". A body that is not empty must end in a line feed, or the closing guard would be glued
// to its last line. The default flags of 1 mark the reply to a command; the bootstrap reply has to
// be built with flags 0.
std::string reply(std::uint32_t number, const std::string& body = "", bool success = true,
                  std::uint32_t flags = 1) {
    const std::string guard = "1700000000 " + std::to_string(number) + " " + std::to_string(flags);
    return "%begin " + guard + "\n" + body + (success ? "%end " : "%error ") + guard + "\n";
}

Client::Failure failure(Case failureCase, Client::Failure::Payload payload = {}) {
    return {failureCase, std::move(payload)};
}

// The two bodies must agree on the window: both name @0, so together they form a valid inventory.
// The NotAnInventory case breaks exactly this by listing a pane in @9.
const std::string windowsBody = "@0 b25d,80x24,0,0,0 b25d,80x24,0,0,0 *\n";
const std::string panesBody = "@0 %0 80 24 1\n";
const std::string listWindows(TmuxControlCommand::listWindows);
const std::string listPanes(TmuxControlCommand::listPanes);

// Holds one client and its scripted transport. A test moves through `make`, `startAndWait` and a
// bootstrap reply, or takes all three at once with `makeReady`, and then alternates between
// requests and scripted replies.
class TmuxControlClientTest : public testing::Test {
  protected:
    // Only creates the client. Tests that need to act before the start, or that want terminal
    // framing or a short timeout, call this instead of `makeReady`.
    void make(Framing framing = Framing::lines, Client::Duration timeout = Client::defaultTimeout) {
        client = Client::create(transport, framing, log.observer(), timeout);
    }
    // Started, with the transport's callbacks in place.
    void startAndWait() {
        client->start();
        // Waits because the start may reach the transport after `client->start()` has returned. A
        // failed ASSERT in a helper leaves just the helper, so the test body still runs on.
        ASSERT_TRUE(transport->state.waitFor([](const auto& s) { return s.starts >= 1; }));
    }
    // Started and past the bootstrap reply, with the command numbers at `number`.
    void makeReady(std::uint32_t number = 100) {
        // `number` becomes the base that later replies are judged against: with the default of
        // 100, the first command is answered with 101, the next with 102 and so on.
        make();
        startAndWait();
        transport->output(reply(number, "", true, 0));
        ASSERT_TRUE(log.waitFor<Client::Ready>());
    }
    // The client may outlive the test on its queue: it must have ended before the objects its
    // observer and completions write to go away.
    void TearDown() override {
        // Tests that call `client.reset()` themselves arrive here with a null client and have
        // nothing left to end.
        if (!client) return;
        // Many tests have already seen the client close or fail by now, so `close` has to be
        // harmless on a client that has ended.
        client->close();
        EXPECT_TRUE(log.waitForEnd());
    }

    std::shared_ptr<ScriptedTransport> transport = std::make_shared<ScriptedTransport>();
    EventLog log;
    std::shared_ptr<Client> client;
};

// The second start is issued before the bootstrap reply, while the first is still in progress.
// Waiting for Ready gives a duplicate start or an early write time to show up before the counts
// are read.
TEST_F(TmuxControlClientTest, StartTwiceStartsTheTransportOnceAndWritesNothing) {
    make();
    startAndWait();
    client->start();
    transport->output(reply(7, "", true, 0));
    ASSERT_TRUE(log.waitFor<Client::Ready>());
    EXPECT_EQ(transport->state.get().starts, 1);
    EXPECT_TRUE(transport->written().empty());
}

// A close before the start is final: the transport is terminated once although it was never
// started, the later start is ignored, and requests are refused by the return value.
TEST_F(TmuxControlClientTest, CloseBeforeStartKeepsItFromStarting) {
    make();
    client->close();
    client->start();
    EXPECT_EQ(log.closedWith(), failure(Case::closed));
    EXPECT_EQ(transport->state.get().starts, 0);
    EXPECT_EQ(transport->terminations(), 1);
    EXPECT_FALSE(client->requestTopology([](auto) {}));
}

struct BootstrapCase {
    const char* name;
    std::string stream;
    Client::Failure closedWith;
};

// GoogleTest finds `PrintTo` by argument-dependent lookup and uses it to show the parameter.
// Without it the report would hold a raw dump of the struct's bytes. The other case structs below
// have one for the same reason.
void PrintTo(const BootstrapCase& c, std::ostream* out) { *out << c.name; }

class ClientBootstrap : public TmuxControlClientTest, public testing::WithParamInterface<BootstrapCase> {};

TEST_P(ClientBootstrap, ClosesWithItsFailure) {
    make();
    startAndWait();
    transport->output(GetParam().stream);
    EXPECT_EQ(log.closedWith(), GetParam().closedWith);
    // Read without a wait, so the client must have terminated the transport by the time its close
    // can be seen in the log.
    EXPECT_EQ(transport->terminations(), 1);
}

// The bootstrap reply is accepted only as a success with flags 0. FlagsOne is otherwise well
// formed and fails on its flags alone; ErrorReply has the right flags and fails on its %error
// guard.
const BootstrapCase bootstrapCases[] = {
    {"FlagsOne", reply(1, "", true, 1), failure(Case::unexpectedReply)},
    {"ErrorReply", reply(1, "no session\n", false, 0), failure(Case::bootstrapRejected)},
    {"ExitBeforeReply", "%exit\n", failure(Case::controlExit)},
    {"NotControlMode", "hello\n", failure(Case::protocolError, TmuxControlParserFailureCase::invalidLine)},
};

// GoogleTest builds the test names from the last argument, so each `name` in a table must be
// unique and made of letters, digits and underscores. The other tables follow the same rule.
INSTANTIATE_TEST_SUITE_P(Table, ClientBootstrap, testing::ValuesIn(bootstrapCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TmuxControlClientTest, NoBootstrapReplyTimesOut) {
    // The transport starts but stays silent, so the 100 ms limit is what ends the client; the
    // default limit would only make the test slower.
    make(Framing::lines, 100ms);
    startAndWait();
    EXPECT_EQ(log.closedWith(), failure(Case::timeout));
}

TEST_F(TmuxControlClientTest, OnlyListingsAreAdmittedBeforeReadyAndWaitForTheBootstrap) {
    make();
    startAndWait();
    // The input is not empty on purpose: empty input is refused in any state, and the refusal
    // below has to come from the client not being ready.
    const std::vector<std::uint8_t> input{'x'};
    EXPECT_FALSE(client->requestPaneSnapshot(TmuxPaneSnapshotRequest::make(0, 0, 0, 1), [](auto) {}));
    EXPECT_FALSE(client->sendPaneInput(input, 0, [](auto) {}));
    EXPECT_FALSE(client->detach());
    Outcome<Client::ByteVector> listed;
    EXPECT_TRUE(client->requestInventory(Client::Inventory::windows, listed.completion()));
    // tmux may answer an early command before its attach reply: nothing is written yet.
    transport->output("%session-changed $0 demo\n");
    // Seeing the notification proves that the client has read the stream up to here, so an empty
    // `written` means the listing was held back and not merely that the client was slow.
    ASSERT_TRUE(log.waitFor<Client::Notification>());
    EXPECT_TRUE(transport->written().empty());
    transport->output(reply(5, "", true, 0));
    ASSERT_TRUE(transport->waitForWritten(1));
    EXPECT_EQ(transport->written()[0], listWindows);
    // The bootstrap had number 5 and this reply has 9: numbers must move forward but need not be
    // consecutive.
    transport->output(reply(9, windowsBody));
    const auto result = listed.wait();
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, Client::Result<Client::ByteVector>(Client::ByteVector(windowsBody.begin(), windowsBody.end())));
}

// The limit counts requests that are waiting as well as the one on the wire. Sixteen are taken and
// the seventeenth is refused; reply 101 completes one, leaving fifteen, so one more fits and the
// one after it is refused again.
TEST_F(TmuxControlClientTest, SixteenRequestsOutstandingAtMost) {
    makeReady();
    Outcome<Client::ByteVector> listed;
    for (int index = 0; index < 16; ++index) {
        EXPECT_TRUE(client->requestInventory(Client::Inventory::panes, listed.completion())) << index;
    }
    EXPECT_FALSE(client->requestInventory(Client::Inventory::panes, listed.completion()));
    ASSERT_TRUE(transport->waitForWritten(1));
    transport->output(reply(101, panesBody));
    // The next request is made as soon as the completion has been seen, so the slot must already
    // be free when the completion runs.
    ASSERT_TRUE(listed.waitForCount(1));
    EXPECT_TRUE(client->requestInventory(Client::Inventory::panes, listed.completion()));
    EXPECT_FALSE(client->requestInventory(Client::Inventory::panes, listed.completion()));
}

// The first detach closes admission at once, with no reply from tmux needed, and a second detach
// is refused like any other request.
TEST_F(TmuxControlClientTest, NothingIsAdmittedAfterDetach) {
    makeReady();
    EXPECT_TRUE(client->detach());
    EXPECT_FALSE(client->detach());
    EXPECT_FALSE(client->requestTopology([](auto) {}));
    EXPECT_FALSE(client->requestInventory(Client::Inventory::windows, [](auto) {}));
}

struct NumberCase {
    const char* name;
    std::uint32_t bootstrap;
    std::uint32_t next;
    std::uint32_t flags;
    bool accepted;
};

void PrintTo(const NumberCase& c, std::ostream* out) { *out << c.name; }

class ClientReplyGuards : public TmuxControlClientTest, public testing::WithParamInterface<NumberCase> {};

// A bad guard costs more than the one request: the pending listing gets `unexpectedReply` and the
// client closes with the same failure. An accepted reply completes the listing with its bytes.
TEST_P(ClientReplyGuards, AcceptOnlyLaterNumbersWithFlagsOne) {
    const auto& c = GetParam();
    makeReady(c.bootstrap);
    Outcome<Client::ByteVector> listed;
    ASSERT_TRUE(client->requestInventory(Client::Inventory::panes, listed.completion()));
    ASSERT_TRUE(transport->waitForWritten(1));
    transport->output(reply(c.next, panesBody, true, c.flags));
    const auto result = listed.wait();
    ASSERT_TRUE(result);
    if (c.accepted) {
        EXPECT_TRUE(std::holds_alternative<Client::ByteVector>(*result));
    } else {
        EXPECT_EQ(*result, Client::Result<Client::ByteVector>(failure(Case::unexpectedReply)));
        EXPECT_EQ(log.closedWith(), failure(Case::unexpectedReply));
    }
}

// Numbers are 32 bits wide and wrap, so "later" cannot be a plain greater-than: after 4294967295
// comes 0, which WrapsToZero expects to be accepted. Going from 100 to 99 is still a step back,
// and repeating 100 is no step at all. The two flags cases use the good number 101, so only the
// flags can refuse them.
const NumberCase numberCases[] = {
    {"Next", 100, 101, 1, true},
    {"JumpsAhead", 100, 5000, 1, true},
    {"WrapsToZero", 4294967295u, 0, 1, true},
    {"SameNumber", 100, 100, 1, false},
    {"Earlier", 100, 99, 1, false},
    {"FlagsZero", 100, 101, 0, false},
    {"FlagsTwo", 100, 101, 2, false},
};

INSTANTIATE_TEST_SUITE_P(Table, ClientReplyGuards, testing::ValuesIn(numberCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TmuxControlClientTest, ReplyWithNothingPendingCloses) {
    makeReady();
    // Number and flags would both be valid for a command's reply after 100. What makes it fail is
    // that no request is waiting for it.
    transport->output(reply(101));
    EXPECT_EQ(log.closedWith(), failure(Case::unexpectedReply));
}

// The observer holds the client's queue on the first notification, so later chunks pile up.
class HeldQueueTest : public TmuxControlClientTest {
  protected:
    // Started, with the queue held inside the observer for the chunk `first`.
    void startHeld(const std::string& first) {
        auto blocking = [this](Client::Event event) {
            // `held.exchange(true)` returns the old value, so just the first notification blocks
            // on the latch and later ones pass straight to the log. Setting `held` before the wait
            // is what tells `startHeld` that the queue is stuck.
            if (std::holds_alternative<Client::Notification>(event) && !held.exchange(true)) release.wait();
            log.observer()(std::move(event));
        };
        // Built here and not through `make`, which would install the plain log observer. No
        // bootstrap reply is sent either, since notifications are delivered before Ready too.
        client = Client::create(transport, Framing::lines, blocking);
        startAndWait();
        transport->output(first);
        while (!held) std::this_thread::yield();
    }

    // Lets the queue go on, once.
    void letGo() {
        // Both the test and TearDown call this, and counting a `std::latch` below zero is
        // undefined behaviour, so the exchange lets one call through.
        if (!released.exchange(true)) release.count_down();
    }
    void TearDown() override {
        // A test that stops early at an ASSERT leaves the queue blocked. It must be released
        // before the base class waits for the client's end, which could not come otherwise.
        letGo();
        TmuxControlClientTest::TearDown();
    }

    // These members are destroyed before the base class's client, and the observer uses them
    // through `this`. That is sound because TearDown waits for the client's end first.
    std::latch release{1};
    std::atomic<bool> held = false;
    std::atomic<bool> released = false;
};

TEST_F(HeldQueueTest, SixtyFiveQueuedChunksEndWithBackpressure) {
    startHeld("%pause %1\n");
    // The chunk held in the observer still counts: 1 + 63 = 64 chunks are taken and leave the
    // transport running. The next one is the 65th and ends the client.
    for (int chunk = 0; chunk < 63; ++chunk) transport->output("%continue %1\n");
    EXPECT_EQ(transport->terminations(), 0);
    transport->output("%continue %1\n");
    letGo();
    EXPECT_EQ(log.closedWith(), failure(Case::outputBackpressure));
    EXPECT_EQ(transport->terminations(), 1);
}

// Tests the byte bound apart from the chunk bound: three chunks are sent in all, far below 64, so
// only the size can cause the failure.
TEST_F(HeldQueueTest, MoreThanHalfAMebibyteQueuedEndsWithBackpressure) {
    const std::string first = "%pause %1\n";
    startHeld(first);
    // Exactly the bound is taken; one byte more is not.
    std::string rest;
    while (rest.size() + first.size() + 10 <= Client::maximumQueuedOutputBytes) rest += "%continue\n";
    // `first` and each "%continue\n" are 10 bytes long, so the loop stops with fewer than 10 bytes
    // to go, and this line fills the gap. With a bound of 524288 the loop reaches 524280; 8
    // remain, so 7 characters and a line feed are added. A gap of 0 would make the unsigned length
    // wrap, and the ASSERT below would stop the test.
    rest += std::string("%pause1234").substr(0, Client::maximumQueuedOutputBytes - first.size() - rest.size() - 1) + "\n";
    ASSERT_EQ(rest.size() + first.size(), static_cast<std::size_t>(Client::maximumQueuedOutputBytes));
    transport->output(rest);
    EXPECT_EQ(transport->terminations(), 0);
    transport->output("x");
    letGo();
    EXPECT_EQ(log.closedWith(), failure(Case::outputBackpressure));
}

// With line framing the stream may end after any complete line, so this is reported as
// `endOfStream` and not as a parser failure.
TEST_F(TmuxControlClientTest, EndOfOutputAfterACompleteLine) {
    makeReady();
    transport->end();
    EXPECT_EQ(log.closedWith(), failure(Case::endOfStream));
}

TEST_F(TmuxControlClientTest, EndOfTerminalOutputWithoutExitIsTruncated) {
    make(Framing::terminal);
    startAndWait();
    transport->output("\x1bP1000p" + reply(1, "", true, 0));
    ASSERT_TRUE(log.waitFor<Client::Ready>());
    transport->end();
    EXPECT_EQ(log.closedWith(), failure(Case::protocolError, TmuxControlParserFailureCase::truncated));
}

// An exit that was not asked for is a failure even though tmux sent it in proper form. The pending
// listing must get the same failure as the observer, so its caller is not left waiting.
TEST_F(TmuxControlClientTest, ExitWithoutDetachIsControlExit) {
    makeReady();
    Outcome<Client::ByteVector> listed;
    ASSERT_TRUE(client->requestInventory(Client::Inventory::panes, listed.completion()));
    ASSERT_TRUE(transport->waitForWritten(1));
    transport->output("%exit server exited\n");
    EXPECT_EQ(log.closedWith(), failure(Case::controlExit));
    EXPECT_EQ(listed.wait(), Client::Result<Client::ByteVector>(failure(Case::controlExit)));
    EXPECT_EQ(transport->terminations(), 1);
}

TEST_F(TmuxControlClientTest, BytesAfterExitInTheSameChunkAreAProtocolError) {
    makeReady();
    // The exit alone would give `controlExit`. The extra line in the same chunk takes precedence,
    // so the client cannot settle the outcome before it has parsed the whole chunk.
    transport->output("%exit\n%pause\n");
    EXPECT_EQ(log.closedWith(), failure(Case::protocolError, TmuxControlParserFailureCase::trailingBytes));
}

TEST_F(TmuxControlClientTest, CleanDetachLeavesTheTransportAlone) {
    make(Framing::terminal);
    startAndWait();
    transport->output("\x1bP1000p" + reply(1, "", true, 0));
    ASSERT_TRUE(log.waitFor<Client::Ready>());
    ASSERT_TRUE(client->detach());
    ASSERT_TRUE(transport->waitForWritten(1));
    EXPECT_EQ(transport->written()[0], "detach-client\n");
    // The full sequence for a clean end: an empty successful reply to the detach, then %exit, then
    // the closing ESC \. Terminal framing also allows the carriage return before the line feed.
    transport->output(reply(2) + "%exit\r\n\x1b\\");
    ASSERT_TRUE(log.waitFor<Client::Detached>());
    transport->end();
    transport->output("late bytes\n");
    // After a clean detach neither the end of output, nor late bytes, nor the client's destruction
    // may terminate the transport or add an event.
    client.reset();
    EXPECT_EQ(transport->terminations(), 0);
    const auto events = log.events.get();
    ASSERT_EQ(events.size(), 2u);  // ready, detached: nothing after
    EXPECT_TRUE(std::holds_alternative<Client::Detached>(events.back()));
}

struct DetachCase {
    const char* name;
    std::string stream;
    Client::Failure closedWith;
};

void PrintTo(const DetachCase& c, std::ostream* out) { *out << c.name; }

class ClientDetach : public TmuxControlClientTest, public testing::WithParamInterface<DetachCase> {};

// Detaching succeeds only on an empty success reply. Any other answer closes the client, unlike a
// rejected listing, after which it stays ready.
TEST_P(ClientDetach, RefusedDetachCloses) {
    makeReady();
    ASSERT_TRUE(client->detach());
    ASSERT_TRUE(transport->waitForWritten(1));
    transport->output(GetParam().stream);
    EXPECT_EQ(log.closedWith(), GetParam().closedWith);
}

const DetachCase detachCases[] = {
    {"BodyInReply", reply(101, "what\n"), failure(Case::unexpectedReply)},
    {"ErrorReply", reply(101, "no client\n", false),
     failure(Case::commandRejected, Client::ByteVector{'n', 'o', ' ', 'c', 'l', 'i', 'e', 'n', 't', '\n'})},
};

INSTANTIATE_TEST_SUITE_P(Table, ClientDetach, testing::ValuesIn(detachCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TmuxControlClientTest, RefusedCommandBytesCloseWithInputRejected) {
    makeReady();
    // Set after Ready, so the request itself is still accepted and returns true. The refusal comes
    // later, when the client tries to write the command, and it ends both the request and the
    // client.
    transport->state.update([](auto& s) { s.refuseInput = true; });
    Outcome<TmuxInventory> topology;
    ASSERT_TRUE(client->requestTopology(topology.completion()));
    EXPECT_EQ(log.closedWith(), failure(Case::inputRejected));
    EXPECT_EQ(topology.wait(), Client::Result<TmuxInventory>(failure(Case::inputRejected)));
}

TEST_F(TmuxControlClientTest, CommandWaitsForAHalfReadLineToEnd) {
    makeReady();
    // With no line feed the client is in the middle of a line. The listing is accepted but its
    // command is held until "me\n" completes that line.
    transport->output("%window-renamed @0 a-very-long-na");
    Outcome<Client::ByteVector> listed;
    ASSERT_TRUE(client->requestInventory(Client::Inventory::windows, listed.completion()));
    transport->output("me\n");
    ASSERT_TRUE(transport->waitForWritten(1));
    const auto events = log.events.get();
    // The notification was read before the command went out.
    EXPECT_TRUE(std::holds_alternative<Client::Notification>(events.back()));
}

// The time limit covers a request that is still waiting to be written. The open line keeps the
// command back for good, so after 150 ms the client closes with `written` still empty.
TEST_F(TmuxControlClientTest, StreamThatNeverSettlesTimesTheRequestOut) {
    make(Framing::lines, 150ms);
    startAndWait();
    transport->output(reply(1, "", true, 0));
    ASSERT_TRUE(log.waitFor<Client::Ready>());
    transport->output("%window-renamed @0 never-end");
    ASSERT_TRUE(client->requestInventory(Client::Inventory::windows, [](auto) {}));
    EXPECT_EQ(log.closedWith(), failure(Case::timeout));
    EXPECT_TRUE(transport->written().empty());
}

// Operations.

TEST_F(TmuxControlClientTest, TopologyIsTwoCommandsIntoOneInventory) {
    makeReady();
    Outcome<TmuxInventory> topology;
    ASSERT_TRUE(client->requestTopology(topology.completion()));
    ASSERT_TRUE(transport->waitForWritten(1));
    // A rename between the two listings is harmless, since it changes no window, pane or layout.
    // The window and layout notifications in the table below make the same request fail.
    transport->output(reply(101, windowsBody) + "%window-renamed @0 x\n");
    ASSERT_TRUE(transport->waitForWritten(2));
    EXPECT_EQ(transport->written(), (std::vector<std::string>{listWindows, listPanes}));
    transport->output(reply(102, panesBody));
    const auto result = topology.wait();
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, Client::Result<TmuxInventory>(
                           TmuxInventory::make(bytes(windowsBody), bytes(panesBody))));
}

struct TopologyCase {
    const char* name;
    std::vector<std::string> afterListWindows;  // written once list-windows is read
    std::vector<std::string> afterListPanes;    // written once list-panes is read (if it is)
    Client::Failure failure;
};

void PrintTo(const TopologyCase& c, std::ostream* out) { *out << c.name; }

class ClientTopology : public TmuxControlClientTest, public testing::WithParamInterface<TopologyCase> {};

// These failures belong to the request alone. The client must stay ready, which is shown by a
// further request being written afterwards.
TEST_P(ClientTopology, FailsTheRequestAndStaysReady) {
    const auto& c = GetParam();
    makeReady();
    Outcome<TmuxInventory> topology;
    ASSERT_TRUE(client->requestTopology(topology.completion()));
    ASSERT_TRUE(transport->waitForWritten(1));
    for (const auto& chunk : c.afterListWindows) transport->output(chunk);
    // An empty `afterListPanes` means that list-panes must not be sent at all; the count of 1
    // checked below confirms it.
    if (!c.afterListPanes.empty()) {
        ASSERT_TRUE(transport->waitForWritten(2));
        for (const auto& chunk : c.afterListPanes) transport->output(chunk);
    }
    const auto result = topology.wait();
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, Client::Result<TmuxInventory>(c.failure));
    // Still ready: the next request is written.
    const std::size_t before = transport->written().size();
    EXPECT_EQ(before, c.afterListPanes.empty() ? 1u : 2u);
    ASSERT_TRUE(client->requestInventory(Client::Inventory::windows, [](auto) {}));
    EXPECT_TRUE(transport->waitForWritten(before + 1));
}

// A topology is valid only if nothing changed from the first listing until the stream is quiet
// after the second. A change in the same chunk as the list-panes reply, or split across the chunk
// after it, therefore still spoils the result. Error replies pass their body on as the payload,
// line feed included.
const TopologyCase topologyCases[] = {
    {"LayoutChangeBeforeListPanes", {reply(101, windowsBody) + "%layout-change @0 x x x\n"}, {},
     failure(Case::topologyChanged)},
    // The first chunk ends inside the notification's line, so the stream is not quiet and
    // list-panes cannot go out before the notification is read.
    {"WindowAddBeforeListPanes", {reply(101, windowsBody) + "%window-a", "dd @1\n"}, {},
     failure(Case::topologyChanged)},
    {"LayoutChangeAfterListPanesSameChunk", {reply(101, windowsBody)},
     {reply(102, panesBody) + "%layout-change @0 x x x\n"}, failure(Case::topologyChanged)},
    {"LayoutChangeBeforeTheStreamIsQuiet", {reply(101, windowsBody)},
     {reply(102, panesBody) + "%layout-ch", "ange @0 x x x\n"}, failure(Case::topologyChanged)},
    {"NotAnInventory", {reply(101, windowsBody)}, {reply(102, "@9 %0 80 24 1\n")},
     failure(Case::invalidTopology, TmuxInventory::Failure(TmuxInventoryFailureCase::inconsistentTopology))},
    {"ListWindowsRejected", {reply(101, "bad\n", false)}, {},
     failure(Case::commandRejected, Client::ByteVector{'b', 'a', 'd', '\n'})},
    {"ListPanesRejected", {reply(101, windowsBody)}, {reply(102, "", false)},
     failure(Case::commandRejected, Client::ByteVector{})},
};

INSTANTIATE_TEST_SUITE_P(Table, ClientTopology, testing::ValuesIn(topologyCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TmuxControlClientTest, SnapshotReadsTheCaptureReply) {
    makeReady();
    const auto request = TmuxPaneSnapshotRequest::make(1, 2, 3, 2);
    Outcome<std::string> first;
    Outcome<std::string> rejected;
    Outcome<std::string> changed;
    Outcome<std::string> malformed;
    // All four requests are made up front but go out one at a time, each after the reply to the
    // one before. That the fourth is written at all shows that a failed snapshot does not close
    // the client.
    ASSERT_TRUE(client->requestPaneSnapshot(request, first.completion()));
    ASSERT_TRUE(client->requestPaneSnapshot(request, rejected.completion()));
    ASSERT_TRUE(client->requestPaneSnapshot(request, changed.completion()));
    ASSERT_TRUE(client->requestPaneSnapshot(request, malformed.completion()));
    ASSERT_TRUE(transport->waitForWritten(1));
    EXPECT_EQ(transport->written()[0], text(request.commandText()));
    // The last line feed ends the final row and is dropped: the rows "$ ls" and "" come back as "$
    // ls\n".
    transport->output(reply(101, "$ ls\n\n"));
    EXPECT_EQ(first.wait(), Client::Result<std::string>("$ ls\n"));
    ASSERT_TRUE(transport->waitForWritten(2));
    // The error text is not passed on: the failure has no payload, unlike `commandRejected` for a
    // listing.
    transport->output(reply(102, "can't find pane\n", false));
    EXPECT_EQ(rejected.wait(), Client::Result<std::string>(failure(Case::paneSnapshotRejected)));
    ASSERT_TRUE(transport->waitForWritten(3));
    // The reply itself is good. The window notification read while the request was pending is what
    // makes the captured text unusable.
    transport->output("%window-close @2\n" + reply(103, "a\nb\n"));
    EXPECT_EQ(changed.wait(), Client::Result<std::string>(failure(Case::topologyChanged)));
    ASSERT_TRUE(transport->waitForWritten(4));
    // An escape sequence in the body makes the reply malformed; the rows themselves are laid out
    // like those of the previous reply.
    transport->output(reply(104, "a\x1b[m\nb\n"));
    EXPECT_EQ(malformed.wait(), Client::Result<std::string>(failure(
                                    Case::invalidPaneSnapshot, TmuxPaneSnapshotFailureCase::malformedResponse)));
}

TEST_F(TmuxControlClientTest, PaneInputCommandIsByteExact) {
    makeReady();
    const std::vector<std::uint8_t> input{0x68, 0x69};
    ASSERT_TRUE(client->sendPaneInput(input, 5, [](auto) {}));
    ASSERT_TRUE(transport->waitForWritten(1));
    // The format nests five tests, so keys are sent only if the pane has the wanted id and is not
    // synchronized, in a mode, dead or closed to input. tmux evaluates this as it runs the
    // command, which leaves no gap between a separate query and the typing. The input goes as hex,
    // 0x68 0x69 becoming "68 69", so no byte needs quoting.
    const std::string expected =
        "if-shell -F -t %5 '#{&&:#{&&:#{&&:#{&&:#{==:#{pane_id},%5},#{==:#{pane_synchronized},0}},"
        "#{==:#{pane_in_mode},0}},#{==:#{pane_dead},0}},#{==:#{pane_input_off},0}}' "
        "'send-keys -H -t %5 68 69' 'display-message -p OMBRY-PANE-INPUT-REFUSED'\n";
    EXPECT_EQ(transport->written()[0], expected);
    EXPECT_EQ(expected.size(), 237u);
    EXPECT_FALSE(client->sendPaneInput({}, 5, [](auto) {}));
    // The bounds are 1 to 4096 bytes: 0 and 4097 are refused at the call and 4096 is taken, even
    // while the first input is still waiting for its reply.
    EXPECT_FALSE(client->sendPaneInput(std::vector<std::uint8_t>(4097, 'a'), 5, [](auto) {}));
    EXPECT_TRUE(client->sendPaneInput(std::vector<std::uint8_t>(4096, 'a'), 5, [](auto) {}));
}

struct PaneInputCase {
    const char* name;
    std::vector<std::string> replies;  // the guard's reply, then the branch's
    std::optional<Client::Result<Client::ByteVector>> result;  // absent: the client closes
    std::optional<Case> closedWith;
};

void PrintTo(const PaneInputCase& c, std::ostream* out) { *out << c.name; }

class ClientPaneInput : public TmuxControlClientTest, public testing::WithParamInterface<PaneInputCase> {};

// One written command is answered by two replies, one for if-shell and one for the branch it
// chose, so the test waits for a single write and then sends both.
TEST_P(ClientPaneInput, CompletesOrCloses) {
    const auto& c = GetParam();
    makeReady();
    Outcome<Client::ByteVector> typed;
    const std::vector<std::uint8_t> input{'l', 's'};
    ASSERT_TRUE(client->sendPaneInput(input, 1, typed.completion()));
    ASSERT_TRUE(transport->waitForWritten(1));
    for (const auto& chunk : c.replies) transport->output(chunk);
    const auto result = typed.wait();
    ASSERT_TRUE(result);
    if (c.result) {
        EXPECT_EQ(*result, *c.result);
    }
    if (c.closedWith) {
        EXPECT_EQ(log.closedWith(), failure(*c.closedWith));
    }
}

// The guard's reply must be empty, and the branch's must be either empty or exactly the marker
// line. Anything else means the replies are out of step, which closes the client. A marker or a
// rejected guard fails just this input; after a rejected guard no second reply is expected. Window
// and layout changes do not matter here, unlike for a snapshot.
const PaneInputCase paneInputCases[] = {
    {"Typed", {reply(101), reply(102)}, Client::ByteVector{}, std::nullopt},
    {"Refused", {reply(101), reply(102, "OMBRY-PANE-INPUT-REFUSED\n")},
     failure(Case::paneInputRefused), std::nullopt},
    // Every body line ends in a line feed, so a marker that is not byte-exact has more after it.
    {"MarkerWithMoreIsNotTheMarker", {reply(101), reply(102, "OMBRY-PANE-INPUT-REFUSED\n\n")},
     failure(Case::unexpectedReply), Case::unexpectedReply},
    {"OtherBranchText", {reply(101), reply(102, "OMBRY-PANE-INPUT-REFUSED!\n")},
     failure(Case::unexpectedReply), Case::unexpectedReply},
    {"GuardReplyNotEmpty", {reply(101, "x\n")}, failure(Case::unexpectedReply), Case::unexpectedReply},
    {"GuardRejected", {reply(101, "no pane\n", false)},
     failure(Case::commandRejected, Client::ByteVector{'n', 'o', ' ', 'p', 'a', 'n', 'e', '\n'}),
     std::nullopt},
    {"NotificationChangesNothing", {"%window-add @3\n" + reply(101), "%layout-change @0 a b c\n" + reply(102)},
     Client::ByteVector{}, std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Table, ClientPaneInput, testing::ValuesIn(paneInputCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TmuxControlClientTest, NotificationDoesNotSpoilAListing) {
    makeReady();
    Outcome<Client::ByteVector> listed;
    ASSERT_TRUE(client->requestInventory(Client::Inventory::panes, listed.completion()));
    ASSERT_TRUE(transport->waitForWritten(1));
    // A plain listing returns the raw bytes of one reply, so the same kind of notification that
    // fails a topology request leaves it intact.
    transport->output("%window-add @4\n" + reply(101, panesBody));
    EXPECT_EQ(listed.wait(), Client::Result<Client::ByteVector>(Client::ByteVector(panesBody.begin(), panesBody.end())));
}

TEST_F(TmuxControlClientTest, ClosingFailsEveryOutstandingRequestOnce) {
    makeReady();
    Outcome<Client::ByteVector> listed;
    Outcome<TmuxInventory> topology;
    // The listing is on the wire and the topology is still waiting behind it, so the close has to
    // fail both kinds of outstanding request.
    ASSERT_TRUE(client->requestInventory(Client::Inventory::panes, listed.completion()));
    ASSERT_TRUE(client->requestTopology(topology.completion()));
    ASSERT_TRUE(transport->waitForWritten(1));
    client->close();
    client->close();
    EXPECT_EQ(listed.wait(), Client::Result<Client::ByteVector>(failure(Case::closed)));
    EXPECT_EQ(topology.wait(), Client::Result<TmuxInventory>(failure(Case::closed)));
    EXPECT_EQ(log.closedWith(), failure(Case::closed));
    // A reply that arrives late, the end of output and the client's destruction each offer another
    // chance to complete the requests. The counts below must stay at 1.
    transport->output(reply(101, panesBody));
    transport->end();
    client.reset();
    EXPECT_EQ(listed.count(), 1u);
    EXPECT_EQ(topology.count(), 1u);
    // The wait returns at two or more terminations, and the exact comparison after it catches one
    // too many.
    EXPECT_TRUE(transport->waitForTerminations(2));
    EXPECT_EQ(transport->terminations(), 2);  // at the close, and when the client goes
    EXPECT_FALSE(std::holds_alternative<Client::Ready>(log.events.get().back()));
}

}  // namespace
