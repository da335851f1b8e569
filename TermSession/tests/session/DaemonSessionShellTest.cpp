#include "TermSession/tests/support/DaemonTestSupport.h"

#include "pty/process/PTYWriter.h"

// The daemon-backed session over the real ombry-sessiond running a real bash.
namespace TermSession::Testing {
namespace {

// The shell's process id as it reports it; the echo of the command shows "pid=$$" instead.
pid_t reportedPid(const TermEngine::TerminalEngine& engine) {
    const std::string text = screenText(engine);
    for (auto at = text.find("pid="); at != std::string::npos; at = text.find("pid=", at + 1)) {
        const auto digits = text.substr(at + 4);
        const auto length = digits.find_first_not_of("0123456789");
        if (length != 0 && length != std::string::npos) return std::stoi(digits.substr(0, length));
    }
    return -1;
}

pid_t askPid(TermSession::DaemonTerminalSurfaceSession& session) {
    session.insertText("echo pid=$$");
    TermEngine::KeyInput enter;
    enter.key = TermEngine::TesseltKeyRaw::enter;
    session.send(enter);
    pid_t pid = -1;
    EXPECT_TRUE(eventually([&] { return (pid = reportedPid(*session.engine())) > 0; }))
        << screenText(*session.engine());
    return pid;
}

TEST(DaemonSessionShellTest, ADroppedSessionDetachesAndANewOneFindsTheSameShell) {
    DaemonFixture daemon;
    pid_t shell = -1;
    {
        EventLog log;
        auto session = daemon.attach(log);
        ASSERT_TRUE(session->isReady());
        session->resize(100, 30, 10, 20);
        shell = askPid(*session);
        ASSERT_GT(shell, 0);
        session->insertText("stty size");
        TermEngine::KeyInput enter;
        enter.key = TermEngine::TesseltKeyRaw::enter;
        session->send(enter);
        EXPECT_TRUE(eventually([&] { return screenShows(*session->engine(), "30 100"); }))
            << screenText(*session->engine());
    }
    EXPECT_EQ(::kill(shell, 0), 0);  // the shell outlives the session

    EventLog log;
    auto again = daemon.attach(log);
    ASSERT_TRUE(again->isReady());
    EXPECT_EQ(askPid(*again), shell);
    EXPECT_TRUE(again->requestDetach());
    EXPECT_TRUE(eventually([&] { return log.heard(DaemonFixture::closedIndex); }));
    EXPECT_EQ(again->phase(), TermSession::DaemonTerminalSurfaceSession::Phase::closed);
}

// Typed into a daemon-backed session as a person types it: the text, then the Return key.
void typeLine(TermSession::DaemonTerminalSurfaceSession& session, const std::string& line) {
    ASSERT_TRUE(session.insertText(line));
    TermEngine::KeyInput enter;
    enter.key = TermEngine::TesseltKeyRaw::enter;
    session.send(enter);
}

// Programs in the daemon's terminal flood colour queries and never read the answers, then exit:
// the shell after them is handed at most the one batch of answers the daemon's terminal was given
// while the program's input queue was empty (the daemon ties each answer to the group that held
// the terminal when it read the question, also for questions still being parsed when their
// program exited); typed input after that arrives whole.
TEST(DaemonSessionShellTest, AnswersAProgramNeverReadAreNotHandedToTheShellAfterIt) {
    for (const char* asker : unreadQueriesAskers) {
        SCOPED_TRACE(asker);
        DaemonFixture daemon;
        EventLog log;
        auto session = daemon.attach(log);
        ASSERT_TRUE(session->isReady());
        std::string command = unreadQueriesCommand(asker);
        command.pop_back();  // the line end, sent as the Return key
        typeLine(*session, command);
        std::string text;
        const auto left = awaitUnreadQueriesLeft(*session->engine(), text);
        ASSERT_TRUE(left.has_value()) << text;
        EXPECT_LE(*left, static_cast<int>(TermPTY::PTYWriter::replyBatchBytes)) << text;
        typeLine(*session, "echo typed-$((40+2))");
        EXPECT_TRUE(
            eventually([&] { return screenShows(*session->engine(), "\ntyped-42\n"); }, 20s))
            << screenText(*session->engine());
    }
}

// With the shell's marks the client tells the daemon which command asked and when it ended: the
// answers of a command that exited unread never reach the shell, typed after the prompt came
// back or typed ahead; a command that reads its answer gets it.
TEST(DaemonSessionShellTest, AnswersToACommandThatExitedUnreadNeverReachTheShell) {
    DaemonFixture daemon(true);
    EventLog log;
    auto session = daemon.attach(log);
    ASSERT_TRUE(session->isReady());
    const auto& engine = *session->engine();
    int run = 0;
    for (const char* asker : exitingAskers) {
        for (const bool typedAhead : {false, true}) {
            SCOPED_TRACE(testing::Message() << asker << (typedAhead ? ", typed ahead" : ""));
            ++run;
            const auto ended = engine.commandsEndedThrough();
            typeLine(*session, asker);
            if (!typedAhead) {
                ASSERT_TRUE(eventually([&] { return engine.commandsEndedThrough() > ended; }, 60s))
                    << screenText(engine);
            }
            typeLine(*session, leftoverReader(run));
            ASSERT_TRUE(eventually([&] { return screenShows(engine, leftoverShown(run)); }, 60s))
                << screenText(engine);
            EXPECT_TRUE(screenShows(engine, nothingLeftShown(run))) << screenText(engine);
        }
    }
    for (const char* asker : readingAskers) {
        SCOPED_TRACE(asker);
        typeLine(*session, "clear; " + std::string(asker));
        EXPECT_TRUE(eventually([&] { return screenShows(engine, "got-23-]11;rgb"); }, 20s))
            << screenText(engine);
    }
}

}  // namespace
}  // namespace TermSession::Testing
