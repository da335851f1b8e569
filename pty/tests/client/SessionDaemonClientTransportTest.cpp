/*
 * Drives the client transport against a fake daemon at the other end of a socket and compares the
 * callbacks it makes, logged as strings, with the exact list expected. A typical test builds a
 * Connection, starts the transport, lets the daemon accept the hello, sends frames or raw bytes
 * and reads the log once "closed" is in it. Callbacks run on the transport's own queue, so the
 * tests wait on the log or on atomic flags with a deadline instead of looking at once. Some tests
 * set callbacks of their own, to hold up the queue or to release the transport from within it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <random>
#include <thread>

#include "pty/tests/support/ClientTransportTestSupport.h"
#include "pty/wire/SessionDaemonHandshake.h"

namespace TermPTY::Testing::ClientTransport {
namespace {

// The log writes a failure as its errno in decimal, so that a whole run of callbacks can be
// compared as plain strings.
const std::string protocolViolation = "failure:" + std::to_string(EPROTO);
// Ends a connection when a wait of the transport's own runs out: for the acceptance of the hello
// or for the answer to a detach.
const std::string timedOut = "failure:" + std::to_string(ETIMEDOUT);
// Ends a connection whose socket closes between two frames; a close in the middle of a frame is a
// protocol violation instead.
const std::string connectionReset = "failure:" + std::to_string(ECONNRESET);

// A transport over a fake daemon, with its callbacks logged (the log outlives the transport).
struct Connection {
    // Declared before the transport and so destroyed after it: the daemon's end is still there
    // while the transport is torn down.
    FakeDaemon daemon;
    Capability capability = Capability::generate();
    CallbackLog log;
    std::shared_ptr<SessionDaemonClientTransport> transport;

    // The log is attached before anything starts, so no callback is missed. A test may still
    // replace single callbacks before start() and keep the others logged.
    Connection() {
        transport = SessionDaemonClientTransport::create(daemon.takePeer(), capability);
        log.attach(*transport);
    }

    // Starts and lets the fake daemon accept the hello.
    void startAccepted() {
        transport->start();
        daemon.accept(capability);
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(log.waitForEntry("ready"));
    }
    // The default limit leaves room for the tests in which the transport's own timeout has to run
    // out first.
    bool waitClosed(std::chrono::milliseconds limit = 10s) { return log.waitForEntry("closed", limit); }
};

// One way for a connection to end: what the daemon does once the hello is accepted, and the log
// that must follow.
struct EndCase {
    const char* name;
    std::function<void(FakeDaemon&)> act;
    // The whole log in order, with "ready" first because the connection is accepted before act
    // runs.
    std::vector<std::string> expected;
};

// Comparing whole logs makes an extra, missing or reordered callback fail. In each case
// "outputEnded" comes once and ahead of the ending, even where the daemon never sent it, and
// "closed" comes last.
TEST(SessionDaemonClientTransport, EndsWithTheCallbacksTheDaemonsLastFramesCall) {
    // The length is the last four bytes of the header, highest first, here 0, 0, 0, 7. As the
    // frame never becomes whole, its 4 bytes must not show up as output.
    const auto frameThenCut = [](FakeDaemon& daemon) {
        // An output frame announcing 7 bytes, cut after 4.
        daemon.sendRaw({'O', 'B', 'D', 'S', 1, 2, 0, 0, 0, 7, 'p', 'a', 'r', 't'});
        daemon.closeServer();
    };
    const EndCase cases[] = {
        {"output, end of output, exit 0",
         [](FakeDaemon& daemon) {
             daemon.send(Frame::Output{bytesOf("hello")});
             daemon.send(Frame::OutputEnded{});
             daemon.send(Frame::Exit{0});
         },
         {"ready", "output:hello", "outputEnded", "exit:0", "closed"}},
        {"exit status kept as sent",
         [](FakeDaemon& daemon) {
             daemon.send(Frame::OutputEnded{});
             // 3 << 8 is 768, the wait status of a process that exited with code 3. The transport
             // hands it on without decoding it.
             daemon.send(Frame::Exit{3 << 8});
         },
         {"ready", "outputEnded", "exit:768", "closed"}},
        {"exit before the end of output",
         [](FakeDaemon& daemon) { daemon.send(Frame::Exit{0}); },
         {"ready", "outputEnded", protocolViolation, "closed"}},
        {"exit observation failure",
         [](FakeDaemon& daemon) {
             daemon.send(Frame::OutputEnded{});
             // The error number travels inside the frame and must reach the failure callback
             // unchanged.
             daemon.send(Frame::ExitObservationFailure{ECHILD});
         },
         {"ready", "outputEnded", "failure:" + std::to_string(ECHILD), "closed"}},
        {"socket closed between frames",
         [](FakeDaemon& daemon) {
             // Output already in the socket is delivered before the close is acted on, so
             // "output:a" comes ahead of the failure.
             daemon.send(Frame::Output{bytesOf("a")});
             daemon.closeServer();
         },
         {"ready", "output:a", "outputEnded", connectionReset, "closed"}},
        {"socket closed inside a frame", frameThenCut,
         {"ready", "outputEnded", protocolViolation, "closed"}},
        {"detached without a detach",
         [](FakeDaemon& daemon) { daemon.send(Frame::Detached{}); },
         {"ready", "outputEnded", protocolViolation, "closed"}},
        {"second acceptance",
         [](FakeDaemon& daemon) { daemon.send(Frame::HelloAccepted{}); },
         {"ready", "outputEnded", protocolViolation, "closed"}},
        {"a frame only clients send",
         [](FakeDaemon& daemon) { daemon.send(Frame::Input{bytesOf("x")}); },
         {"ready", "outputEnded", protocolViolation, "closed"}},
        {"output after the end of output",
         [](FakeDaemon& daemon) {
             daemon.send(Frame::OutputEnded{});
             // The end of output was already reported, so it is not reported again, and the late
             // bytes must not reach the log.
             daemon.send(Frame::Output{bytesOf("late")});
         },
         {"ready", "outputEnded", protocolViolation, "closed"}},
        {"bytes that are no frame",
         [](FakeDaemon& daemon) { daemon.sendRaw(bytesOf("GARBAGE-GARBAGE")); },
         {"ready", "outputEnded", protocolViolation, "closed"}},
        {"unknown frame kind",
         [](FakeDaemon& daemon) {
             // The header has the same form as that of the cut output frame above, with length 0,
             // so the kind 99 is the one thing to object to.
             daemon.sendRaw({'O', 'B', 'D', 'S', 1, 99, 0, 0, 0, 0});
         },
         {"ready", "outputEnded", protocolViolation, "closed"}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // A closed transport takes nothing more, so each case needs a new connection.
        Connection connection;
        connection.startAccepted();
        testCase.act(connection.daemon);
        ASSERT_TRUE(connection.waitClosed());
        // Read only after "closed", the last callback, so that the list is complete.
        EXPECT_EQ(connection.log.entries(), testCase.expected);
        // Closed for good: no input is taken.
        EXPECT_FALSE(connection.transport->admitInput(spanOf("x")));
    }
}

// The daemon takes the hello and stays silent, so the transport has to give up by itself. "ready"
// never comes, yet the end of output is still reported before the failure.
TEST(SessionDaemonClientTransport, HelloNotAcceptedInTimeFailsWithTimeout) {
    Connection connection;
    connection.transport->start();
    const auto hello = connection.daemon.next();
    ASSERT_TRUE(hello && hello->as<Frame::Hello>());
    // Taken once the hello has arrived, thus after start(): the time measured may be a little
    // shorter than the transport's own wait.
    const auto started = Clock::now();
    ASSERT_TRUE(connection.waitClosed());
    // Catches a transport that gives up too early; waitClosed sets the upper limit.
    EXPECT_GE(Clock::now() - started, 1500ms);
    EXPECT_EQ(connection.log.entries(),
              (std::vector<std::string>{"outputEnded", timedOut, "closed"}));
    // Reporting the failure is not enough, the socket has to be closed as well.
    EXPECT_TRUE(connection.daemon.endedWithin(5s));
}

// An acceptance can only answer a hello that the daemon has received. Here the hello is still held
// up on the client's side, so the acceptance must not lead to "ready".
TEST(SessionDaemonClientTransport, AFrameBeforeTheWholeHelloWasWrittenIsAViolation) {
    Connection connection;
    // Fill the socket so that the hello cannot leave yet.
    const std::vector<std::uint8_t> filler(4096, 0);
    // Writes through the client's end until the kernel takes no more. This relies on a
    // non-blocking descriptor; with a blocking one the last send would never return. MSG_NOSIGNAL
    // turns a closed socket into an error instead of a signal.
    while (::send(connection.daemon.clientDescriptor(), filler.data(), filler.size(),
                  MSG_NOSIGNAL) > 0) {
    }
    // Any other error would mean that the loop stopped for a different reason and the socket may
    // still have room.
    ASSERT_EQ(errno, EAGAIN);
    connection.transport->start();
    // Only the direction towards the daemon is full, so this frame gets through to the client.
    connection.daemon.send(Frame::HelloAccepted{});
    ASSERT_TRUE(connection.waitClosed());
    EXPECT_EQ(connection.log.entries(),
              (std::vector<std::string>{"outputEnded", protocolViolation, "closed"}));
}

// Takes one transport through its states: not started, hello pending, ready, output ended. Refused
// input logs "rejected" in each of them; admitInput also returns false, while write has only the
// log to tell.
TEST(SessionDaemonClientTransport, TakesInputOnlyWhileReadyAndWithinTheLimit) {
    Connection connection;
    const std::string early = "early";
    connection.transport->write(spanOf(early));  // not started
    connection.transport->start();
    EXPECT_FALSE(connection.transport->admitInput(spanOf(early)));  // hello not accepted
    connection.transport->resize({100, 30, 1000, 600});             // dropped, never replayed
    connection.daemon.accept(connection.capability);
    ASSERT_TRUE(connection.log.waitForEntry("ready"));
    // Two refusals, one from write and one from admitInput. The dropped resize leaves no entry.
    EXPECT_EQ(connection.log.entries(),
              (std::vector<std::string>{"rejected", "rejected", "ready"}));
    connection.log.clear();

    // The limit itself is still allowed: maximumWriteLength bytes are taken, one byte more is
    // refused.
    const std::string largest(SessionDaemonClientTransport::maximumWriteLength, 'L');
    const std::string tooLarge(SessionDaemonClientTransport::maximumWriteLength + 1, 'T');
    EXPECT_TRUE(connection.transport->admitInput({}));  // taken, nothing sent
    EXPECT_FALSE(connection.transport->admitInput(spanOf(tooLarge)));
    connection.transport->write(spanOf("ls\r"));
    connection.transport->resize({120, 40, 1200, 800});
    EXPECT_TRUE(connection.transport->admitInput(spanOf(largest)));
    // The one entry belongs to the input that was too large.
    EXPECT_EQ(connection.log.entries(), (std::vector<std::string>{"rejected"}));

    // The daemon must see these frames in the order of the calls. An early resize kept for later,
    // or a frame for the empty input, would show up here in the wrong place.
    const std::vector<Frame> expected = {
        Frame::Input{bytesOf("ls\r")},
        Frame::Resize{{120, 40, 1200, 800}},
        Frame::Input{bytesOf(largest)},
    };
    for (const auto& frame : expected) {
        const auto received = connection.daemon.next();
        ASSERT_TRUE(received);
        EXPECT_EQ(*received, frame);
    }

    connection.daemon.send(Frame::OutputEnded{});
    // Without this wait the transport might not have read the frame yet and would still take the
    // input below.
    ASSERT_TRUE(connection.log.waitForEntry("outputEnded"));
    connection.log.clear();
    EXPECT_FALSE(connection.transport->admitInput(spanOf("after")));
    connection.transport->resize({1, 1, 1, 1});
    // One entry for the input, none for the resize, which is dropped silently here as it was
    // before "ready".
    EXPECT_EQ(connection.log.entries(), (std::vector<std::string>{"rejected"}));
    connection.daemon.send(Frame::Exit{0});
    ASSERT_TRUE(connection.waitClosed());
    // Nothing was sent after the end of output.
    EXPECT_TRUE(connection.daemon.endedWithin(5s));
}

// A full queue is a passing state: input is refused in whole chunks, nothing already taken is
// lost, and the connection goes on once the daemon reads.
TEST(SessionDaemonClientTransport, AFullQueueRefusesInputWholeAndKeepsTheConnection) {
    Connection connection;
    connection.startAccepted();
    // The daemon reads nothing: the socket fills, then the queue.
    const std::string chunk(256 * 1024, 'q');
    int admitted = 0;
    // Ends at the first refusal. Should the queue have no bound, the assertion stops the test at
    // the 1,000th chunk, which is 250 MiB.
    while (connection.transport->admitInput(spanOf(chunk))) {
        ++admitted;
        ASSERT_LT(admitted, 1000);
    }
    // A refusal before two chunks, 512 KiB, were taken would mean that the queue is too small.
    EXPECT_GE(admitted, 2);
    EXPECT_EQ(connection.log.entries(), (std::vector<std::string>{"ready", "rejected"}));

    // Every admitted frame arrives whole once the daemon reads; the refused one never does.
    for (int index = 0; index < admitted; ++index) {
        // Comparing the complete frame shows that no chunk was cut or mixed with another.
        const auto frame = connection.daemon.next();
        ASSERT_TRUE(frame) << index;
        EXPECT_EQ(*frame, Frame(Frame::Input{bytesOf(chunk)}));
    }
    // Silence after the last admitted chunk shows that no part of the refused one was queued.
    EXPECT_FALSE(connection.daemon.next(200ms));
    // Room in the queue is enough to be served again; the earlier refusal leaves no lasting state.
    EXPECT_TRUE(connection.transport->admitInput(spanOf("again")));
    const auto again = connection.daemon.next();
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, Frame(Frame::Input{bytesOf("again")}));
    EXPECT_EQ(connection.log.entries(), (std::vector<std::string>{"ready", "rejected"}));
}

// A program's flood of questions while the daemon reads nothing: its answers stop at the bound of
// reply bytes in flight (each whole), the reports of the parse wait as one (the latest), typed
// keys after them are all taken and sent, and once the daemon has read everything answers go
// again.
TEST(SessionDaemonClientTransport, RepliesInFlightStayWithinTheBoundAndNeverCrowdOutTypedKeys) {
    Connection connection;
    connection.startAccepted();
    // A terminal's answer to a colour query, 24 bytes long. All 10,000 of them would come to
    // 240,000 bytes.
    const std::string answer = "\033]11;rgb:0000/0000/0000\a";
    std::size_t sent = 0;
    // The reported position grows by 6 with each question: 6, 12 and so on up to 60,000 after the
    // last one.
    for (std::uint64_t question = 0; question < 10'000; ++question) {
        // A reply that does not fit is refused by the return value alone. The test counts the
        // accepted ones to compare them with what arrives.
        if (connection.transport->sendReply(spanOf(answer), {question * 6, 0, 6})) ++sent;
        EXPECT_TRUE(connection.transport->sendParsed(question * 6 + 6, 0));
    }
    EXPECT_GT(sent, 0u);
    // Counts the bytes of the answers alone, without their frame headers.
    EXPECT_LE(sent * answer.size(), SessionDaemonClientTransport::maximumReplyBytesInFlight);
    // Sent one key per call, 14 in all, as typing would do. Each must be taken although the
    // replies before it have used up their share.
    const std::string typed = "echo typed-42\r";
    for (const char key : typed)
        EXPECT_TRUE(connection.transport->admitInput(spanOf(std::string(1, key)))) << key;
    // Also shows that a refused reply does not log "rejected", which is kept for input.
    EXPECT_EQ(connection.log.entries(), (std::vector<std::string>{"ready"}));

    std::size_t answers = 0;
    std::string keys;
    std::uint64_t parsed = 0;
    // Both parts are needed, as either the last key or the last report may arrive first. 60,000 is
    // 10,000 questions of 6 bytes.
    while (keys.size() < typed.size() || parsed < 60'000) {
        const auto frame = connection.daemon.next();
        ASSERT_TRUE(frame) << answers << " " << keys;
        if (const auto* reply = frame->as<Frame::Reply>()) {
            EXPECT_TRUE(keys.empty());  // the answers went first, as they were sent
            EXPECT_EQ(std::string(reply->bytes.begin(), reply->bytes.end()), answer);
            ++answers;
        } else if (const auto* input = frame->as<Frame::Input>()) {
            keys.append(input->bytes.begin(), input->bytes.end());
        } else if (const auto* report = frame->as<Frame::Parsed>()) {
            // Waiting reports are merged, so positions may be skipped and the test asks only for
            // growth, not for steps of 6.
            EXPECT_GT(report->outputPosition, parsed);  // in order, the latest last
            parsed = report->outputPosition;
        }
    }
    // Each reply that was taken arrives, and none that was refused.
    EXPECT_EQ(answers, sent);
    EXPECT_EQ(keys, typed);
    EXPECT_TRUE(connection.transport->sendReply(spanOf(answer), {60'000, 0, 6}));
    const auto after = connection.daemon.next();
    ASSERT_TRUE(after);
    EXPECT_TRUE(after->as<Frame::Reply>());
}

// Before the acceptance there is no session to detach from, so terminate() closes at once and
// reports no failure.
TEST(SessionDaemonClientTransport, TerminateBeforeAcceptanceClosesWithoutADetach) {
    Connection connection;
    connection.transport->start();
    ASSERT_TRUE(connection.daemon.next());  // the hello
    connection.transport->terminate();
    ASSERT_TRUE(connection.waitClosed());
    EXPECT_EQ(connection.log.entries(), (std::vector<std::string>{"outputEnded", "closed"}));
    // Collects what the transport sent after its hello; a Detach would end up here.
    std::vector<Frame> after;
    EXPECT_TRUE(connection.daemon.endedWithin(5s, &after));
    EXPECT_TRUE(after.empty());
}

// After acceptance terminate() is an exchange: Detach goes out, output still on its way is
// delivered, and the daemon's Detached closes the connection without an exit or a failure. The
// same Detached without a request is a violation.
TEST(SessionDaemonClientTransport, DetachDeliversLateOutputThenCloses) {
    Connection connection;
    connection.startAccepted();
    connection.transport->terminate();
    connection.transport->terminate();  // does nothing more
    const auto detach = connection.daemon.next();
    ASSERT_TRUE(detach);
    EXPECT_TRUE(detach->as<Frame::Detach>());
    connection.daemon.send(Frame::Output{bytesOf("late")});
    connection.daemon.send(Frame::Detached{});
    ASSERT_TRUE(connection.waitClosed());
    EXPECT_EQ(connection.log.entries(),
              (std::vector<std::string>{"ready", "output:late", "outputEnded", "closed"}));
    EXPECT_TRUE(connection.daemon.endedWithin(5s));
}

// The daemon keeps its end open and says nothing, so only the transport's own time limit can
// finish the detach.
TEST(SessionDaemonClientTransport, UnconfirmedDetachFailsWithTimeout) {
    Connection connection;
    connection.startAccepted();
    connection.transport->terminate();
    ASSERT_TRUE(connection.daemon.next());  // the detach, never answered
    ASSERT_TRUE(connection.waitClosed());
    EXPECT_EQ(connection.log.entries(),
              (std::vector<std::string>{"ready", "outputEnded", timedOut, "closed"}));
}

// Destruction is not an ending to report: the socket closes, but "outputEnded", a failure or
// "closed" must not be called any more.
TEST(SessionDaemonClientTransport, DestroyedWhileConnectedClosesSilently) {
    Connection connection;
    connection.startAccepted();
    connection.daemon.send(Frame::Output{bytesOf("x")});
    // Makes sure that the transport is connected and delivering when it is destroyed.
    ASSERT_TRUE(connection.log.waitForOutput("x"));
    connection.transport.reset();
    EXPECT_TRUE(connection.daemon.endedWithin(5s));
    EXPECT_EQ(connection.log.entries(), (std::vector<std::string>{"ready", "output:x"}));
}

TEST(SessionDaemonClientTransport, HostileDaemonBytesEndTheConnectionCleanly) {
    // The fixed seed gives the same bytes in each run, so a round named by the trace can be
    // repeated.
    std::mt19937 random(1234);
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        Connection connection;
        connection.startAccepted();
        // Often a valid header with a random kind and length, then random bytes.
        Wire::Bytes bytes;
        // About half of the rounds get past the first checks of the header; the others are noise
        // from the first byte.
        if (random() % 2 == 0) {
            bytes = {'O', 'B', 'D', 'S', 1, static_cast<std::uint8_t>(random() % 12)};
            // The two high bytes of the length are 0 or 1, the low ones take any value. Lengths so
            // run from 0 to 0x0101FFFF, about 16.9 million, often far more than the bytes that
            // follow.
            for (int index = 0; index < 4; ++index) {
                bytes.push_back(static_cast<std::uint8_t>(index < 2 ? random() % 2 : random()));
            }
        }
        // 0 to 299 bytes. With 0 and no header nothing is sent at all, and the close alone ends
        // the connection.
        const auto extra = random() % 300;
        for (std::size_t index = 0; index < extra; ++index) {
            bytes.push_back(static_cast<std::uint8_t>(random()));
        }
        connection.daemon.sendRaw(bytes);
        // An unfinished frame would leave the transport waiting for the rest; the close brings
        // each round to an end.
        connection.daemon.closeServer();
        ASSERT_TRUE(connection.waitClosed());
        const auto entries = connection.log.entries();
        // The shortest log is "ready", "outputEnded", the ending and "closed". The check also
        // keeps the index of the ending within the list.
        ASSERT_GE(entries.size(), 4u);
        EXPECT_EQ(entries.front(), "ready");
        EXPECT_EQ(std::count(entries.begin(), entries.end(), "outputEnded"), 1);
        EXPECT_EQ(std::count(entries.begin(), entries.end(), "closed"), 1);
        EXPECT_EQ(entries.back(), "closed");
        // Whatever came, the end is a failure: a violation or the closed socket.
        const auto& ending = entries[entries.size() - 2];
        // An exit is accepted too, because random bytes may happen to form valid frames.
        EXPECT_TRUE(ending.starts_with("failure:") || ending.starts_with("exit:")) << ending;
    }
}

// Waits for a flag with a deadline.
bool waitForFlag(const std::atomic<bool>& flag, std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    while (!flag && Clock::now() < deadline) std::this_thread::sleep_for(1ms);
    // Read once more after the loop, so a flag set just at the deadline still counts.
    return flag;
}

TEST(SessionDaemonClientTransport, TheOutputOfOneReadTurnArrivesJoinedInOneCallback) {
    Connection connection;
    // Atomic because the callbacks run on the transport's queue while the test's thread sets and
    // reads these.
    std::atomic<bool> sent{false};
    std::atomic<int> outputCalls{0};
    // The queue waits in the ready callback until every frame waits in the socket.
    connection.transport->onReady = [&] { waitForFlag(sent, 10s); };
    // Replaces the log's callback for output only; "closed" is still logged, which waitClosed
    // depends on.
    connection.transport->onOutput = [&](TermPTY::SessionTransport::Bytes) { ++outputCalls; };
    connection.transport->start();
    connection.daemon.accept(connection.capability);
    Wire::Bytes frames;
    for (int i = 0; i < 1000; ++i) {
        // i % 10 keeps all lines equally long: 10 bytes of header and 7 of text make 17,000 bytes
        // in all. They have to fit into the socket, since nobody reads while they are written.
        const auto frame = Wire::encode(Frame::Output{bytesOf("line " + std::to_string(i % 10) + "\n")});
        frames.insert(frames.end(), frame.begin(), frame.end());
    }
    connection.daemon.sendRaw(frames);
    // Set only after the write is complete; otherwise the queue could read a first part alone and
    // call back more often.
    sent = true;
    connection.daemon.send(Frame::OutputEnded{});
    connection.daemon.send(Frame::Exit{0});
    ASSERT_TRUE(connection.waitClosed());
    EXPECT_LE(outputCalls.load(), 2);  // 1,000 frames in fewer bytes than one turn's budget
}

// The owner releases the transport while a callback runs on the queue: the release returns
// only once the callback has, so the owner may free what the callback touches right after.
TEST(SessionDaemonClientTransport, ReleasingWaitsForTheCallbackInFlight) {
    FakeDaemon daemon;
    const Capability capability = Capability::generate();
    auto transport = SessionDaemonClientTransport::create(daemon.takePeer(), capability);
    // entered: the callback is running. released: reset() has returned. finished: the callback has
    // reached its end.
    std::atomic<bool> entered{false}, released{false}, finished{false};
    transport->onOutput = [&](TermPTY::SessionTransport::Bytes) {
        entered = true;
        // A transport that does not wait lets the release return first: then this ends at once.
        waitForFlag(released, 1s);
        finished = true;
    };
    transport->start();
    daemon.accept(capability);
    daemon.send(Frame::Output{bytesOf("x")});
    // Without this wait the release could come before the callback, and there would be nothing to
    // wait for.
    ASSERT_TRUE(waitForFlag(entered, 10s));
    // With a transport that waits this takes about one second, as released is set only afterwards
    // and the callback runs into its limit.
    transport.reset();
    // Kept before released is set. After that the callback could finish by itself and hide a
    // release that returned too early.
    const bool finishedFirst = finished;
    released = true;
    EXPECT_TRUE(finishedFirst);
}

// A callback that drops the last reference destroys the transport on the queue; the rest of
// that delivery is dropped, and nothing is called on the destroyed transport.
TEST(SessionDaemonClientTransport, ACallbackMayReleaseTheTransportItself) {
    FakeDaemon daemon;
    const Capability capability = Capability::generate();
    auto transport = SessionDaemonClientTransport::create(daemon.takePeer(), capability);
    // Points at the test's own reference, so that the callback can drop it while the transport is
    // delivering.
    auto* owner = &transport;
    std::atomic<int> calls{0};
    std::atomic<bool> released{false};
    // Would raise the count to 2 if the delivery went on after the release.
    transport->onOutputEnded = [&] { ++calls; };
    transport->onOutput = [owner, &calls, &released](TermPTY::SessionTransport::Bytes) {
        ++calls;
        owner->reset();
        released = true;
    };
    transport->start();
    daemon.accept(capability);
    // Output, end and exit in one write: one delivery that stops after the first callback.
    Wire::Bytes frames = Wire::encode(Frame::Output{bytesOf("x")});
    for (const auto& frame : {Wire::encode(Frame::OutputEnded{}), Wire::encode(Frame::Exit{0})}) {
        frames.insert(frames.end(), frame.begin(), frame.end());
    }
    daemon.sendRaw(frames);
    ASSERT_TRUE(waitForFlag(released, 10s));
    EXPECT_TRUE(daemon.endedWithin(10s));  // the destroyed transport closed its socket
    EXPECT_EQ(calls.load(), 1);
}

TEST(SessionDaemonClientTransport, RefusesADaemonOfAnotherUser) {
    FakeDaemon daemon;
    // The second argument is the user the other end is said to run as, here one that differs from
    // ours.
    auto otherUser = std::make_shared<TermPTY::SessionDaemonSocket::Peer>(
        ::dup(daemon.clientDescriptor()), ::geteuid() + 1);
    try {
        // The refusal has to come from create() itself, before a transport exists that could send
        // the hello.
        SessionDaemonClientTransport::create(otherUser, Capability::generate());
        // FAIL returns from the test, so the handler below cannot mistake it for the refusal.
        FAIL() << "created";
    } catch (const TermPTY::SessionDaemonHandshake::Failure& failure) {
        EXPECT_EQ(failure.failureCase(),
                  TermPTY::SessionDaemonHandshake::Failure::Case::authenticationFailed);
    }
}

}  // namespace
}  // namespace TermPTY::Testing::ClientTransport
