/*
 * Runs a daemon-backed session against a FakeDaemonTransport whose callbacks the test calls by
 * hand, so each phase change follows from one known step. Fixture::play turns a step name into
 * such a callback or a detach request. Steps the session accepts reach the observer given to
 * start(), which notes them as text, while refused input and exit failures come through the
 * failure handlers. What the session sends the other way, such as input, replies, grid sizes and
 * parse progress, is read back from the transport's records.
 */
#include "TermSession/tests/support/SessionTestSupport.h"

#include <map>
#include <vector>

#include "TermSession/session/DaemonTerminalSurfaceSession.h"
#include "TermSession/tests/support/FakeDaemonTransport.h"

// The daemon-backed session's phase table and callback order, against a transport the test
// drives.
namespace TermSession::Testing {
namespace {

using TermSession::DaemonTerminalSurfaceSession;
using Phase = DaemonTerminalSurfaceSession::Phase;
using Event = DaemonTerminalSurfaceSession::Event;

// Turns an event into text so that a whole run can be compared as a list of strings. The constexpr
// branches are needed because status and code exist only in some alternatives. The final return
// takes whatever the branches did not match, so a newly added alternative would also read as
// attachmentClosed until it gets its own branch.
std::string nameOf(const Event& event) {
    return std::visit(
        [](const auto& value) -> std::string {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, Event::Exit>) return "exit:" + std::to_string(value.status);
            if constexpr (std::is_same_v<T, Event::ExitObservationFailure>) {
                return "failure:" + std::to_string(value.code);
            }
            if constexpr (std::is_same_v<T, Event::Ready>) return "ready";
            if constexpr (std::is_same_v<T, Event::OutputEnded>) return "outputEnded";
            return "attachmentClosed";
        },
        event.value);
}

// A view, not a copy: the text has to live until the call that takes the span returns.
std::span<const std::uint8_t> bytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The handlers and the observer capture this, so a Fixture has to stay where it was built and must
// not be copied or moved.
struct Fixture {
    // Has to be declared before session, whose initializer passes it on.
    std::shared_ptr<FakeDaemonTransport> transport = std::make_shared<FakeDaemonTransport>();
    std::shared_ptr<DaemonTerminalSurfaceSession> session =
        DaemonTerminalSurfaceSession::create(80, 24, transport);
    std::vector<std::string> events;
    int rejected = 0;
    std::vector<std::int32_t> exitFailures;

    Fixture() {
        session->setFailureHandlers([this] { ++rejected; },
                                    [this](std::int32_t code) { exitFailures.push_back(code); });
    }
    // Returns the session's own answer, which is true for the first start and false for a second
    // one.
    bool start() {
        return session->start([this](const Event& event) { events.push_back(nameOf(event)); });
    }
    // Plays one daemon callback by name.
    void play(const std::string& step) {
        // Step names must match one of these exactly; an unknown name plays nothing.
        if (step == "ready") transport->onReady();
        if (step == "output") transport->onOutput(bytesOf("daemon-output"));
        if (step == "outputEnded") transport->onOutputEnded();
        // 7 << 8 is 1792, and the session hands the status on as it came, so the observer notes
        // exit:1792.
        if (step == "exit") transport->onExit(7 << 8);
        if (step == "failure") transport->onExitObservationFailure(60);
        if (step == "closed") transport->onAttachmentClosed();
        // The one step that comes from the client's side and not from the transport.
        if (step == "detach") session->requestDetach();
    }
};

TEST(DaemonTerminalSurfaceSessionTest, PhasesFollowTheTableAndTheObserverSeesEachStepOnce) {
    struct Case {
        std::string name;
        // When false, the session stays without an observer, so events is empty even where the
        // phase moves on.
        bool start;
        std::vector<std::string> steps;
        Phase phase;
        std::vector<std::string> events;
    };
    // Exit and failure both lead from outputEnded to finished, and the first to arrive wins: in
    // the last case the failure is noted, and the exit and second end of output after it are
    // dropped. An exit straight after ready changes nothing, because the end of output has to come
    // first. A close is accepted from ready as well.
    const std::vector<Case> cases = {
        {"a whole connection", true, {"ready", "outputEnded", "exit", "closed"}, Phase::closed,
         {"ready", "outputEnded", "exit:1792", "attachmentClosed"}},
        {"a connection failure", true, {"outputEnded", "failure", "closed"}, Phase::closed,
         {"outputEnded", "failure:60", "attachmentClosed"}},
        {"an exit without end of output is ignored", true, {"ready", "exit"}, Phase::ready, {"ready"}},
        {"closed twice is heard once", true, {"ready", "closed", "closed", "outputEnded"},
         Phase::closed, {"ready", "attachmentClosed"}},
        {"ready after a detach request stays connecting", true, {"detach", "ready"},
         Phase::connecting, {}},
        {"end of output while idle needs a detach request", false, {"outputEnded"}, Phase::idle, {}},
        {"end of output after a detach while idle", false, {"detach", "outputEnded"},
         Phase::outputEnded, {}},
        {"nothing after finished but closed", true,
         {"ready", "outputEnded", "failure", "exit", "outputEnded"}, Phase::finished,
         {"ready", "outputEnded", "failure:60"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture fixture;
        if (c.start) {
            EXPECT_TRUE(fixture.start());
        }
        for (const auto& step : c.steps) fixture.play(step);
        EXPECT_EQ(fixture.session->phase(), c.phase);
        EXPECT_EQ(fixture.events, c.events);
        // A failure is the observer's to tell (its window knows whether the daemon died); the
        // view's failure handler would add a second notice about the same end.
        EXPECT_TRUE(fixture.exitFailures.empty());
    }
}

TEST(DaemonTerminalSurfaceSessionTest, InputIsSentOnlyWhileReadyAndRefusalsAreReported) {
    Fixture fixture;
    // The engine writes typed text without asking; the refusal shows in the handler.
    fixture.session->insertText("early");
    EXPECT_EQ(fixture.rejected, 1);
    EXPECT_TRUE(fixture.start());
    EXPECT_FALSE(fixture.start());  // once
    fixture.play("ready");
    EXPECT_TRUE(fixture.session->isReady());
    EXPECT_TRUE(fixture.session->insertText("typed"));
    EXPECT_EQ(fixture.transport->input, "typed");
    fixture.transport->admits = false;
    // The session is ready but the transport refuses, and the refusal shows twice: as the false
    // returned here and as a call of the handler.
    EXPECT_FALSE(fixture.session->engine()->admitInputToPTY(bytesOf("full")));
    EXPECT_EQ(fixture.rejected, 2);
    fixture.transport->admits = true;
    EXPECT_TRUE(fixture.session->requestDetach());
    EXPECT_FALSE(fixture.session->requestDetach());
    // The request alone ends readiness, before the transport answers anything, so the text typed
    // next never reaches the transport.
    EXPECT_FALSE(fixture.session->isReady());
    fixture.session->insertText("after");
    EXPECT_EQ(fixture.rejected, 3);
    EXPECT_EQ(fixture.transport->input, "typed");
    // One terminate for two detach requests: the second returned false and sent nothing.
    EXPECT_EQ(fixture.transport->calls, (std::vector<std::string>{"start", "terminate"}));
}

// Answers to the program's queries cross apart from typed input, so the daemon can hold them.
TEST(DaemonTerminalSurfaceSessionTest, AnswersToQueriesAreSentAsRepliesNotAsInput) {
    Fixture fixture;
    fixture.start();
    fixture.play("ready");
    // The first sequence puts the cursor at row 3, column 5 and the second asks for its position,
    // so the engine answers with 3;5R.
    fixture.transport->onOutput(bytesOf("\x1b[3;5H\x1b[6n"));
    EXPECT_EQ(fixture.transport->replies, "\x1b[3;5R");
    EXPECT_EQ(fixture.transport->input, "");
    EXPECT_TRUE(fixture.session->insertText("typed"));
    EXPECT_EQ(fixture.transport->input, "typed");
    EXPECT_EQ(fixture.transport->replies, "\x1b[3;5R");
    EXPECT_EQ(fixture.rejected, 0);
}

// Each reply tells where in the output delivered its question's chunk began and which command
// asked; the daemon hears how far the output is parsed while a command that was answered goes on,
// once a command has ended, and after a chunk whose question stood outside any command's output
// (whose that is may wait for the parse), and not otherwise.
TEST(DaemonTerminalSurfaceSessionTest, RepliesCarryTheirOriginAndTheParseIsReportedWhileItMatters) {
    Fixture fixture;
    fixture.start();
    fixture.play("ready");
    using Parsed = std::pair<std::uint64_t, std::uint64_t>;
    // These are the shell integration marks of OSC 133: A and B stand around the prompt, C begins
    // a command's output, and D ends the command, below with exit code 0.
    const std::string prompt = "\x1b]133;A\x07$ \x1b]133;B\x07";
    const std::string started = "\x1b]133;C\x07";
    const std::string ask = "\x1b[6n";
    // In order: a question at the prompt, a command's start, a question in its output, plain
    // output, its end with a new prompt, and a question at that prompt.
    const std::vector<std::string> chunks{
        prompt + ask, started, "out" + ask, "more", "\x1b]133;D;0\x07" + prompt, ask};
    std::uint64_t delivered = 0;
    std::vector<std::uint64_t> starts;
    for (const auto& chunk : chunks) {
        // Noted before the chunk is counted, so starts[i] is the number of bytes delivered ahead
        // of chunk i.
        starts.push_back(delivered);
        fixture.transport->onOutput(bytesOf(chunk));
        delivered += chunk.size();
    }
    const auto& origins = fixture.transport->origins;
    ASSERT_EQ(origins.size(), 3u);
    EXPECT_EQ(origins[0].outputPosition, starts[0]);
    // Command 0 marks a question outside any command's output; the first command that runs is
    // number 1.
    EXPECT_EQ(origins[0].command, 0u);
    EXPECT_EQ(origins[1].outputPosition, starts[2]);
    // The length covers the whole chunk and not just the question: 3 bytes of out and 4 of the
    // query make 7.
    EXPECT_EQ(origins[1].outputLength, chunks[2].size());
    EXPECT_EQ(origins[1].command, 1u);
    EXPECT_EQ(origins[2].outputPosition, starts[5]);
    EXPECT_EQ(origins[2].command, 0u);
    // Each pair is the position parsed so far and the last command that ended. Chunk 0 is reported
    // for its question outside a command, chunk 1 is not because its command was not answered yet,
    // chunks 2 and 3 are because it then was, chunk 4 because the command ended, and chunk 5 for
    // both the ended command and the question at the prompt.
    EXPECT_EQ(fixture.transport->parsed,
              (std::vector<Parsed>{
                  {starts[1], 0}, {starts[3], 0}, {starts[4], 0}, {starts[5], 1}, {delivered, 1}}));
}

TEST(DaemonTerminalSurfaceSessionTest, OutputIsDrawnOnlyWhileReady) {
    Fixture fixture;
    fixture.start();
    fixture.play("output");
    EXPECT_FALSE(screenShows(*fixture.session->engine(), "daemon-output"));
    EXPECT_FALSE(fixture.session->needsRender().isRaised());
    fixture.play("ready");
    fixture.play("output");
    EXPECT_TRUE(screenShows(*fixture.session->engine(), "daemon-output"));
    // Consumed here so that the request checked after outputEnded is one that step raised itself.
    EXPECT_TRUE(fixture.session->needsRender().consume());
    fixture.play("outputEnded");
    EXPECT_TRUE(fixture.session->needsRender().consume());
    fixture.transport->onOutput(bytesOf(" late"));
    EXPECT_FALSE(screenShows(*fixture.session->engine(), "late"));
}

TEST(DaemonTerminalSurfaceSessionTest, AGridChosenWhileConnectingIsSentWhenReady) {
    Fixture fixture;
    fixture.start();
    fixture.session->resize(0, 30, 8, 16);  // ignored entirely
    // 300 columns of 300 pixels make 90000, more than 16 bits hold, so the width is sent as 65535;
    // the height is 30 * 16 = 480.
    fixture.session->resize(300, 30, 300, 16);
    EXPECT_TRUE(fixture.transport->sizes.empty());
    fixture.play("ready");
    // Readiness sends one size, the grid recorded while connecting.
    ASSERT_EQ(fixture.transport->sizes.size(), 1u);
    EXPECT_EQ(fixture.transport->sizes[0], (TermPTY::SessionTransportSize{300, 30, 65535, 480}));
    fixture.session->resize(100, 40, 10, 20);
    EXPECT_EQ(fixture.transport->sizes.back(), (TermPTY::SessionTransportSize{100, 40, 1000, 800}));
    fixture.session->requestDetach();
    fixture.session->resize(90, 40, 10, 20);  // only recorded after a detach request
    EXPECT_EQ(fixture.transport->sizes.size(), 2u);
}

TEST(DaemonTerminalSurfaceSessionTest, ReleasingASessionDetachesOnceButNeverAfterTheShellFinished) {
    auto transport = std::make_shared<FakeDaemonTransport>();
    {
        auto session = DaemonTerminalSurfaceSession::create(80, 24, transport);
        session->start([](const Event&) {});
        transport->onReady();
    }
    // Leaving the scope released the session, and that alone sent the terminate, as nobody called
    // requestDetach().
    EXPECT_EQ(transport->calls, (std::vector<std::string>{"start", "terminate"}));
    // Callbacks after the session is gone do nothing.
    transport->onOutput(bytesOf("x"));
    transport->onAttachmentClosed();

    Fixture finished;
    finished.start();
    // Stops at the finished phase, before closed: there is no running shell to detach from, so the
    // request returns false and no terminate is sent.
    for (const auto* step : {"ready", "outputEnded", "exit"}) finished.play(step);
    EXPECT_FALSE(finished.session->requestDetach());
    EXPECT_EQ(finished.transport->calls, (std::vector<std::string>{"start"}));
}

}  // namespace
}  // namespace TermSession::Testing
