/*
 * Runs real programs on pseudo-terminals through PTYProcess and checks their output, echo,
 * environment, exit, signals and flow control. A typical test creates the process, attaches a
 * Recorder, calls start, writes input and waits for a text or for the end before it looks at what
 * was recorded. Callbacks are put in place before start so that no output is missed. Tests with a
 * lot of output set their own onOutput, which keeps only counts, digests or a short tail, and use
 * the recorder for the end and the exit.
 */
#include "pty/process/PTYProcess.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "pty/tests/support/PTYTestSupport.h"

using namespace std::chrono_literals;
using namespace TermPTY::Testing::Process;
using TermPTY::PTYProcess;
using TermPTY::SessionTransport;

namespace {

// Omits the last argument of create, with which a missing working directory is accepted. The
// directory test passes true there and expects EINVAL for the same std::nullopt.
std::shared_ptr<PTYProcess> spawnShell(const std::string& script, PTYProcess::Environment environment = {}) {
    return PTYProcess::create("/bin/sh", {"sh", "-c", script}, gridSize, std::nullopt, std::move(environment));
}

// A program ended by a signal gives -1, which no real exit code can equal, so it never passes for
// a normal exit.
int exitCode(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

template <typename Condition>
bool waitUntil(std::chrono::milliseconds limit, Condition condition) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The condition is tested before the clock, so one that already holds succeeds even with a
    // limit of zero, and one that came true during the last sleep still counts.
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// FNV-1a over a byte stream.
struct Digest {
    std::uint64_t value = 1469598103934665603ull;
    // The result depends on the bytes and their order but not on how they are split between calls.
    // A file hashed in one piece can therefore be compared with output that arrives in chunks.
    void add(const std::uint8_t* data, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i) value = (value ^ data[i]) * 1099511628211ull;
    }
};

// A file of printable bytes without line feeds (they pass the terminal's output processing
// unchanged), and the digest of its contents.
Digest writePrintableFile(const std::filesystem::path& file, std::size_t size) {
    std::ofstream out(file, std::ios::binary);
    std::vector<std::uint8_t> block(size);
    std::uint32_t state = 12345;
    for (auto& byte : block) {
        // Unsigned arithmetic wraps by definition, so the fixed start value yields the same bytes
        // on every run.
        state = state * 1103515245u + 12345u;
        // The remainder is 0 to 93, so the bytes run from 32, a space, to 125, a closing brace. No
        // control character can occur that the terminal would translate or act on. The upper bits
        // are used because the low bits of such a generator repeat after short periods.
        byte = static_cast<std::uint8_t>(' ' + (state >> 16) % 94);
    }
    Digest digest;
    digest.add(block.data(), block.size());
    out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size()));
    // The stream is closed as the function returns, so the file is complete on disk before a
    // caller starts the program that reads it.
    return digest;
}

}  // namespace

// The name is both the program's file name and the suffix of the generated test's name, so it may
// hold only characters that GoogleTest allows there. The arguments begin with argv[0].
struct ShellCase {
    const char* name;
    std::vector<std::string> arguments;
};

class PTYProcessShell : public ::testing::TestWithParam<ShellCase> {};

TEST_P(PTYProcessShell, RunsACommandEchoesInputAndReportsItsExitOnce) {
    const auto& shell = GetParam();
    std::string path = "/usr/bin/" + std::string(shell.name);
    if (::access(path.c_str(), X_OK) != 0) path = "/bin/" + std::string(shell.name);
    // Gives the shells a home of their own, so they neither read nor change the files of the user
    // who runs the tests. Declared before the process, it is also destroyed after it.
    TemporaryFolder home;
    PTYProcess::Environment environment{{"HOME", home.path.string()},
                                        {"PATH", "/usr/bin:/bin"},
                                        {"XDG_CONFIG_HOME", (home.path / "config").string()},
                                        {"XDG_DATA_HOME", (home.path / "data").string()},
                                        {"XDG_CACHE_HOME", (home.path / "cache").string()}};
    auto process = PTYProcess::create(path, shell.arguments, gridSize, home.path.string(), environment, true);
    auto recorder = Recorder::attach(*process);
    process->start();
    // The typed line holds the words with a space between them and a separate format, so its echo
    // cannot match "left-right". Only printf's output can.
    process->write("printf '%s-%s\\n' left right\n");
    EXPECT_TRUE(recorder->waitForOutput("left-right")) << recorder->read([](Recorder& r) { return r.output; });
    // The typed line comes back as the terminal's echo.
    EXPECT_TRUE(recorder->waitForOutput("' left right"));
    process->write("exit 3\n");
    ASSERT_TRUE(recorder->waitForEnd());
    // Leaves time for a second exit report to show up before the events are compared.
    std::this_thread::sleep_for(20ms);
    auto r = recorder->snapshot();
    EXPECT_EQ(r.events, (std::vector<std::string>{"ended", "exit"}));
    ASSERT_EQ(r.exits.size(), 1u);
    EXPECT_EQ(exitCode(r.exits[0]), 3);
}

INSTANTIATE_TEST_SUITE_P(
    RealShells, PTYProcessShell,
    ::testing::Values(ShellCase{"bash", {"bash", "--norc", "--noprofile", "-i"}},
                      ShellCase{"zsh", {"zsh", "-f", "-i"}},
                      ShellCase{"fish", {"fish", "--no-config", "-i"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PTYProcess, ALargeFileArrivesCompleteAndInOrder) {
    TemporaryFolder folder;
    auto file = folder.path / "data";
    // This is 25,165,824 + 12,345 = 25,178,169 bytes. The odd total makes the file end partway
    // through a block, so a lost last piece would be noticed.
    const std::size_t size = 24 * 1024 * 1024 + 12345;
    const Digest expected = writePrintableFile(file, size);
    auto process = PTYProcess::create("/bin/cat", {"cat", file.string()}, gridSize, std::nullopt, {});
    auto recorder = Recorder::attach(*process);
    auto digest = std::make_shared<Digest>();
    auto received = std::make_shared<std::size_t>(0);
    auto largest = std::make_shared<std::size_t>(0);
    // The callback owns its counters jointly with the test, so they live as long as either needs
    // them. They are plain values because the test reads them only after the end has been
    // reported.
    process->onOutput = [digest, received, largest](SessionTransport::Bytes bytes) {
        digest->add(bytes.data(), bytes.size());
        *received += bytes.size();
        *largest = std::max(*largest, bytes.size());
    };
    process->start();
    ASSERT_TRUE(recorder->waitForEnd(60000ms));
    EXPECT_EQ(*received, size);
    EXPECT_EQ(digest->value, expected.value);
    // However fast the file comes, one delivery may not exceed the read buffer.
    EXPECT_LE(*largest, PTYProcess::readBufferSize);
    EXPECT_EQ(exitCode(recorder->read([](Recorder& r) { return r.exits.at(0); })), 0);
}

TEST(PTYProcess, YesThroughHeadArrivesCompleteWithTerminalLineEnds) {
    // Thousands of reads of a flood, each "y\n" translated by the terminal; more would only
    // measure the pty's rate (100 MiB took a minute on two loaded cores).
    constexpr std::size_t mebibytes = 16;
    // Here head lets 16,777,216 bytes through, which is 8,388,608 lines of two bytes. With a
    // carriage return added to each line, 25,165,824 bytes should arrive.
    auto process =
        spawnShell("yes | head -c " + std::to_string(mebibytes) + "M", {{"PATH", "/usr/bin:/bin"}});
    auto recorder = Recorder::attach(*process);
    struct Check {
        std::size_t received = 0;
        std::size_t mismatches = 0;
    };
    auto check = std::make_shared<Check>();
    process->onOutput = [check](SessionTransport::Bytes bytes) {
        static constexpr char pattern[3] = {'y', '\r', '\n'};
        for (std::uint8_t byte : bytes) {
            // The position is counted over all deliveries, so a chunk may end in the middle of a
            // line. After four bytes, 4 % 3 is 1 and a carriage return is expected next.
            if (byte != static_cast<std::uint8_t>(pattern[check->received % 3])) ++check->mismatches;
            ++check->received;
        }
    };
    process->start();
    ASSERT_TRUE(recorder->waitForEnd(120000ms));
    // Each "y\n" leaves the terminal as "y\r\n".
    EXPECT_EQ(check->received, mebibytes * 1024 * 1024 / 2 * 3);
    EXPECT_EQ(check->mismatches, 0u);
}

TEST(PTYProcess, ResizeReachesTheProgram) {
    auto process = PTYProcess::create("/bin/bash", {"bash", "--norc", "--noprofile"}, gridSize,
                                      std::nullopt, {{"PATH", "/usr/bin:/bin"}});
    auto recorder = Recorder::attach(*process);
    process->start();
    // The empty quotes stay in the echoed command line but vanish from what echo prints, so
    // "first-done" matches the output alone. It also shows that the first stty has finished before
    // the size changes.
    process->write("stty size; echo first\"\"-done\n");
    ASSERT_TRUE(recorder->waitForOutput("first-done\r\n"));
    EXPECT_NE(recorder->read([](Recorder& r) { return r.output; }).find("24 80"), std::string::npos);
    // The size is given as columns, then rows, while stty prints rows first. That is why 132 by 50
    // is looked for as "50 132".
    process->resize({132, 50, 1056, 800});
    process->write("stty size; exit\n");
    ASSERT_TRUE(recorder->waitForEnd());
    EXPECT_NE(recorder->read([](Recorder& r) { return r.output; }).find("50 132"), std::string::npos);
}

TEST(PTYProcess, EnvironmentCarriesTheTerminalVariables) {
    struct Case {
        PTYProcess::Environment given;
        const char* expectedLang;
    };
    // A TERM from the caller is replaced, a LANG from the caller is kept, and a missing LANG
    // becomes en_US.UTF-8.
    for (const auto& c : {Case{{{"TERM", "dumb"}, {"LANG", "en_GB.UTF-8"}}, "en_GB.UTF-8"},
                          Case{{}, "en_US.UTF-8"},
                          Case{{{"LANG", ""}}, ""}}) {
        auto process = PTYProcess::create("/usr/bin/env", {"env"}, gridSize, std::nullopt, c.given);
        auto recorder = Recorder::attach(*process);
        process->start();
        ASSERT_TRUE(recorder->waitForEnd());
        std::string output = recorder->read([](Recorder& r) { return r.output; });
        EXPECT_NE(output.find("TERM=xterm-256color\r\n"), std::string::npos) << output;
        EXPECT_NE(output.find("COLORTERM=truecolor\r\n"), std::string::npos);
        EXPECT_NE(output.find("TERM_PROGRAM=Ombry\r\n"), std::string::npos);
        EXPECT_NE(output.find("TERM_PROGRAM_VERSION=0.0.1\r\n"), std::string::npos);
        // Searching up to the line end compares the whole value, so a longer one with the same
        // beginning does not match.
        EXPECT_NE(output.find("LANG=" + std::string(c.expectedLang) + "\r\n"), std::string::npos) << output;
        EXPECT_EQ(output.find("TERM=dumb"), std::string::npos);
    }
}

TEST(PTYProcess, WorkingDirectoryRulesAndSpawnFailures) {
    struct Case {
        std::optional<std::string> directory;
        int expectedError;
    };
    // The explicit length keeps the bytes after the NUL: four for "/tmp", one for the NUL and two
    // for "/x". Without it the string would stop at "/tmp", which is a valid directory.
    std::string withNul("/tmp\0/x", 7);
    // With the last argument true, a directory that is missing, relative or holds a NUL is refused
    // with EINVAL. An absolute path that does not exist gives ENOENT.
    for (const auto& c : {Case{std::nullopt, EINVAL}, Case{"relative", EINVAL}, Case{withNul, EINVAL},
                          Case{"/nonexistent/ombry-dir", ENOENT}}) {
        try {
            PTYProcess::create("/bin/pwd", {"pwd"}, gridSize, c.directory, {}, true);
            // Reached only when create returns without throwing, which would otherwise go
            // unnoticed.
            ADD_FAILURE() << "spawned";
        } catch (const PTYProcess::SpawnError& error) {
            EXPECT_EQ(error.kind(), PTYProcess::SpawnError::Case::failed);
            EXPECT_EQ(error.error(), c.expectedError);
        }
    }
    TemporaryFolder folder;
    auto process = PTYProcess::create("/bin/pwd", {"pwd"}, gridSize, folder.path.string(), {}, true);
    auto recorder = Recorder::attach(*process);
    process->start();
    ASSERT_TRUE(recorder->waitForEnd());
    EXPECT_EQ(recorder->read([](Recorder& r) { return r.output; }), folder.path.string() + "\r\n");
}

TEST(PTYProcess, ExitStatusesAndSignalsAreReportedOnceAfterTheOutputEnds) {
    struct Case {
        std::string executable;
        std::vector<std::string> arguments;
        bool signalled;
        int value;
    };
    // A program that cannot be run is no SpawnError here. The process starts, and then reports
    // exit code 127, the code shells use for a command not found.
    for (const auto& c : {Case{"/bin/sh", {"sh", "-c", "echo bye; exit 7"}, false, 7},
                          Case{"/bin/sh", {"sh", "-c", "kill -TERM $$"}, true, SIGTERM},
                          Case{"/nonexistent/program", {"program"}, false, 127}}) {
        auto process = PTYProcess::create(c.executable, c.arguments, gridSize, std::nullopt, {});
        auto recorder = Recorder::attach(*process);
        process->start();
        // The second start must change nothing. Were the process started twice, the events below
        // could hold a second end or exit.
        process->start();
        ASSERT_TRUE(recorder->waitForEnd());
        std::this_thread::sleep_for(30ms);
        auto r = recorder->snapshot();
        EXPECT_EQ(r.events, (std::vector<std::string>{"ended", "exit"})) << c.arguments.back();
        ASSERT_EQ(r.exits.size(), 1u);
        int status = r.exits[0];
        if (c.signalled) {
            EXPECT_TRUE(WIFSIGNALED(status));
            EXPECT_EQ(WTERMSIG(status), c.value);
        } else {
            EXPECT_EQ(exitCode(status), c.value);
        }
    }
}

TEST(PTYProcess, AnExitBeforeStartIsDeliveredAfterStartWithItsOutput) {
    auto process = spawnShell("echo early-bird");
    auto recorder = Recorder::attach(*process);
    for (int i = 0; i < 500 && ::kill(process->pid(), 0) == 0; ++i) {
        // Signal 0 still reaches a zombie, so kill alone cannot tell that the program has ended.
        // With WNOHANG, waitid also returns 0 when nothing has ended and leaves si_pid at 0, hence
        // the comparison with the pid. WNOWAIT leaves the child for the process to reap.
        siginfo_t info{};
        if (::waitid(P_PID, static_cast<id_t>(process->pid()), &info, WEXITED | WNOWAIT | WNOHANG) == 0 &&
            info.si_pid == process->pid())
            break;
        std::this_thread::sleep_for(2ms);
    }
    std::this_thread::sleep_for(50ms);
    // The program is over and its output is waiting, yet nothing may be reported until start is
    // called.
    EXPECT_TRUE(recorder->read([](Recorder& r) { return r.events.empty(); }));
    process->start();
    ASSERT_TRUE(recorder->waitForEnd());
    auto r = recorder->snapshot();
    EXPECT_EQ(r.output, "early-bird\r\n");
    EXPECT_EQ(r.events, (std::vector<std::string>{"ended", "exit"}));
}

TEST(PTYProcess, ABackgroundHolderOfTheTerminalDelaysTheEnd) {
    // The background subshell inherits the ignored SIGHUP, which would otherwise end it when the
    // session's leading shell exits. It keeps the terminal open for another 0.3 seconds, so both
    // the end and the exit must wait until "late" has been read.
    auto process = spawnShell("trap '' HUP; (sleep 0.3; echo late) & echo early",
                              {{"PATH", "/usr/bin:/bin"}});
    auto recorder = Recorder::attach(*process);
    process->start();
    ASSERT_TRUE(recorder->waitForEnd());
    auto r = recorder->snapshot();
    EXPECT_NE(r.output.find("early"), std::string::npos);
    EXPECT_NE(r.output.find("late"), std::string::npos);
    EXPECT_EQ(r.events, (std::vector<std::string>{"ended", "exit"}));
    ASSERT_EQ(r.exits.size(), 1u);
    // The status is that of the shell, which left with 0 well before the subshell finished.
    EXPECT_EQ(exitCode(r.exits[0]), 0);
}

TEST(PTYProcess, InputEchoesThroughCat) {
    auto process = PTYProcess::create("/bin/cat", {"cat"}, gridSize, std::nullopt, {});
    auto recorder = Recorder::attach(*process);
    process->start();
    process->write("hello\n");
    // The text appears twice, first as the terminal's echo of the typed line and then as cat's
    // copy of it.
    ASSERT_TRUE(recorder->waitForOutput("hello\r\nhello\r\n"));
    // Empty input is admitted and, as the count at the end shows, not reported as a rejection.
    EXPECT_TRUE(process->admitInput(std::span<const std::uint8_t>()));
    std::string admitted = "admitted\n";
    EXPECT_TRUE(process->admitInput({reinterpret_cast<const std::uint8_t*>(admitted.data()), admitted.size()}));
    ASSERT_TRUE(recorder->waitForOutput("admitted\r\nadmitted\r\n"));
    // The terminal takes this byte as end of file only at the start of a line. After an unfinished
    // line it would merely pass on what was typed, and cat would keep running.
    process->write("\x04");  // end of file for cat
    ASSERT_TRUE(recorder->waitForEnd());
    EXPECT_EQ(recorder->read([](Recorder& r) { return r.rejections; }), 0);
}

TEST(PTYProcess, WritesOverTheLimitOrAfterTheExitAreRejectedAndReported) {
    auto process = PTYProcess::create("/bin/cat", {"cat"}, gridSize, std::nullopt, {});
    auto recorder = Recorder::attach(*process);
    process->start();
    // One byte over the limit is the smallest input that has to be refused.
    std::vector<std::uint8_t> tooMuch(TermPTY::PTYWriter::maximumWaitingBytes + 1, 'a');
    process->write(tooMuch);
    // The count is read with no wait, so the rejection must be reported before write returns.
    EXPECT_EQ(recorder->read([](Recorder& r) { return r.rejections; }), 1);
    EXPECT_FALSE(process->admitInput(tooMuch));
    EXPECT_EQ(recorder->read([](Recorder& r) { return r.rejections; }), 2);
    process->write(std::span<const std::uint8_t>());
    EXPECT_EQ(recorder->read([](Recorder& r) { return r.rejections; }), 2);

    // This ends cat only if nothing of the refused input reached the terminal, since even one 'a'
    // would leave an unfinished line before it.
    process->write("\x04");
    ASSERT_TRUE(recorder->waitForEnd());
    process->write("late\n");
    std::string late = "late";
    EXPECT_FALSE(process->admitInput({reinterpret_cast<const std::uint8_t*>(late.data()), late.size()}));
    // Two rejections came from the oversized inputs and two from the writes after the end. The
    // empty write added none.
    EXPECT_EQ(recorder->read([](Recorder& r) { return r.rejections; }), 4);
    EXPECT_EQ(process->masterDescriptor(), -1);
    EXPECT_FALSE(process->foregroundProcessGroup().has_value());
}

TEST(PTYProcess, NoDescriptorOfTheApplicationReachesTheChild) {
    // This descriptor and both ends of the pipe would stay open across an exec, so they would show
    // up in cat unless the spawn keeps them out.
    int leaky = ::open("/dev/null", O_RDONLY);  // no close-on-exec
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    auto process = PTYProcess::create("/bin/cat", {"cat"}, gridSize, std::nullopt, {});
    auto recorder = Recorder::attach(*process);
    process->start();
    process->write("ready\n");
    ASSERT_TRUE(recorder->waitForOutput("ready\r\nready\r\n"));  // cat runs: the exec is done
    EXPECT_EQ(openDescriptors(process->pid()), (std::set<int>{0, 1, 2}));
    ::close(leaky);
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    process->terminate();
    ASSERT_TRUE(recorder->waitForEnd());
}

TEST(PTYProcess, TerminateHangsUpAProgramThatIgnoresSIGTERMAndSignalsOnlyOnce) {
    // The ignored SIGTERM and the trapped SIGHUP keep the shell alive, so the number of "hangup"
    // lines shows how many signals came. The short sleeps let the shell get to its trap quickly.
    auto process = spawnShell("trap '' TERM; trap 'echo hangup' HUP; echo ready; "
                              "while :; do sleep 0.02; done",
                              {{"PATH", "/usr/bin:/bin"}});
    auto recorder = Recorder::attach(*process);
    process->start();
    ASSERT_TRUE(recorder->waitForOutput("ready"));
    EXPECT_TRUE(process->foregroundProcessGroup().has_value());
    process->terminate();
    ASSERT_TRUE(recorder->waitForOutput("hangup"));
    // Still running (it trapped the hang-up), yet the queries answer none after terminate.
    EXPECT_FALSE(process->foregroundProcessGroup().has_value());
    EXPECT_FALSE(process->isInputHidden().has_value());
    EXPECT_FALSE(process->wakeShellIfForeground());
    process->terminate();
    std::this_thread::sleep_for(200ms);
    std::string output = recorder->read([](Recorder& r) { return r.output; });
    // The first and last positions agree only when the text occurs once. That it occurs at all was
    // settled by the earlier wait.
    EXPECT_EQ(output.find("hangup"), output.rfind("hangup"));  // one SIGHUP only
    ::kill(process->pid(), SIGKILL);
    ASSERT_TRUE(recorder->waitForEnd());

    // Interactive bash ignores SIGTERM; the hang-up ends it.
    auto bash = PTYProcess::create("/bin/bash", {"bash", "--norc", "--noprofile", "-i"}, gridSize,
                                   std::nullopt, {{"PATH", "/usr/bin:/bin"}});
    auto bashRecorder = Recorder::attach(*bash);
    bash->start();
    // The echoed line holds the sum and not its result, so "42" can come only from bash having run
    // the command.
    bash->write("PS1='prompt> '; echo $((40+2))\n");
    // Signal only once bash waits at its next prompt: a hang-up that arrives while it is still
    // between commands can be left pending until more input comes.
    ASSERT_TRUE(bashRecorder->waitFor(
        [](Recorder& r) {
            // The prompt text is also part of the echoed assignment, so it is searched for only
            // after the answer. There it can only be the prompt bash prints next.
            const auto answer = r.output.find("42\r\n");
            return answer != std::string::npos && r.output.find("prompt> ", answer) != std::string::npos;
        },
        std::chrono::milliseconds(20000)));
    ::kill(bash->pid(), SIGTERM);
    bash->terminate();
    ASSERT_TRUE(bashRecorder->waitForEnd());
    int status = bashRecorder->read([](Recorder& r) { return r.exits.at(0); });
    EXPECT_TRUE(WIFSIGNALED(status) || WIFEXITED(status));
    // Bash may end by the signal or exit on its own account. If a signal ended it, that must be
    // the hang-up and not the SIGTERM sent just before.
    if (WIFSIGNALED(status)) {
        EXPECT_EQ(WTERMSIG(status), SIGHUP);
    }
}

TEST(PTYProcess, PasswordPromptsHideInput) {
    struct Case {
        const char* modes;
        bool hidden;
    };
    // Echo switched off counts as hidden input only while the terminal still collects whole lines.
    // In raw mode it does not, since programs that draw their own input line turn echo off as
    // well.
    for (const auto& c : {Case{"-echo", true}, Case{"raw -echo", false}, Case{"echo", false}}) {
        auto process = spawnShell(std::string("stty ") + c.modes + "; echo ready; read line",
                                  {{"PATH", "/usr/bin:/bin"}});
        auto recorder = Recorder::attach(*process);
        process->start();
        // The script prints "ready" after stty has returned, so the modes are set by the time they
        // are queried.
        ASSERT_TRUE(recorder->waitForOutput("ready"));
        EXPECT_EQ(process->isInputHidden(), std::optional<bool>(c.hidden)) << c.modes;
        process->terminate();
        ASSERT_TRUE(recorder->waitForEnd());
    }
}

TEST(PTYProcess, WakeShellSignalsAForegroundShellOnly) {
    auto process = PTYProcess::create("/bin/bash", {"bash", "--norc", "--noprofile"}, gridSize,
                                      std::nullopt, {{"PATH", "/usr/bin:/bin"}});
    auto recorder = Recorder::attach(*process);
    process->start();
    // The quotes keep the terminal's echo of the command line from matching the outputs.
    process->write("trap 'echo wo\"\"ken' WINCH; echo ar\"\"med\n");
    ASSERT_TRUE(recorder->waitForOutput("armed\r\n"));
    EXPECT_EQ(process->isShellForeground(), std::optional<bool>(true));
    // The signal sent is SIGWINCH, which the trap set above answers with "woken".
    EXPECT_TRUE(process->wakeShellIfForeground());
    // Gives bash another command to read, so the test does not depend on the trap running while
    // bash sits waiting for input.
    process->write("echo after\n");
    ASSERT_TRUE(recorder->waitForOutput("woken"));
    process->write("exit\n");
    ASSERT_TRUE(recorder->waitForEnd());
    EXPECT_FALSE(process->wakeShellIfForeground());
    // After the end the answer is no value, which differs from false, the answer for a shell that
    // is not in the foreground.
    EXPECT_FALSE(process->isShellForeground().has_value());
}

TEST(PTYProcess, LoginShellStartsTheUsersShellUnderItsLoginName) {
    TemporaryFolder folder;
    auto process = PTYProcess::loginShell(gridSize, folder.path.string(), {{"HOME", folder.path.string()}});
    auto recorder = Recorder::attach(*process);
    process->start();
    // The echo shows $0 unexpanded, so "name=-..." can come only from the shell itself.
    process->write("echo \"name=$0\"; pwd; exit\n");
    ASSERT_TRUE(recorder->waitForEnd());
    std::string shell = PTYProcess::defaultShellPath();
    // A login shell is started with a dash before its name, so "/bin/bash" becomes "-bash". A path
    // without a slash would be used whole, because npos + 1 wraps to 0.
    std::string name = "-" + shell.substr(shell.find_last_of('/') + 1);
    std::string output = recorder->read([](Recorder& r) { return r.output; });
    EXPECT_NE(output.find("name=" + name), std::string::npos) << output;
    EXPECT_NE(output.find(folder.path.string() + "\r\n"), std::string::npos) << output;
}

TEST(PTYProcess, DestroyingTheProcessHangsUpTheChild) {
    int status = 0;
    pid_t pid;
    {
        // The process is never started, and the end of this block drops the test's only reference
        // to it. The child must be hung up all the same.
        auto process = spawnShell("while :; do sleep 0.05; done", {{"PATH", "/usr/bin:/bin"}});
        pid = process->pid();
    }
    // The child watch reaps it; wait until it is gone.
    bool gone = false;
    for (int i = 0; i < 2000 && !gone; ++i) {
        // Signal 0 still succeeds on a zombie, so the failure shows that the child was reaped and
        // not merely that it ended. The loop allows about four seconds for this.
        gone = ::kill(pid, 0) != 0;
        if (!gone) std::this_thread::sleep_for(2ms);
    }
    EXPECT_TRUE(gone);
    (void)status;
}

TEST(PTYProcess, SuspendedOutputHoldsTheProgramBackUntilResumedAndLosesNothing) {
    // Far more than a terminal buffers, so the writers cannot finish while nobody reads.
    constexpr std::size_t size = 8'000'000;
    auto process = spawnShell("head -c " + std::to_string(size) + " /dev/zero | tr '\\0' a; echo END",
                              {{"PATH", "/usr/bin:/bin"}});
    auto recorder = Recorder::attach(*process);
    // Atomic because the test polls it while output is still being delivered.
    auto received = std::make_shared<std::atomic<std::size_t>>(0);
    auto tail = std::make_shared<std::string>();
    process->onOutput = [received, tail](SessionTransport::Bytes bytes) {
        *received += bytes.size();
        tail->append(bytes.begin(), bytes.end());
        // Sixteen bytes are enough for the comparison at the end: eleven of 'a' and the five of
        // "END\r\n".
        if (tail->size() > 16) tail->erase(0, tail->size() - 16);
    };
    process->start();
    // Output must be flowing first, or the silence after suspending would prove nothing.
    ASSERT_TRUE(waitUntil(10s, [&] { return *received > 0; }));
    process->suspendOutput();
    std::this_thread::sleep_for(100ms);  // a read in progress still delivers
    const std::size_t held = *received;
    std::this_thread::sleep_for(400ms);
    EXPECT_EQ(*received, held);
    // Shows that the output stopped partway and not because all of it had already arrived.
    EXPECT_LT(held, size);
    EXPECT_TRUE(recorder->snapshot().events.empty());  // the writer blocks; nothing has ended
    process->resumeOutput();
    ASSERT_TRUE(recorder->waitForEnd(60000ms));
    EXPECT_EQ(*received, size + 5);  // and "END\r\n"
    EXPECT_EQ(*tail, std::string(11, 'a') + "END\r\n");
}

// Holding output and suspending it are two separate stops: ending one while the other still
// stands reads nothing; once neither stands every byte of a known file arrives, in order.
TEST(PTYProcess, HeldOutputStaysStoppedUntilNeitherStopStandsAndLosesNothing) {
    TemporaryFolder folder;
    const auto file = folder.path / "data";
    const std::size_t size = 4'000'000;
    const Digest expected = writePrintableFile(file, size);
    auto process = PTYProcess::create("/bin/cat", {"cat", file.string()}, gridSize, std::nullopt, {});
    auto recorder = Recorder::attach(*process);
    auto received = std::make_shared<std::atomic<std::size_t>>(0);
    auto digest = std::make_shared<Digest>();
    process->onOutput = [received, digest](SessionTransport::Bytes bytes) {
        digest->add(bytes.data(), bytes.size());
        *received += bytes.size();
    };
    // Compares two counts taken 300 ms apart, after 100 ms for a read in progress to finish. Equal
    // counts mean that reading has stopped.
    const auto stopsReading = [&] {
        std::this_thread::sleep_for(100ms);  // a read in progress still delivers
        const std::size_t before = *received;
        std::this_thread::sleep_for(300ms);
        return *received == before;
    };
    process->start();
    ASSERT_TRUE(waitUntil(10s, [&] { return *received > 0; }));

    process->holdOutput(true);
    process->suspendOutput();
    // Suspension is over but the hold from two lines above still stands, so nothing may be read.
    process->resumeOutput();
    EXPECT_TRUE(stopsReading()) << "resuming does not end a hold";
    process->suspendOutput();
    // Now the other way round: the hold ends while the new suspension stands.
    process->holdOutput(false);
    EXPECT_TRUE(stopsReading()) << "ending a hold does not resume";
    process->holdOutput(true);
    // Holds are not counted. The single holdOutput(false) further down must undo both of these
    // calls.
    process->holdOutput(true);
    process->resumeOutput();
    EXPECT_TRUE(stopsReading()) << "holding twice is one hold";
    // Rules out that the three silences came from having reached the end of the file.
    EXPECT_LT(*received, size);
    EXPECT_TRUE(recorder->snapshot().events.empty());  // cat waits in its writes

    process->holdOutput(false);
    ASSERT_TRUE(recorder->waitForEnd(60000ms));
    EXPECT_EQ(*received, size);
    EXPECT_EQ(digest->value, expected.value);
}

TEST(PTYProcess, RunningOutOfDescriptorsAfterTheForkThrowsClosesAllAndReapsTheChild) {
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizers' own checks open pipes and report false faults when none can be had.
    GTEST_SKIP() << "needs every descriptor, which the sanitizers' runtime also uses";
#endif
    // The child watch's shared queue exists before descriptors run short.
    ASSERT_TRUE(TermPTY::PTYChild::watchQueue());
    // Descriptors an earlier test closes meanwhile would leave more than three free.
    ASSERT_TRUE(earlierTestsWoundDown()) << ::testing::PrintToString(otherThreads());
    // The set is ordered, so its last element is the highest open descriptor, and the set serves
    // again as the reference at the end.
    const auto before = openDescriptors(::getpid());
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit lowered = saved;
    // A limit just above the highest open descriptor keeps the filling short. With 9 as the
    // highest, the limit is 73 and 0 to 72 can be used. The minimum keeps the new limit from
    // exceeding the old one.
    lowered.rlim_cur = std::min<rlim_t>(saved.rlim_cur, *before.rbegin() + 64);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
    std::vector<int> fillers;
    // Copies descriptor 0 until the system refuses, which leaves no descriptor free.
    for (int fd; (fd = ::dup(0)) >= 0;) fillers.push_back(fd);
    // Three free: the terminal pair forks the child; the process's queue and writer need more.
    for (int i = 0; i < 3; ++i) {
        ::close(fillers.back());
        fillers.pop_back();
    }
    std::optional<int> error;
    try {
        // If this succeeded, the process would be destroyed at the end of the block and the error
        // would stay empty, which the comparison with EMFILE reports.
        auto process = spawnShell("sleep 30");
    } catch (const PTYProcess::SpawnError& failure) {
        error = failure.error();
    }
    // The descriptors and the limit are restored before anything is checked, because listing the
    // open descriptors and the tests that follow need some free.
    for (int fd : fillers) ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_EQ(error, EMFILE);
    // Nothing stays open that was not open before (a queue's thread closes its own soon).
    EXPECT_TRUE(waitUntil(2s, [&] {
        const auto after = openDescriptors(::getpid());
        // Asks only that nothing new is open. Descriptors from before that have closed meanwhile
        // are allowed. Both sets are sorted, as std::includes requires.
        return std::includes(before.begin(), before.end(), after.begin(), after.end());
    }));
    // The forked child was killed and reaped: no child is left, running or not.
    siginfo_t info{};
    // With WNOHANG a child that is still running would give 0 and a zombie would be found, so -1
    // with ECHILD means that the test program has no child left at all.
    EXPECT_EQ(::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT), -1);
    EXPECT_EQ(errno, ECHILD);
}
