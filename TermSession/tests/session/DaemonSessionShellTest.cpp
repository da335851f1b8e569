#include "TermSession/tests/support/DaemonTestSupport.h"

#include "common/OwnedDescriptor.h"
#include "pty/process/PTYWriter.h"

#include <fcntl.h>
#include <sys/ioctl.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>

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

// What the program showed as "typed-<count>-[<last characters>]": how much it read up to the
// terminator and how that ended; none until it showed (the echoed command line never reads so).
std::optional<std::pair<int, std::string>> typedReadShown(const std::string& text) {
    for (auto at = text.find("typed-"); at != std::string::npos; at = text.find("typed-", at + 1)) {
        const auto digits = text.find_first_not_of("0123456789", at + 6);
        if (digits == at + 6 || digits == std::string::npos || text.compare(digits, 2, "-[") != 0)
            continue;
        const auto close = text.find(']', digits + 2);
        if (close == std::string::npos) continue;
        return std::pair{std::stoi(text.substr(at + 6, digits - at - 6)),
                         text.substr(digits + 2, close - digits - 2)};
    }
    return std::nullopt;
}

// Bytes waiting in the input queue of the terminal shown as "on-<device>-", read from the device
// as the program there would; none until shown or when the device cannot tell.
std::optional<int> inputQueued(const std::string& text) {
    const auto at = text.find("on-/dev/");
    const auto end = at == std::string::npos ? at : text.find('-', at + 3);
    if (end == std::string::npos) return std::nullopt;
    const OmbryCommon::OwnedDescriptor device(
        ::open(text.substr(at + 3, end - at - 3).c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK));
    int count = 0;
    if (device.get() < 0 || ::ioctl(device.get(), FIONREAD, &count) != 0) return std::nullopt;
    return count;
}

// A program floods 200,000 questions in the terminal's raw mode and reads nothing until told;
// keys typed while its answers still stream to the daemon are each taken and reach its terminal
// at once, behind no more than the one batch of answers the terminal was given before them; the
// shell after it is handed at most one batch too.
TEST(DaemonSessionShellTest, KeysTypedDuringAFloodOfQuestionsAreTakenAndArriveAheadOfItsAnswers) {
    DaemonFixture daemon;
    EventLog log;
    auto session = daemon.attach(log);
    ASSERT_TRUE(session->isReady());
    std::atomic<int> refused{0};
    session->setFailureHandlers([&] { ++refused; }, nullptr);
    const auto go = std::filesystem::path(daemon.sessionsFolder()).parent_path() / "go";
    const std::string flood = "yes $'\\033]11;?\\a' | head -n 100000 | tr -d '\\n'";
    typeLine(*session, "printf 'on-%s-\\n' \"$(tty)\"; (stty raw -echo; " + flood +
                           "; printf 'ha%s\\n' lf; " + flood + "; until [ -e " + go.string() +
                           " ]; do sleep 0.05; done; IFS= read -rs -d '!' -t 60 x; stty sane; "
                           "printf 'typed-%d-[%s]\\n' \"${#x}\" \"${x: -13}\"); "
                           "IFS= read -rs -t 3 -d '' junk; printf 'left-%d-%d\\n' \"${#junk}\" "
                           "$((6*7))");
    const auto& engine = *session->engine();
    ASSERT_TRUE(eventually([&] { return screenShows(engine, "half"); }, 60s)) << screenText(engine);
    const auto before = inputQueued(screenText(engine));
    ASSERT_TRUE(before.has_value()) << screenText(engine);
    const std::string typed = "echo typed-42";
    for (const char key : typed + "!") session->insertText(std::string(1, key));
    EXPECT_EQ(refused, 0);
    EXPECT_TRUE(eventually(
        [&] { return inputQueued(screenText(engine)) == *before + int(typed.size()) + 1; }, 60s))
        << *before << " " << inputQueued(screenText(engine)).value_or(-1);
    std::ofstream{go}.close();
    std::string text;
    const auto left = awaitUnreadQueriesLeft(engine, text);
    ASSERT_TRUE(left.has_value()) << text;
    const auto got = typedReadShown(text);
    ASSERT_TRUE(got.has_value()) << text;
    EXPECT_EQ(got->second, typed) << text;
    EXPECT_EQ(got->first, *before + static_cast<int>(typed.size())) << text;
    EXPECT_LE(*before, static_cast<int>(TermPTY::PTYWriter::replyBatchBytes)) << text;
    EXPECT_LE(*left, static_cast<int>(TermPTY::PTYWriter::replyBatchBytes)) << text;
}

// With the shell's marks the client tells the daemon which command asked and when it ended: the
// answers of a command that exited unread never reach the shell, typed after the prompt came
// back or typed ahead; a command that reads its answer gets it.
TEST(DaemonSessionShellTest, AnswersToACommandThatExitedUnreadNeverReachTheShell) {
    DaemonFixture daemon(true);
    EventLog log;
    auto session = daemon.attach(log);
    ASSERT_TRUE(session->isReady());
    std::atomic<int> refused{0};
    session->setFailureHandlers([&] { ++refused; }, nullptr);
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
            // Typed keys are never refused for the answers in flight.
            ASSERT_EQ(refused, 0);
            ASSERT_TRUE(eventually([&] { return screenShows(engine, leftoverShown(run)); }, 60s))
                << screenText(engine);
            EXPECT_TRUE(screenShows(engine, nothingLeftShown(run))) << screenText(engine);
        }
    }
    for (const char* asker : readingAskers) {
        SCOPED_TRACE(asker);
        typeLine(*session, readingAskerLine(asker, ++run));
        std::optional<std::string> got;
        EXPECT_TRUE(eventually(
            [&] { return (got = readingAskerGot(screenText(engine), run)).has_value(); }, 20s))
            << screenText(engine);
        EXPECT_EQ(got.value_or(""), "got-23-]11;rgb") << screenText(engine);
    }
}

}  // namespace
}  // namespace TermSession::Testing
