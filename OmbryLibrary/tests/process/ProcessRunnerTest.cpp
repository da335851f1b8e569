#include "OmbryLibrary/process/ProcessRunner.h"

#include "platform/dispatch/SerialQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <sstream>
#include <string>

using OmbryLibrary::Bytes;
using OmbryLibrary::ProcessRunner;
using namespace std::chrono;

namespace {

Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }
std::string textOf(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Well beyond the time-out, the grace and the drain bound together: a call that takes longer
// than this would have waited for the program for ever.
constexpr auto hangLimit = seconds(30);

TEST(ProcessRunnerTest, EchoGivesItsArgumentsStatusAndText) {
    const auto output = ProcessRunner::runBlocking("/bin/echo", {"hi"});
    EXPECT_EQ(output, (ProcessRunner::Output{0, bytesOf("hi\n"), {}, false}));
    EXPECT_EQ(output.text(), "hi\n");
}

TEST(ProcessRunnerTest, CatEchoesItsInputAndEndsAtOnceWithoutInput) {
    EXPECT_EQ(textOf(ProcessRunner::runBlocking("/bin/cat", {}, std::nullopt, bytesOf("fed\nin")).stdout), "fed\nin");
    const auto empty = ProcessRunner::runBlocking("/bin/cat", {}, std::nullopt, Bytes{});
    EXPECT_TRUE(empty.stdout.empty());
    const auto none = ProcessRunner::runBlocking("/bin/cat", {}, std::nullopt, std::nullopt, 10);
    EXPECT_EQ(none, (ProcessRunner::Output{0, {}, {}, false}));
}

TEST(ProcessRunnerTest, StatusStandardErrorAndEnvironmentAreThoseOfTheProgram) {
    const auto output = ProcessRunner::runBlocking(
        "/bin/sh", {"-c", "printf '%s' \"$ONLY\" >&2; printf '%s' \"${HOME-unset}\"; exit 3"},
        ProcessRunner::Environment{{"ONLY", "this"}});
    EXPECT_EQ(output.status, 3);
    EXPECT_EQ(textOf(output.stderr), "this");
    EXPECT_EQ(textOf(output.stdout), "unset");  // nothing of the application's environment
}

TEST(ProcessRunnerTest, ProgramsRunInASessionOfTheirOwnWithOnlyTheirStandardStreams) {
    const auto output = ProcessRunner::runBlocking(
        "/bin/sh", {"-c", "cut -d' ' -f6 /proc/$$/stat; echo $$; ls /proc/self/fd | sort -n | tr '\\n' ' '"});
    std::istringstream lines(output.text());
    std::string session, pid, descriptors;
    std::getline(lines, session);
    std::getline(lines, pid);
    std::getline(lines, descriptors);
    EXPECT_EQ(session, pid);
    EXPECT_EQ(descriptors, "0 1 2 3 ");  // 3 is ls's own listing of the folder
}

TEST(ProcessRunnerTest, TimeOutTerminatesTheProgram) {
    const auto started = steady_clock::now();
    const auto output = ProcessRunner::runBlocking("/bin/sleep", {"5"}, std::nullopt, std::nullopt, 1);
    EXPECT_TRUE(output.timedOut);
    EXPECT_EQ(output.status, 15);
    EXPECT_LT(steady_clock::now() - started, seconds(5));
}

TEST(ProcessRunnerTest, ZeroOrNegativeTimeOutTerminatesAtOnce) {
    for (double timeout : {0.0, -3.0}) {
        const auto output = ProcessRunner::runBlocking("/bin/sleep", {"5"}, std::nullopt, std::nullopt, timeout);
        EXPECT_TRUE(output.timedOut) << timeout;
        EXPECT_EQ(output.status, 15) << timeout;
    }
}

// A program ignoring SIGTERM, or a background child holding the pipes, is killed after the grace.
TEST(ProcessRunnerTest, StubbornProgramsAndPipeHoldersEndAfterTheGrace) {
    struct Case {
        const char* script;
        std::string expectedOutput;
    };
    const Case cases[] = {
        {"trap '' TERM; echo ready; sleep 100", "ready\n"},
        {"sleep 100 & echo x", "x\n"},
        {"trap '' TERM; (trap '' TERM; sleep 100) & exec sleep 100", ""},
    };
    for (const auto& c : cases) {
        const auto started = steady_clock::now();
        const auto output = ProcessRunner::runBlocking("/bin/sh", {"-c", c.script}, std::nullopt, std::nullopt, 1);
        const auto took = steady_clock::now() - started;
        EXPECT_TRUE(output.timedOut) << c.script;
        EXPECT_EQ(output.text(), c.expectedOutput) << c.script;
        EXPECT_GE(took, ProcessRunner::terminationGrace) << c.script;
        EXPECT_LT(took, hangLimit) << c.script;
    }
}

TEST(ProcessRunnerTest, OutputPastItsLimitStopsTheProgram) {
    // yes never ends by itself: only the limit stops it, well before the time-out.
    const auto completion = ProcessRunner::runBlockingWithEnding("/usr/bin/yes", {}, std::nullopt, std::nullopt, 60,
                                                                 65536);
    EXPECT_TRUE(completion.output.overflowed);
    EXPECT_FALSE(completion.output.timedOut);
    EXPECT_EQ(completion.output.stdout.size(), 65536u);
    const auto within = ProcessRunner::runBlockingWithEnding("/bin/echo", {"short"}, std::nullopt, std::nullopt, 10, 6);
    EXPECT_FALSE(within.output.overflowed);
    EXPECT_EQ(within.output.text(), "short\n");
}

TEST(ProcessRunnerTest, LargeOutputOnBothStreamsDoesNotDeadlock) {
    constexpr std::size_t size = 8 * 1024 * 1024;
    const auto output = ProcessRunner::runBlocking(
        "/bin/sh", {"-c", "head -c 8388608 /dev/zero | tr '\\0' e >&2 & head -c 8388608 /dev/zero | tr '\\0' o; wait"},
        std::nullopt, std::nullopt, 60);
    EXPECT_FALSE(output.timedOut);
    ASSERT_EQ(output.stdout.size(), size);
    ASSERT_EQ(output.stderr.size(), size);
    EXPECT_EQ(std::count(output.stdout.begin(), output.stdout.end(), 'o'), static_cast<std::ptrdiff_t>(size));
    EXPECT_EQ(std::count(output.stderr.begin(), output.stderr.end(), 'e'), static_cast<std::ptrdiff_t>(size));
}

TEST(ProcessRunnerTest, LargeInputIsFedWhileOutputIsDrained) {
    Bytes input(8 * 1024 * 1024);
    for (std::size_t index = 0; index < input.size(); ++index) input[index] = static_cast<std::uint8_t>(index * 31);
    const auto output = ProcessRunner::runBlocking("/bin/cat", {}, std::nullopt, input, 60);
    EXPECT_EQ(output.stdout, input);
}

TEST(ProcessRunnerTest, InputAProgramNeverReadsIsDropped) {
    const auto output = ProcessRunner::runBlocking("/bin/sh", {"-c", "exec 0<&-; echo done"}, std::nullopt,
                                                   Bytes(4 * 1024 * 1024, 'x'), 20);
    EXPECT_EQ(output.text(), "done\n");
    EXPECT_FALSE(output.timedOut);
}

TEST(ProcessRunnerTest, InvalidUTF8IsReplacedInTextOnly) {
    const auto output = ProcessRunner::runBlocking("/usr/bin/printf", {"a\\377b\\300\\257c"});
    EXPECT_EQ(output.stdout, (Bytes{'a', 0xFF, 'b', 0xC0, 0xAF, 'c'}));
    // One replacement per maximal invalid sequence: the stray byte and each byte of the
    // overlong pair.
    EXPECT_EQ(output.text(), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD\xEF\xBF\xBD" "c");
}

TEST(ProcessRunnerTest, ProgramsThatCannotStartFail) {
    for (const char* program : {"/nonexistent/program", "/etc", "", "echo"}) {
        try {
            ProcessRunner::runBlocking(program, {});
            ADD_FAILURE() << program;
        } catch (const ProcessRunner::Failure& failure) {
            EXPECT_EQ(failure.failureCase(), ProcessRunner::Failure::Case::cannotStart);
            EXPECT_FALSE(failure.text().empty());
        }
    }
}

TEST(ProcessRunnerTest, SignalEndingIsToldApart) {
    const auto killed = ProcessRunner::runBlockingWithEnding("/bin/sh", {"-c", "kill -9 $$"}, std::nullopt,
                                                             std::nullopt, 10);
    EXPECT_TRUE(killed.endedBySignal);
    EXPECT_EQ(killed.output.status, 9);
    EXPECT_FALSE(killed.output.timedOut);
    const auto exited = ProcessRunner::runBlockingWithEnding("/bin/sh", {"-c", "exit 9"}, std::nullopt, std::nullopt, 10);
    EXPECT_FALSE(exited.endedBySignal);
    EXPECT_EQ(exited.output.status, 9);
}

TEST(ProcessRunnerTest, AsynchronousRunCompletesOnTheCallersQueue) {
    auto queue = OmbryDispatch::SerialQueue::create("runner-test");
    std::promise<std::pair<bool, ProcessRunner::Output>> done;
    ProcessRunner::run("/bin/echo", {"async"}, std::nullopt, std::nullopt, 5, queue,
                       [&](OmbryLibrary::AsyncResult<ProcessRunner::Output> result) {
                           done.set_value({queue->isCurrent(), result.get()});
                       });
    auto future = done.get_future();
    ASSERT_EQ(future.wait_for(hangLimit), std::future_status::ready);
    const auto [onQueue, output] = future.get();
    EXPECT_TRUE(onQueue);
    EXPECT_EQ(output.text(), "async\n");

    std::promise<std::string> failed;
    ProcessRunner::run("/missing", {}, std::nullopt, std::nullopt, 5, queue,
                       [&](OmbryLibrary::AsyncResult<ProcessRunner::Output> result) {
                           try {
                               result.get();
                               failed.set_value("");
                           } catch (const ProcessRunner::Failure& failure) {
                               failed.set_value(failure.text());
                           }
                       });
    auto failedFuture = failed.get_future();
    ASSERT_EQ(failedFuture.wait_for(hangLimit), std::future_status::ready);
    EXPECT_NE(failedFuture.get(), "");
}

}  // namespace
