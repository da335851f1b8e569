#include <sched.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "TermSession/session/TerminalSession.h"
#include "TermSession/tests/support/SessionTestSupport.h"
#include "TermShell/integration/ShellIntegration.h"
#include "platform/dispatch/ThreadPriority.h"
#include "pty/process/PTYProcess.h"

// The local session against a real bash on a real pseudo-terminal.
namespace TermSession::Testing {
namespace {

using TermSession::CommandLog;
using TermSession::TerminalLaunch;
using TermSession::TerminalSession;
namespace Integration = TermShell::ShellIntegration;

// Records, in order, what the session reported: commands it finished and host events.
class RecordingSession final : public TerminalSession {
  public:
    using TerminalSession::TerminalSession;

    std::vector<std::string> log() {
        std::lock_guard guard(mutex_);
        return log_;
    }
    void note(std::string entry) {
        std::lock_guard guard(mutex_);
        log_.push_back(std::move(entry));
    }

  protected:
    void didFinishCommand(const CommandLog::Entry& entry) override {
        note("finished:" + entry.command);
    }

  private:
    std::mutex mutex_;
    std::vector<std::string> log_;
};

struct Exits {
    std::atomic<int> count{0};
    std::atomic<std::int32_t> status{-1};
    TerminalSession::OnExit callback() {
        return [this](std::int32_t value) {
            status = value;
            ++count;
        };
    }
};

winsize windowSize(TerminalSession& session) {
    winsize size{};
    EXPECT_EQ(::ioctl(session.process()->masterDescriptor(), TIOCGWINSZ, &size), 0);
    return size;
}

// A thread's nice value and scheduling policy as the kernel reports them in
// /proc/self/task/<tid>/stat (fields 19 and 41).
struct Scheduling {
    int nice = 0;
    int policy = -1;
    friend bool operator==(const Scheduling&, const Scheduling&) = default;
};

Scheduling schedulingOf(pid_t thread) {
    std::ifstream stat("/proc/self/task/" + std::to_string(thread) + "/stat");
    std::string line;
    std::getline(stat, line);
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::vector<std::string> values{std::istream_iterator<std::string>(fields), {}};
    if (values.size() < 39) return {};
    return {std::stoi(values[16]), std::stoi(values[38])};
}

std::ostream& operator<<(std::ostream& out, const Scheduling& scheduling) {
    return out << "nice " << scheduling.nice << ", policy " << scheduling.policy;
}

// A program in a job of its own, its terminal gathering lines, that asks where the cursor is
// 50,000 times and never reads the answers, creates `flooded`, waits for `go` to exist, asks 300
// times more and exits.
std::string floodThenTail(const std::string& flooded, const std::string& go) {
    return "(yes $'\\033[6n' | head -n 50000 | tr -d '\\n'; touch " + flooded +
           "; while [ ! -e " + go + " ]; do sleep 0.01; done; yes $'\\033[6n' | head -n 300 | "
           "tr -d '\\n')";
}

// Runs each of the commands that ask and read their answer; each shows the whole answer.
void expectEveryReadingAskerAnswered(TerminalSession& session) {
    int run = 0;
    for (const char* asker : readingAskers) {
        SCOPED_TRACE(asker);
        session.sendText(readingAskerLine(asker, ++run) + "\r");
        std::optional<std::string> got;
        EXPECT_TRUE(eventually(
            [&] { return (got = readingAskerGot(screenText(*session.engine()), run)).has_value(); },
            20s))
            << screenText(*session.engine());
        EXPECT_EQ(got.value_or(""), "got-23-]11;rgb") << screenText(*session.engine());
    }
}

class TerminalSessionTest : public ::testing::Test {
  protected:
    ScratchFolder folder;

    std::shared_ptr<TerminalSession> startBash(std::uint16_t columns = 80,
                                               std::uint16_t rows = 24) {
        auto session =
            std::make_shared<TerminalSession>(columns, rows, plainBash(folder.path()), false);
        session->start(exits.callback(), nullptr);
        EXPECT_TRUE(eventually([&] { return screenShows(*session->engine(), "ombry$"); }))
            << screenText(*session->engine());
        return session;
    }

    Exits exits;
};

TEST_F(TerminalSessionTest, TypedInputReachesBashAndItsOutputTheEngineThroughTheTap) {
    auto session = startBash();
    std::string tapped;
    std::mutex tapMutex;
    session->setOutputTap([&](TerminalSession::Bytes bytes) {
        std::lock_guard guard(tapMutex);
        tapped.append(bytes.begin(), bytes.end());
    });
    session->needsRender().consume();
    // Typed text goes bracketed when bash asks for it; the Enter key runs it.
    EXPECT_TRUE(session->insertText("echo $((6*7))"));
    TermEngine::KeyInput enter;
    enter.key = TermEngine::TesseltKeyRaw::enter;
    EXPECT_TRUE(session->send(enter));
    EXPECT_TRUE(eventually([&] { return screenShows(*session->engine(), "\n42\n"); }))
        << screenText(*session->engine());
    EXPECT_TRUE(session->needsRender().isRaised());
    std::lock_guard guard(tapMutex);
    EXPECT_NE(tapped.find("42"), std::string::npos);
}

// Several megabytes at once: the engine gets every byte, in order, and the exit only after them.
TEST_F(TerminalSessionTest, AFloodReachesTheEngineWholeAndInOrderBeforeTheExitIsReported) {
    auto session = std::make_shared<TerminalSession>(80, 24, plainBash(folder.path()), false);
    std::mutex tapMutex;
    std::string tapped;
    std::atomic<bool> exitedAfterTheLastLine{false};
    std::atomic<int> exitCount{0};
    session->setOutputTap([&](TerminalSession::Bytes bytes) {
        std::lock_guard guard(tapMutex);
        tapped.append(bytes.begin(), bytes.end());
    });
    session->start(
        [&](std::int32_t) {
            std::lock_guard guard(tapMutex);
            exitedAfterTheLastLine = tapped.find("\r\n400000\r\n") != std::string::npos;
            ++exitCount;
        },
        nullptr);
    ASSERT_TRUE(eventually([&] { return screenShows(*session->engine(), "ombry$"); }));
    session->sendText("seq 1 400000; exit\r");
    ASSERT_TRUE(eventually([&] { return exitCount == 1; }, 60s));
    EXPECT_TRUE(exitedAfterTheLastLine);
    std::string expected;
    for (int i = 1; i <= 400'000; ++i) expected += std::to_string(i) + "\r\n";
    std::lock_guard guard(tapMutex);
    // After the echoed command line (and bash's bracketed-paste switch).
    const auto start = tapped.find("\r1\r\n2\r\n");
    ASSERT_NE(start, std::string::npos) << testing::PrintToString(tapped.substr(0, 200));
    EXPECT_TRUE(tapped.compare(start + 1, expected.size(), expected) == 0);
    EXPECT_TRUE(screenShows(*session->engine(), "400000"));
}

// Once a flood stops, its last line and the prompt after it are on the screen, and a line typed
// then is echoed and run: nothing is left waiting in the hand-off behind the flood.
TEST_F(TerminalSessionTest, AfterAFloodItsLastLineShowsAndTypedInputIsEchoed) {
    auto session = startBash(160, 50);
    session->sendText("seq 1 300000; printf 'flood-%s\\n' ended\r");
    ASSERT_TRUE(eventually([&] { return screenShows(*session->engine(), "flood-ended"); }, 60s))
        << screenText(*session->engine());
    EXPECT_TRUE(screenShows(*session->engine(), "299999\n300000\n"))
        << screenText(*session->engine());
    session->sendText("echo typed-$((6*7))\r");
    EXPECT_TRUE(eventually([&] { return screenShows(*session->engine(), "\ntyped-42\n"); }))
        << screenText(*session->engine());
}

// A program that floods and asks where the cursor is between the floods, reading the answers
// only after all of it: each answer comes back, once, in the order of the questions. (The shell
// itself writes the floods: answers that wait while another process group holds the terminal
// are dropped once that group leaves it.)
TEST_F(TerminalSessionTest, QueriesBetweenFloodsAreEachAnsweredInOrder) {
    auto session = startBash();
    const std::string script =
        "stty raw -echo; flood=$(head -c 40000 /dev/zero | tr '\\0' x); "
        "for k in $(seq 1 60); do "
        "  printf %s \"$flood\"; "
        "  printf '\\033[%d;%dH\\033[6n' $((k % 20 + 1)) $((k % 70 + 1)); "
        "done; "
        "wrong=0; "
        "for k in $(seq 1 60); do "
        "  IFS= read -rs -d R -t 20 answer || { wrong=$((wrong + 100)); break; }; "
        "  [ \"$answer\" = $'\\033['\"$((k % 20 + 1));$((k % 70 + 1))\" ] || wrong=$((wrong + 1)); "
        "done; "
        "stty sane; printf '\\033[2J\\033[Hanswers-%s-%d\\n' wrong \"$wrong\"\r";
    session->sendText(script);
    EXPECT_TRUE(eventually([&] { return screenShows(*session->engine(), "answers-wrong-"); }, 60s))
        << screenText(*session->engine());
    EXPECT_TRUE(screenShows(*session->engine(), "answers-wrong-0")) << screenText(*session->engine());
}

// A program that floods colour queries and never reads the answers, then exits: the shell
// after it gets no more than the one batch of answers the kernel was given while the program's
// input queue was empty, never the answers that waited in the terminal nor those of its
// questions still being parsed when it exited; and what it types after that reaches the shell
// whole.
TEST_F(TerminalSessionTest, AnswersAProgramNeverReadAreNotHandedToTheShellAfterIt) {
    constexpr int kernelHeldBound = static_cast<int>(TermPTY::PTYWriter::replyBatchBytes);
    for (const char* asker : unreadQueriesAskers) {
        SCOPED_TRACE(asker);
        auto session = startBash();
        session->sendText(unreadQueriesCommand(asker));
        std::string text;
        const auto left = awaitUnreadQueriesLeft(*session->engine(), text);
        ASSERT_TRUE(left.has_value()) << text;
        EXPECT_LE(*left, kernelHeldBound) << text;
        session->sendText("echo typed-$((40+2))\r");
        EXPECT_TRUE(eventually([&] { return screenShows(*session->engine(), "\ntyped-42\n"); }, 20s))
            << screenText(*session->engine());
    }
}

// A program that floods questions and exits while the reader is held (its last questions wait
// unread at the master until the shell has the terminal back): the tail is still the program's,
// so none of its answers reaches the shell, neither a line typed after the prompt came back nor
// one typed ahead while the program ran, which arrives whole. (The terminal gathers lines while
// the program runs, so no answer reaches the kernel before it exits.)
TEST_F(TerminalSessionTest, AFloodsTailReadAfterItsProgramExitedIsStillItsOwn) {
    auto session = startBash();
    const auto& engine = *session->engine();
    int run = 0;
    for (const bool typedAhead : {false, true}) {
        SCOPED_TRACE(typedAhead ? "typed ahead" : "typed after the prompt");
        ++run;
        const auto flooded = std::filesystem::path(folder.path()) / ("flooded-" + std::to_string(run));
        const auto go = std::filesystem::path(folder.path()) / ("go-" + std::to_string(run));
        session->sendText(floodThenTail(flooded.string(), go.string()) + "\r");
        ASSERT_TRUE(eventually([&] { return std::filesystem::exists(flooded); }, 60s))
            << screenText(engine);
        std::this_thread::sleep_for(300ms);  // the flood read up to the pause
        session->holdOutput(true);
        if (typedAhead) session->sendText(leftoverReader(run) + "\r");
        std::ofstream{go}.close();
        ASSERT_TRUE(eventually([&] { return session->process()->isShellForeground() == true; }));
        std::this_thread::sleep_for(100ms);
        session->holdOutput(false);
        if (!typedAhead) session->sendText(leftoverReader(run) + "\r");
        ASSERT_TRUE(eventually([&] { return screenShows(engine, leftoverShown(run)); }, 60s))
            << screenText(engine);
        EXPECT_TRUE(screenShows(engine, nothingLeftShown(run))) << screenText(engine);
    }
}

// Without the shell's marks, a command that asks and reads its answer in raw mode still gets it
// whole: a program in a group of its own, and the shell's builtins after `stty` took the
// terminal and gave it back.
TEST_F(TerminalSessionTest, ACommandThatReadsItsAnswerGetsItWithoutTheShellsMarks) {
    auto session = startBash();
    expectEveryReadingAskerAnswered(*session);
}

// A script that asks while its terminal still gathers lines, runs commands, then leaves that
// mode to read: its answer waited for it and comes whole. (A script's commands stay in its
// process group; typed at the prompt each would take the terminal, and an answer read after the
// next one took it would be taken for that one's and go with it.)
TEST_F(TerminalSessionTest, AnAnswerAskedInLineModeWaitsForTheProgramToRead) {
    auto session = startBash();
    session->sendText(
        "(printf '\\033]11;?\\a'; sleep 0.3; stty raw -echo; IFS= read -rs -d $'\\a' -t 5 r; "
        "stty sane; printf 'late-%d-%s\\n' \"${#r}\" \"${r:1:7}\")\r");
    EXPECT_TRUE(eventually([&] { return screenShows(*session->engine(), "late-23-]11;rgb"); }, 20s))
        << screenText(*session->engine());
}

TEST_F(TerminalSessionTest, ResizeReachesTheEngineAndThePseudoTerminalWithClampedPixels) {
    auto session = startBash();
    struct Case {
        std::uint16_t columns, rows;
        std::uint32_t cellWidth, cellHeight;
        unsigned short widthPx, heightPx;
    };
    for (const Case& c : {Case{80, 24, 8, 16, 640, 384}, Case{200, 50, 400, 1400, 65535, 65535},
                          Case{100, 30, 10, 20, 1000, 600}}) {
        session->resize(c.columns, c.rows, c.cellWidth, c.cellHeight);
        const winsize size = windowSize(*session);
        EXPECT_EQ(size.ws_col, c.columns);
        EXPECT_EQ(size.ws_row, c.rows);
        EXPECT_EQ(size.ws_xpixel, c.widthPx);
        EXPECT_EQ(size.ws_ypixel, c.heightPx);
    }
    session->sendText("stty size\r");
    EXPECT_TRUE(eventually([&] { return screenShows(*session->engine(), "30 100"); }))
        << screenText(*session->engine());
}

TEST_F(TerminalSessionTest, AnExitIsReportedOnceAndAnEndedShellRelaunchesInPlace) {
    auto session = startBash();
    EXPECT_FALSE(session->relaunch(nullptr));  // still running
    const pid_t first = session->process()->pid();
    session->sendText("exit 3\r");
    ASSERT_TRUE(eventually([&] { return exits.count == 1; }));
    EXPECT_EQ(exits.status, 3 << 8);
    const double ended = session->elapsedTime();
    std::this_thread::sleep_for(20ms);
    EXPECT_DOUBLE_EQ(session->elapsedTime(), ended);

    bool before = false;
    session->resize(90, 20, 8, 16);
    ASSERT_TRUE(session->relaunch([&] { before = true; }));
    EXPECT_TRUE(before);
    EXPECT_NE(session->process()->pid(), first);
    EXPECT_EQ(windowSize(*session).ws_col, 90);
    session->sendText("echo again-$((1+1))\r");
    EXPECT_TRUE(eventually([&] { return screenShows(*session->engine(), "again-2"); }))
        << screenText(*session->engine());

    // A closed session is never relaunched; its exit is still reported.
    session->terminate();
    ASSERT_TRUE(eventually([&] { return exits.count == 2; }));
    EXPECT_FALSE(session->relaunch(nullptr));
}

// Without the keyboard the threads that read and parse the shell's output run in the background
// (the idle policy where the process may leave it, else batch; the nice value stays), their
// output still reaches the engine, a relaunched shell's threads start there too, and the
// keyboard's return restores them.
TEST_F(TerminalSessionTest, WithoutTheKeyboardTheOutputThreadsRunInTheBackground) {
    namespace Priority = OmbryDispatch::ThreadPriority;
    const int own = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::getpid()));
    const Scheduling normal{own, SCHED_OTHER};
    const Scheduling background{own, Priority::backgroundPolicy()};
    const auto everyThread = [](const std::vector<pid_t>& threads, const Scheduling& expected) {
        for (const pid_t thread : threads) EXPECT_EQ(schedulingOf(thread), expected) << thread;
    };
    auto session = startBash();
    const auto threads = session->outputThreadIDs();
    ASSERT_EQ(threads.size(), 2u);
    EXPECT_NE(threads[0], threads[1]);
    everyThread(threads, normal);

    session->setKeyboardFocus(false);
    everyThread(threads, background);
    EXPECT_EQ(schedulingOf(::gettid()), normal) << "the caller's thread stays";
    session->sendText("echo background-$((2+2))\r");
    EXPECT_TRUE(eventually([&] { return screenShows(*session->engine(), "background-4"); }))
        << screenText(*session->engine());

    session->sendText("exit\r");
    ASSERT_TRUE(eventually([&] { return exits.count == 1; }));
    ASSERT_TRUE(session->relaunch(nullptr));
    const auto relaunched = session->outputThreadIDs();
    ASSERT_EQ(relaunched.size(), 2u);
    everyThread(relaunched, background);

    session->setKeyboardFocus(true);
    everyThread(relaunched, normal);
    session->setKeyboardFocus(true);
    everyThread(relaunched, normal);
}

// A held session reads none of its shell's output, not even the echo of what it is sent; once
// released all of it arrives.
TEST_F(TerminalSessionTest, HeldOutputArrivesOnceReleased) {
    auto session = startBash();
    session->holdOutput(true);
    session->sendText("echo held-$((3+4))\r");
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_FALSE(screenShows(*session->engine(), "held")) << screenText(*session->engine());
    session->holdOutput(false);
    EXPECT_TRUE(eventually([&] { return screenShows(*session->engine(), "held-7"); }))
        << screenText(*session->engine());
}

TEST_F(TerminalSessionTest, RefusedInputReachesTheRejectedHandler) {
    auto session = startBash();
    std::atomic<int> rejected{0};
    session->setFailureHandlers([&] { ++rejected; }, nullptr);
    session->terminate();
    ASSERT_TRUE(eventually([&] { return exits.count == 1; }));
    session->sendText("too late\r");
    EXPECT_FALSE(session->engine()->admitInputToPTY(
        TerminalSession::Bytes(reinterpret_cast<const std::uint8_t*>("x"), 1)));
    EXPECT_GE(rejected.load(), 1);
}

TEST_F(TerminalSessionTest, APasswordPromptConcealsCompositionAndHidesTheCommandLine) {
    auto session = startBash();
    EXPECT_FALSE(session->concealsInputComposition());
    session->sendText("read -s secret\r");
    EXPECT_TRUE(eventually([&] { return session->concealsInputComposition(); }));
    session->sendText("x\r");
    EXPECT_TRUE(eventually([&] { return !session->concealsInputComposition(); }));
    // Not integrated: the command line cannot be read.
    EXPECT_TRUE(std::holds_alternative<TerminalSession::ShellBufferAvailability::NotEnabled>(
        session->shellBufferAvailability().value));
}

TEST_F(TerminalSessionTest, AFailingSpawnFailsTheStart) {
    TerminalLaunch launch = plainBash(folder.path());
    launch.directory = folder.path() + "/missing";
    launch.requiresWorkingDirectory = true;
    auto session = std::make_shared<TerminalSession>(80, 24, launch, false);
    EXPECT_THROW(session->start(exits.callback(), nullptr), TermPTY::PTYProcess::SpawnError);
    EXPECT_EQ(session->process(), nullptr);
    EXPECT_EQ(session->processID(), std::nullopt);
}

// The program is spawned by start(): its first look at the terminal's size sees the last size
// given before it, and a session that is never started runs nothing.
TEST_F(TerminalSessionTest, TheProgramFirstSeesTheSizeGivenBeforeTheStart) {
    const std::string seen = folder.path() + "/first-size";
    TerminalLaunch launch = plainBash(folder.path());
    launch.arguments = {"sh", "-c", "stty size > '" + seen + "'"};
    launch.executable = "/bin/sh";
    auto session = std::make_shared<TerminalSession>(100, 30, launch, false);
    EXPECT_EQ(session->processID(), std::nullopt);
    session->sendText("ignored before the start\r");
    EXPECT_TRUE(session->concealsInputComposition());
    session->resize(116, 31, 8, 16);
    session->start(exits.callback(), nullptr);
    ASSERT_TRUE(eventually([&] { return exits.count == 1; }));
    std::ifstream file(seen);
    std::string rows, columns;
    file >> rows >> columns;
    EXPECT_EQ(rows + " " + columns, "31 116");
    EXPECT_EQ(exits.status, 0);

    // Closed before its start: nothing is spawned, and nothing exits.
    auto closed = std::make_shared<TerminalSession>(80, 24, launch, false);
    closed->terminate();
    closed->start(exits.callback(), nullptr);
    EXPECT_EQ(closed->process(), nullptr);
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(exits.count, 1);
}

// Integrated launches: the shell's own integration scripts report commands through the engine.
class IntegratedSessionTest : public TerminalSessionTest {
  protected:
    Integration::LaunchPlan plan(const std::string& shell,
                                 const std::optional<std::string>& reportID = std::nullopt) {
        return Integration::launchPlan(shell,
                                       {{"HOME", folder.path()},
                                        {"PATH", "/usr/bin:/bin"},
                                        {"LANG", "C.UTF-8"},
                                        {"OMBRY_BUFFER_EDIT_SOCKET", "/stale"}},
                                       true, reportID,
                                       std::filesystem::canonical(OMBRY_SHELL_INTEGRATION_SOURCE));
    }
    TerminalLaunch launchOf(const Integration::LaunchPlan& plan) {
        return TerminalLaunch{.executable = plan.executable,
                              .arguments = plan.arguments,
                              .environment = plan.environment,
                              .directory = folder.path(),
                              .requiresWorkingDirectory = false,
                              .integrated = plan.integrated};
    }
};

TEST_F(IntegratedSessionTest, ACompletedCommandReachesTheHookBeforeTheHost) {
    auto session = std::make_shared<RecordingSession>(80, 24, launchOf(plan("/bin/bash")), true);
    EXPECT_FALSE(session->launch().environment.contains("OMBRY_BUFFER_EDIT_SOCKET"));
    EXPECT_EQ(session->shellEditAvailability(),
              TermShell::ShellEditChannel::Availability::disabled);
    session->start(exits.callback(), [&](const TerminalSession::HostEvent& event) {
        if (event.completedCommand) session->note("host:" + event.completedCommand->command);
    });
    session->sendText("echo marker-$((2+3))\r");
    ASSERT_TRUE(eventually([&] { return session->log().size() >= 2; }))
        << screenText(*session->engine());
    EXPECT_EQ(session->log(), (std::vector<std::string>{"finished:echo marker-$((2+3))",
                                                        "host:echo marker-$((2+3))"}));
    const auto entries = session->history().entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].exitCode, 0);
    EXPECT_EQ(entries[0].directory, folder.path());
    EXPECT_FALSE(session->relaunch(nullptr));  // integrated launches are not relaunched
    session->sendText("exit\r");
    EXPECT_TRUE(eventually([&] { return exits.count == 1; }));
}

// A command that asks and exits before its output is read is parsed after the shell has the
// terminal back; the shell's marks tell its answers from the shell's: none reaches the shell,
// whether the next line is typed once the prompt is back or typed ahead while the command runs
// (and that line reaches the shell whole).
TEST_F(IntegratedSessionTest, AnswersToACommandThatExitedUnreadNeverReachTheShell) {
    auto session = std::make_shared<TerminalSession>(80, 24, launchOf(plan("/bin/bash")), false);
    session->start(exits.callback(), nullptr);
    const auto& engine = *session->engine();
    int run = 0;
    for (const char* asker : exitingAskers) {
        for (const bool typedAhead : {false, true}) {
            SCOPED_TRACE(testing::Message() << asker << (typedAhead ? ", typed ahead" : ""));
            ++run;
            const auto ended = engine.commandsEndedThrough();
            session->sendText(std::string(asker) + "\r");
            if (!typedAhead) {
                ASSERT_TRUE(eventually([&] { return engine.commandsEndedThrough() > ended; }, 60s))
                    << screenText(engine);
            }
            session->sendText(leftoverReader(run) + "\r");
            ASSERT_TRUE(eventually([&] { return screenShows(engine, leftoverShown(run)); }, 60s))
                << screenText(engine);
            EXPECT_TRUE(screenShows(engine, nothingLeftShown(run))) << screenText(engine);
        }
    }
    // Read only once the command has exited and the shell has the terminal back (the reader held
    // meanwhile, the questions fitting the terminal's buffer): to the reader its output is the
    // shell's, only the marks tell it apart.
    for (const int questions : {1, 100}) {
        SCOPED_TRACE(testing::Message() << questions << " read late");
        ++run;
        const auto done = std::filesystem::path(folder.path()) / ("asked-" + std::to_string(run));
        session->holdOutput(true);
        session->sendText("/usr/bin/printf '\\033]11;?\\033\\\\%.0s' $(seq " +
                          std::to_string(questions) + "); touch " + done.string() + "\r");
        ASSERT_TRUE(eventually([&] {
            return std::filesystem::exists(done) && session->process()->isShellForeground() == true;
        }));
        session->holdOutput(false);
        session->sendText(leftoverReader(run) + "\r");
        ASSERT_TRUE(eventually([&] { return screenShows(engine, leftoverShown(run)); }, 60s))
            << screenText(engine);
        EXPECT_TRUE(screenShows(engine, nothingLeftShown(run))) << screenText(engine);
    }
}

// A prompt hook that asks and reads, right after a command whose tail was read only once the
// shell had the terminal back (the reader held): the end mark before the hook's question tells
// it from the command's, so the hook gets its answer and only it, also when that command is the
// shell's first.
TEST_F(IntegratedSessionTest, APromptsQuestionAfterAFloodsLateTailIsAnswered) {
    auto launch = launchOf(plan("/bin/bash"));
    launch.environment["PROMPT_COMMAND"] =
        "stty raw -echo; printf '\\033]11;?\\a'; IFS= read -rs -d $'\\a' -t 5 r; stty sane; "
        "asked=$((asked+1)); printf 'hook-%d-%d-%s\\n' \"$asked\" \"${#r}\" \"${r:1:7}\"";
    auto session = std::make_shared<TerminalSession>(80, 24, launch, false);
    session->start(exits.callback(), nullptr);
    const auto& engine = *session->engine();
    ASSERT_TRUE(eventually([&] { return screenShows(engine, "hook-1-23-]11;rgb"); }, 20s))
        << screenText(engine);
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        const auto flooded = std::filesystem::path(folder.path()) / ("flooded-" + std::to_string(run));
        const auto go = std::filesystem::path(folder.path()) / ("go-" + std::to_string(run));
        session->sendText("clear; " + floodThenTail(flooded.string(), go.string()) + "\r");
        ASSERT_TRUE(eventually([&] { return std::filesystem::exists(flooded); }, 60s))
            << screenText(engine);
        std::this_thread::sleep_for(300ms);
        session->holdOutput(true);
        std::ofstream{go}.close();
        ASSERT_TRUE(eventually([&] { return session->process()->isShellForeground() == true; }));
        std::this_thread::sleep_for(100ms);
        session->holdOutput(false);
        const std::string shown = "hook-" + std::to_string(run + 1) + "-";
        ASSERT_TRUE(eventually([&] { return screenShows(engine, shown); }, 20s))
            << screenText(engine);
        EXPECT_TRUE(screenShows(engine, shown + "23-]11;rgb")) << screenText(engine);
    }
}

// A command that asks and reads its answer still gets it, whole: a program in a group of its
// own, and the shell's builtins, whose group is the shell's.
TEST_F(IntegratedSessionTest, ACommandThatReadsItsAnswerGetsIt) {
    auto session = std::make_shared<TerminalSession>(80, 24, launchOf(plan("/bin/bash")), false);
    session->start(exits.callback(), nullptr);
    expectEveryReadingAskerAnswered(*session);
}

TEST_F(IntegratedSessionTest, AnIntegratedZshWithAReportIDGetsItsEditChannel) {
    const std::string id = "0123456789abcdef0123456789abcdef";
    auto session =
        std::make_shared<TerminalSession>(80, 24, launchOf(plan("/usr/bin/zsh", id)), true);
    const auto& environment = session->launch().environment;
    ASSERT_TRUE(environment.contains("OMBRY_BUFFER_EDIT_SOCKET"));
    EXPECT_NE(environment.at("OMBRY_BUFFER_EDIT_SOCKET"), "/stale");
    // The socket lives in the channel's private folder; the shell may already have connected,
    // which unlinks it, so its presence is not checked here.
    ASSERT_TRUE(session->shellEditDirectory().has_value());
    EXPECT_EQ(std::filesystem::path(environment.at("OMBRY_BUFFER_EDIT_SOCKET")).parent_path(),
              *session->shellEditDirectory());
    EXPECT_FALSE(session->relaunch(nullptr));
    session->start(exits.callback(), nullptr);
    // The shell reports its command line once its editor is active. Its greeting on the edit
    // channel was sent before that report, but the channel reads it on a thread of its own, so
    // an edit is sent only once the channel says it is ready (as the application checks too).
    EXPECT_TRUE(eventually([&] { return session->shellBufferAvailability().isAvailable(); }, 15s));
    ASSERT_TRUE(eventually(
        [&] {
            return session->shellEditAvailability() ==
                   TermShell::ShellEditChannel::Availability::ready;
        },
        15s));
    const auto snapshot = session->shellBufferSnapshot();
    ASSERT_TRUE(snapshot.has_value());
    std::atomic<bool> done{false};
    TermShell::ShellEditResult result = TermShell::ShellEditResult::applied();
    std::mutex resultMutex;
    session->applyShellEdit(*snapshot, "echo edited-$((3*3))", std::nullopt, {},
                            [&](TermShell::ShellEditResult answer) {
                                std::lock_guard guard(resultMutex);
                                result = answer;
                                done = true;
                            });
    ASSERT_TRUE(eventually([&] { return done.load(); }, 10s));
    {
        std::lock_guard guard(resultMutex);
        EXPECT_EQ(result, TermShell::ShellEditResult::applied());
    }
    session->sendText("\r");
    EXPECT_TRUE(eventually([&] { return screenShows(*session->engine(), "edited-9"); }))
        << screenText(*session->engine());
    session->terminate();
    EXPECT_TRUE(eventually([&] { return exits.count == 1; }));
    EXPECT_EQ(session->shellEditAvailability(), TermShell::ShellEditChannel::Availability::closed);
}

TEST_F(IntegratedSessionTest, AnIntegratedShellOtherThanZshHasNoBufferStream) {
    auto session = std::make_shared<TerminalSession>(
        80, 24, launchOf(plan("/bin/bash", "0123456789abcdef0123456789abcdef")), true);
    EXPECT_TRUE(std::holds_alternative<TerminalSession::ShellBufferAvailability::NotEnabled>(
        session->shellBufferAvailability().value));
    EXPECT_FALSE(session->shellEditDirectory().has_value());
}

// Only an integrated nushell reports command-line hints; the shells whose scripts never send them
// (and any launch without integration) leave the engine reading the command line from the screen.
TEST_F(IntegratedSessionTest, OnlyAnIntegratedNushellEnablesShellCommandHints) {
    // nushell is not packaged here: a bash under the name "nu" gets nushell's launch plan, which is
    // all the session looks at.
    const auto nu = std::filesystem::path(folder.path()) / "nu";
    std::filesystem::create_symlink("/bin/bash", nu);
    struct Case {
        std::string shell;
        bool integrated;
        bool expected;
    };
    const std::vector<Case> cases{{nu.string(), true, true},
                                  {nu.string(), false, false},
                                  {"/usr/bin/zsh", true, false},
                                  {"/usr/bin/fish", true, false},
                                  {"/bin/bash", true, false}};
    for (const auto& [shell, integrated, expected] : cases) {
        auto launch = launchOf(plan(shell));
        launch.integrated = integrated;
        auto session = std::make_shared<TerminalSession>(80, 24, launch, false);
        EXPECT_EQ(session->shellCommandHintsEnabled(), expected)
            << shell << " integrated " << integrated;
        session->terminate();
    }
}

}  // namespace
}  // namespace TermSession::Testing
