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

// A program in the daemon's terminal floods colour queries and never reads the answers, then
// exits once they are answered: the shell after it is handed at most the one batch of answers
// the daemon's terminal was given while the program's input queue was empty; typed input after
// that arrives whole. (The daemon takes a reply to answer the group that holds the terminal when
// the reply arrives: answers to questions still being parsed when their program exits are the
// shell's.)
TEST(DaemonSessionShellTest, AnswersAProgramNeverReadAreNotHandedToTheShellAfterIt) {
    DaemonFixture daemon;
    EventLog log;
    auto session = daemon.attach(log);
    ASSERT_TRUE(session->isReady());
    TermEngine::KeyInput enter;
    enter.key = TermEngine::TesseltKeyRaw::enter;
    std::string command = unreadQueriesCommand(unreadQueriesLingeringAsker);
    command.pop_back();  // the line end, sent as the Return key
    ASSERT_TRUE(session->insertText(command));
    session->send(enter);
    std::string text;
    ASSERT_TRUE(eventually(
        [&] {
            text = screenText(*session->engine());
            return unreadQueriesLeft(text).has_value();
        },
        60s))
        << text;
    EXPECT_LE(*unreadQueriesLeft(text), static_cast<int>(TermPTY::PTYWriter::replyBatchBytes)) << text;
    ASSERT_TRUE(session->insertText("echo typed-$((40+2))"));
    session->send(enter);
    EXPECT_TRUE(eventually([&] { return screenShows(*session->engine(), "\ntyped-42\n"); }, 20s))
        << screenText(*session->engine());
}

}  // namespace
}  // namespace TermSession::Testing
