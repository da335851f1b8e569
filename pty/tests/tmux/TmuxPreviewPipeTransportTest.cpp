/*
 * Plays the remote tmux with short /bin/sh scripts, so a test can choose what reaches the
 * transport: a split opener, a wrong one, silence, a flood on standard error or a child that
 * ignores SIGTERM. Apart from the whitelist check, which starts no child, the tests create a
 * transport, attach a Recorder before start() or terminate() so no event is missed, and then wait
 * on what it recorded. The recorder's order list is the main evidence: output first, then "ended",
 * then how the child's exit was seen. Failures are read from the transport's diagnostic, not from
 * exceptions.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "OmbryLibrary/tests/support/ChildProcess.h"
#include "pty/tests/support/PTYTestSupport.h"
#include "pty/tests/support/TmuxPreviewRecorder.h"
#include "pty/tmux/TmuxControlCommand.h"
#include "pty/tmux/TmuxPaneSnapshotRequest.h"
#include "pty/tmux/TmuxPreviewPipeTransport.h"

namespace {

using namespace TermPTY::Testing::TmuxPreview;
namespace Command = TermPTY::TmuxControlCommand;
using OmbryLibrary::Testing::waitUntil;

const std::string openerText = "\033P1000p";
// printf's form of the opener.
const std::string openerPrintf = "printf '\\033P1000p'";

// The path is absolute because a bare "sh" is refused, and PATH is the whole environment, which
// the scripts need to find sleep, head and cat. No child runs until start() is called.
std::shared_ptr<Transport> shell(const std::string& script) {
    return Transport::create("/bin/sh", {"-c", script}, {{"PATH", "/usr/bin:/bin"}});
}

// The row count becomes an inclusive last line: 24 rows give -S 0 -E 23, and the three ids give
// the target $3:@1.%2.
std::string captureOf(std::uint16_t rows) {
    const auto text = TermPTY::TmuxPaneSnapshotRequest::make(3, 1, 2, rows).commandText();
    return {text.begin(), text.end()};
}

// Admission compares the whole text. A match on the start alone would let
// "detach-client\nsend-keys ..." carry a second command to tmux.
TEST(TmuxPreviewPipeTransport, AdmitsExactlyTheReadOnlyCommands) {
    const std::string capture = captureOf(24);
    // Pins the rendered form first. The hand-written captures below differ from it by small edits,
    // so if the rendering changed they would be refused for some other reason than the one they
    // test.
    ASSERT_EQ(capture, "capture-pane -p -S 0 -E 23 -t '$3:@1.%2'\n");
    const std::string guardedInput = [] {
        const std::string keys = "echo hi\r";
        const auto text = Command::guardedPaneInput(
            0, {reinterpret_cast<const std::uint8_t*>(keys.data()), keys.size()});
        return std::string(text.begin(), text.end());
    }();
    // The accepted captures sit on both ends of the row range, 1 and 256; 256 rows render as -E
    // 255, so -E 256 is the first one past it. The closing newline is part of a command: without
    // it, or with two, the text is refused.
    const struct {
        std::string text;
        bool admitted;
    } cases[] = {
        {std::string(Command::listWindows), true},
        {std::string(Command::listPanes), true},
        {"detach-client\n", true},
        {capture, true},
        {captureOf(1), true},
        {captureOf(256), true},
        {"detach-client", false},
        {"detach-client \n", false},
        {"DETACH-CLIENT\n", false},
        {"detach-client\n\n", false},
        {"detach-client\nsend-keys -t %0 x\n", false},
        {std::string(Command::listWindows.substr(0, Command::listWindows.size() - 1)), false},
        {"capture-pane -p -S 0 -E 256 -t '$3:@1.%2'\n", false},  // rows 257
        {"capture-pane -p -S 0 -E 23 -t $3:@1.%2'\n", false},    // a missing quote
        {"capture-pane -p -S 0 -E 23 -t '$+3:@1.%2'\n", false},  // a sign
        {"capture-pane -p -S 0 -E 23  -t '$3:@1.%2'\n", false},  // an extra space
        {"capture-pane -p -S 0 -E 23 -t '$3:@1.%2' \n", false},
        {"capture-pane -p -S 0 -E 023 -t '$3:@1.%2'\n", false},  // not the rendered form
        {"capture-pane -p -S 0 -E 23 -t '$3:@1.%2';kill-server\n", false},
        {guardedInput, false},
        {"send-keys -t %0 'echo hi' Enter\n", false},
        {"send-keys -H -t %0 41\n", false},
        {"kill-server\n", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Transport::isAdmittedCommand(bytesOf(c.text)), c.admitted) << c.text;
    }
}

// Covers a relative executable, an empty argument list, and a NUL byte inside an argument, an
// environment value and an environment name. The strings with a NUL are built with an explicit
// length, as a plain literal would be cut at the NUL and look valid.
TEST(TmuxPreviewPipeTransport, RefusesToSpawnWithEINVAL) {
    const struct {
        std::string executable;
        std::vector<std::string> arguments;
        Transport::Environment environment;
    } cases[] = {
        {"sh", {"-c", "true"}, {}},
        {"/bin/sh", {}, {}},
        {"/bin/sh", {"-c", std::string("true\0x", 6)}, {}},
        {"/bin/sh", {"-c", "true"}, {{"A", std::string("b\0c", 3)}}},
        {"/bin/sh", {"-c", "true"}, {{std::string("A\0B", 3), "c"}}},
    };
    for (const auto& c : cases) {
        auto transport = Transport::create(c.executable, c.arguments, c.environment);
        Recorder recorder(*transport);
        transport->start();
        ASSERT_TRUE(recorder.waitForFinish());
        const Report report = recorder.get();
        // With no child there is no exit status to deliver, so "unobservable" with the error
        // number takes the place of "exit".
        EXPECT_EQ(report.order, (std::vector<std::string>{"ended", "unobservable"}));
        EXPECT_EQ(report.unobservable, EINVAL);
        EXPECT_EQ(transport->diagnostic().failure,
                  (Transport::Failure{FailureCase::startFailed, EINVAL}));
    }
}

TEST(TmuxPreviewPipeTransport, DeliversTheOpenerAloneThenTheStreamUnchanged) {
    // The opener split over three writes arrives as one chunk; the first lines come after it.
    auto split = shell(
        "printf '\\033P1'; sleep 0.2; printf '000'; sleep 0.2; printf 'p'; "
        "sleep 0.2; printf 'line\\n'");
    Recorder splitRecorder(*split);
    // Opener and lines in one write give two chunks: the opener, then the rest.
    auto joined = shell(openerPrintf + "'%%begin 1 2 0\\n'");
    // The shell joins the two adjacent quoted strings into one printf format, and %% prints a
    // single %, hence the "%begin" expected below.
    Recorder joinedRecorder(*joined);
    split->start();
    joined->start();
    ASSERT_TRUE(splitRecorder.waitForFinish());
    ASSERT_TRUE(joinedRecorder.waitForFinish());
    EXPECT_EQ(splitRecorder.get().chunks, (std::vector<std::string>{openerText, "line\n"}));
    EXPECT_EQ(joinedRecorder.get().chunks,
              (std::vector<std::string>{openerText, "%begin 1 2 0\n"}));
    for (auto* recorder : {&splitRecorder, &joinedRecorder}) {
        EXPECT_EQ(recorder->get().order,
                  (std::vector<std::string>{"output", "output", "ended", "exit"}));
        // This is the raw wait status; 0 means a normal exit with code 0.
        EXPECT_EQ(recorder->get().status, 0);
    }
    EXPECT_EQ(split->diagnostic(), Transport::Diagnostic{});
}

// Bytes that differ from the opener give invalidOpener, even when only the last one does (q for
// p). Output that stops before the opener is complete gives startupEnded. In the last case the
// shell closes its standard output and lives on, so the end of the output is enough, without an
// exit.
TEST(TmuxPreviewPipeTransport, EndsOnABadOrMissingOpener) {
    const struct {
        std::string script;
        FailureCase failure;
    } cases[] = {
        {"printf 'Welcome!\\n'; sleep 30", FailureCase::invalidOpener},
        {"printf '\\033P1000q'; sleep 30", FailureCase::invalidOpener},
        {"exit 3", FailureCase::startupEnded},
        {"printf '\\033P10'; exit 0", FailureCase::startupEnded},
        {"exec 1>&-; sleep 30", FailureCase::startupEnded},
    };
    // The first case also makes what every transport shares (the exit watch's queue).
    std::optional<std::set<int>> descriptors;
    for (const auto& c : cases) {
        {
            // The inner scope destroys the transport and recorder before the descriptors are read.
            // Otherwise the baseline taken after the first case could hold that case's own pipes
            // and hide a leak.
            auto transport = shell(c.script);
            Recorder recorder(*transport);
            transport->start();
            ASSERT_TRUE(recorder.waitForFinish()) << c.script;
            const Report report = recorder.get();
            // Bytes of a wrong or partial opener are kept back and never delivered as output.
            EXPECT_TRUE(report.chunks.empty()) << c.script;
            EXPECT_EQ(report.order, (std::vector<std::string>{"ended", "exit"})) << c.script;
            EXPECT_EQ(failureOf(*transport), c.failure) << c.script;
        }
        if (!descriptors) descriptors = TermPTY::Testing::Process::openDescriptors(::getpid());
    }
    // Every child was reaped (its exit was delivered) and every pipe closed: nothing is open
    // that was not open after the first case.
    EXPECT_TRUE(waitUntil([&] {
        // std::includes needs sorted ranges, which std::set gives. It asks only that nothing new
        // is open, so having fewer descriptors than the baseline also passes.
        const auto now = TermPTY::Testing::Process::openDescriptors(::getpid());
        return std::includes(descriptors->begin(), descriptors->end(), now.begin(), now.end());
    }));
}

// exec turns the shell into sleep itself, so the signal hits the one child and shows up in its
// wait status.
TEST(TmuxPreviewPipeTransport, EndsASilentChildAfterTheStartupTimeout) {
    auto transport = shell("exec sleep 30");
    Recorder recorder(*transport);
    transport->start();
    // The wait is shorter than the child's 30 seconds, so a finish seen here cannot come from
    // sleep running out.
    ASSERT_TRUE(recorder.waitForFinish(20000ms));
    EXPECT_EQ(failureOf(*transport), FailureCase::startupTimedOut);
    const Report report = recorder.get();
    EXPECT_EQ(report.order, (std::vector<std::string>{"ended", "exit"}));
    ASSERT_TRUE(report.status);
    EXPECT_TRUE(WIFSIGNALED(*report.status));
    EXPECT_EQ(WTERMSIG(*report.status), SIGTERM);
}

// The limit is inclusive: 65536 bytes pass and one more ends the transport.
TEST(TmuxPreviewPipeTransport, CountsStandardErrorUpToItsLimit) {
    const struct {
        std::size_t bytes;
        std::optional<FailureCase> failure;
    } cases[] = {{65536, std::nullopt}, {65537, FailureCase::diagnosticsLimit}};
    for (const auto& c : cases) {
        auto transport = shell("head -c " + std::to_string(c.bytes) + " /dev/zero >&2; " +
                               openerPrintf + "; exec sleep 30");
        Recorder recorder(*transport);
        transport->start();
        // Within the limit nothing ends the child, so the test does. It first waits for both the
        // opener and the full count, because output and standard error come through separate pipes
        // and either may be read first.
        if (!c.failure) {
            ASSERT_TRUE(recorder.waitForOutput(openerText));
            ASSERT_TRUE(
                waitUntil([&] { return transport->diagnostic().receivedBytes == c.bytes; }));
            transport->terminate();
        }
        ASSERT_TRUE(recorder.waitForFinish());
        EXPECT_EQ(failureOf(*transport), c.failure) << c.bytes;
        // The count stops at the limit: 65537 bytes sent still read as 65536.
        EXPECT_EQ(transport->diagnostic().receivedBytes, 65536u);
    }
}

TEST(TmuxPreviewPipeTransport, WritesOnlyAdmittedCommandsAndOnlyAfterTheOpener) {
    // A child that never prints the opener takes nothing, not even an admitted command.
    auto silent = shell("echo up >&2; exec sleep 30");
    Recorder recorder(*silent);
    silent->start();
    // The byte on standard error proves the shell is running, so the refusal that follows is due
    // to the missing opener and not to a child that has yet to start.
    ASSERT_TRUE(waitUntil([&] { return silent->diagnostic().receivedBytes > 0; }));
    EXPECT_FALSE(silent->admitInput(bytesOf(Command::detachClient)));
    silent->terminate();
    ASSERT_TRUE(recorder.waitForFinish());
    EXPECT_TRUE(recorder.get().chunks.empty());

    // cat sends back whatever reaches the child's standard input, which makes the recorded output
    // a log of what was really written.
    auto echo = shell(openerPrintf + "; exec cat");
    Recorder echoRecorder(*echo);
    echo->start();
    ASSERT_TRUE(echoRecorder.waitForOutput(openerText));
    EXPECT_FALSE(echo->admitInput(bytesOf("send-keys -t %0 x Enter\n")));
    EXPECT_TRUE(echo->admitInput(bytesOf(Command::listPanes)));
    const std::string capture = captureOf(24);
    EXPECT_TRUE(echo->admitInput(bytesOf(capture)));
    ASSERT_TRUE(echoRecorder.waitForOutput(capture));
    // Comparing the whole output also shows that the refused send-keys left no trace: it was
    // offered first, so its echo would stand before listPanes.
    EXPECT_EQ(echoRecorder.get().output, openerText + std::string(Command::listPanes) + capture);
    echo->terminate();
    // Input closes as soon as terminate() is called, although the opener was seen and this same
    // command is otherwise admitted.
    EXPECT_FALSE(echo->admitInput(bytesOf(Command::detachClient)));
    ASSERT_TRUE(echoRecorder.waitForFinish());
}

// The script appends to the file, so a second child would leave a second "started" line.
TEST(TmuxPreviewPipeTransport, StartsOneChildAndNoneAfterTerminate) {
    TermPTY::Testing::Process::TemporaryFolder folder;
    const auto marks = (folder.path / "marks").string();
    auto twice = shell("echo started >> '" + marks + "'");
    Recorder twiceRecorder(*twice);
    twice->start();
    twice->start();
    ASSERT_TRUE(twiceRecorder.waitForFinish());
    std::ifstream in(marks);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(all, "started\n");

    auto never = shell("echo never >> '" + marks + "-never'");
    Recorder neverRecorder(*never);
    never->terminate();
    never->start();
    // Terminating before the start yields "ended" alone, with neither "exit" nor "unobservable"
    // after it, so the test waits for exactly that list.
    ASSERT_TRUE(neverRecorder.report.waitFor(
        [](const Report& r) { return r.order == std::vector<std::string>{"ended"}; }));
    EXPECT_FALSE(std::filesystem::exists(marks + "-never"));
}

// An ignored signal stays ignored across exec, so in the second case sleep ignores SIGTERM as the
// shell did and only SIGKILL ends it. The trap is set before the opener is printed, so seeing the
// opener means it is in place.
TEST(TmuxPreviewPipeTransport, TerminateSendsSIGTERMThenSIGKILL) {
    const struct {
        std::string script;
        int signal;
    } cases[] = {
        {openerPrintf + "; exec sleep 30", SIGTERM},
        {"trap '' TERM; " + openerPrintf + "; exec sleep 30", SIGKILL},
    };
    for (const auto& c : cases) {
        auto transport = shell(c.script);
        Recorder recorder(*transport);
        transport->start();
        ASSERT_TRUE(recorder.waitForOutput(openerText));
        transport->terminate();
        // A repeated call must add no event; the order below still holds one "ended" and one
        // "exit".
        transport->terminate();
        ASSERT_TRUE(recorder.waitForFinish());
        const Report report = recorder.get();
        EXPECT_EQ(report.order, (std::vector<std::string>{"output", "ended", "exit"}));
        ASSERT_TRUE(report.status);
        EXPECT_TRUE(WIFSIGNALED(*report.status));
        EXPECT_EQ(WTERMSIG(*report.status), c.signal);
        // An end that was asked for is not a failure, even when it took SIGKILL.
        EXPECT_EQ(transport->diagnostic().failure, std::nullopt);
    }
}

TEST(TmuxPreviewPipeTransport, ReleaseKillsARunningChild) {
    TermPTY::Testing::Process::TemporaryFolder folder;
    const auto pidFile = (folder.path / "pid").string();
    // The pid is written before the opener, so the file is complete once the opener arrives, and
    // exec keeps that pid for sleep.
    auto transport = shell("echo $$ > '" + pidFile + "'; " + openerPrintf + "; exec sleep 30");
    Recorder recorder(*transport);
    transport->start();
    ASSERT_TRUE(recorder.waitForOutput(openerText));
    pid_t pid = 0;
    std::ifstream(pidFile) >> pid;
    ASSERT_GT(pid, 0);
    // Drops the test's reference without calling terminate(), so the release itself has to end the
    // child.
    transport.reset();
    // Nobody reaps it now but the exit watch, which has let go; the process must end.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    bool gone = false;
    while (!gone && std::chrono::steady_clock::now() < deadline) {
        std::ifstream status("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        std::getline(status, line);
        // An empty line means the process entry is gone. A state of Z after the bracketed name, as
        // in "1234 (sleep) Z", is a process that has ended but is not yet reaped, which counts
        // too. The 20 second deadline is below sleep's 30, so the child cannot pass by finishing
        // on its own.
        gone = line.empty() || line.find(") Z") != std::string::npos;
        if (!gone) std::this_thread::sleep_for(10ms);
    }
    EXPECT_TRUE(gone);
}

}  // namespace
