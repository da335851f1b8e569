#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "pty/process/PTYWriter.h"

using namespace std::chrono_literals;
using OmbryDispatch::SerialQueue;
using TermPTY::PTYWriter;

namespace {

// A pipe whose write end the writer owns; the test reads the other end.
struct Fixture {
    std::shared_ptr<SerialQueue> queue = SerialQueue::create("ombry.test.writer");
    int readEnd = -1;
    int writeEnd = -1;
    std::shared_ptr<PTYWriter> writer;

    Fixture() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) std::abort();
        readEnd = fds[0];
        writeEnd = fds[1];
        writer = PTYWriter::create(writeEnd, queue);
    }
    ~Fixture() {
        writer.reset();
        queue->sync([] {});
        if (readEnd >= 0) ::close(readEnd);
    }

    // Fills the pipe so that the next write would block.
    std::size_t fill() {
        std::vector<std::uint8_t> chunk(65536, 'f');
        std::size_t total = 0;
        for (;;) {
            ssize_t count = ::write(writeEnd, chunk.data(), chunk.size());
            if (count <= 0) break;
            total += static_cast<std::size_t>(count);
        }
        return total;
    }

    // Reads until `count` bytes arrived (or the limit passes).
    std::vector<std::uint8_t> readExactly(std::size_t count) {
        std::vector<std::uint8_t> result;
        std::vector<std::uint8_t> buffer(65536);
        auto deadline = std::chrono::steady_clock::now() + 20s;
        while (result.size() < count && std::chrono::steady_clock::now() < deadline) {
            pollfd entry{readEnd, POLLIN, 0};
            ::poll(&entry, 1, 100);
            ssize_t got = ::read(readEnd, buffer.data(), std::min(buffer.size(), count - result.size()));
            if (got > 0) result.insert(result.end(), buffer.begin(), buffer.begin() + got);
        }
        return result;
    }

    bool writeEndClosed() { return ::fcntl(writeEnd, F_GETFD) < 0 && errno == EBADF; }
};

std::vector<std::uint8_t> bytes(std::size_t count, std::uint8_t value) {
    return std::vector<std::uint8_t>(count, value);
}

std::vector<std::uint8_t> sequence(std::size_t count, std::size_t start = 0) {
    std::vector<std::uint8_t> result(count);
    for (std::size_t i = 0; i < count; ++i) result[i] = static_cast<std::uint8_t>((start + i) * 7 + 1);
    return result;
}

}  // namespace

TEST(PTYWriter, WritesDirectlyWhenNothingWaits) {
    Fixture f;
    auto data = sequence(1000);
    EXPECT_TRUE(f.writer->write(data));
    EXPECT_EQ(f.writer->pendingByteCount(), 0u);
    EXPECT_EQ(f.readExactly(1000), data);
    EXPECT_TRUE(f.writer->write({}));
}

TEST(PTYWriter, KeepsAtMost16MiBWaiting) {
    Fixture f;
    f.fill();
    auto oneByte = bytes(1, 'x');
    auto twoBytes = bytes(2, 'x');
    ASSERT_TRUE(f.writer->write(bytes(PTYWriter::maximumWaitingBytes - 1, 'a')));
    EXPECT_EQ(f.writer->pendingByteCount(), PTYWriter::maximumWaitingBytes - 1);
    EXPECT_FALSE(f.writer->write(twoBytes));
    EXPECT_FALSE(f.writer->admit(twoBytes));
    EXPECT_EQ(f.writer->pendingByteCount(), PTYWriter::maximumWaitingBytes - 1);
    EXPECT_TRUE(f.writer->write(oneByte));
    EXPECT_FALSE(f.writer->write(oneByte));
    EXPECT_FALSE(f.writer->admit(oneByte));
    EXPECT_TRUE(f.writer->admit({}));
    EXPECT_EQ(f.writer->pendingByteCount(), PTYWriter::maximumWaitingBytes);
}

TEST(PTYWriter, WaitingBytesDrainInOrderAndLaterWritesQueueBehindThem) {
    Fixture f;
    std::size_t filler = f.fill();
    // Room for one page only: the direct write is partial, then EAGAIN.
    ASSERT_EQ(f.readExactly(4096).size(), 4096u);
    filler -= 4096;
    auto first = sequence(300000);
    auto second = sequence(5000, 300000);
    auto third = sequence(70000, 305000);
    ASSERT_TRUE(f.writer->write(first));
    EXPECT_EQ(f.writer->pendingByteCount(), first.size() - 4096);
    ASSERT_TRUE(f.writer->write(second));
    ASSERT_TRUE(f.writer->admit(third));
    EXPECT_EQ(f.readExactly(filler), bytes(filler, 'f'));
    auto expected = sequence(375000);
    EXPECT_EQ(f.readExactly(expected.size()), expected);
    for (int i = 0; i < 500 && f.writer->pendingByteCount() != 0; ++i) std::this_thread::sleep_for(1ms);
    EXPECT_EQ(f.writer->pendingByteCount(), 0u);
}

TEST(PTYWriter, AdmitNeverWritesOnTheCallersThreadButStillDelivers) {
    Fixture f;
    auto data = sequence(100);
    // Let the idle source take its first event and suspend, then hold the queue so that the
    // write source cannot run.
    f.queue->sync([] {});
    f.queue->sync([] {});
    std::promise<void> release;
    f.queue->async([future = release.get_future().share()] { future.wait(); });
    ASSERT_TRUE(f.writer->admit(data));
    EXPECT_EQ(f.writer->pendingByteCount(), 100u);
    pollfd entry{f.readEnd, POLLIN, 0};
    EXPECT_EQ(::poll(&entry, 1, 0), 0);
    release.set_value();
    EXPECT_EQ(f.readExactly(100), data);
}

TEST(PTYWriter, StopAcceptingStillDrainsButRefusingDrops) {
    {
        Fixture f;
        std::size_t filler = f.fill();
        ASSERT_TRUE(f.writer->write(sequence(1000)));
        f.writer->stopAcceptingInput();
        EXPECT_FALSE(f.writer->write(bytes(1, 'x')));
        EXPECT_FALSE(f.writer->admit(bytes(1, 'x')));
        f.readExactly(filler);
        EXPECT_EQ(f.readExactly(1000), sequence(1000));
    }
    {
        Fixture f;
        f.fill();
        ASSERT_TRUE(f.writer->write(sequence(1000)));
        f.writer->refuseInput();
        EXPECT_EQ(f.writer->pendingByteCount(), 0u);
        EXPECT_FALSE(f.writer->write(bytes(1, 'x')));
        EXPECT_FALSE(f.writer->withOpenDescriptor([](int fd) { return fd; }).has_value());
    }
}

TEST(PTYWriter, CloseClosesTheDescriptorOnceEvenWhileTheSourceIsSuspended) {
    Fixture f;
    EXPECT_EQ(f.writer->withOpenDescriptor([](int fd) { return fd; }), f.writeEnd);
    f.queue->sync([] {});  // the first writable event suspends the idle source
    f.writer->close();
    f.writer->close();
    for (int i = 0; i < 500 && !f.writeEndClosed(); ++i) std::this_thread::sleep_for(1ms);
    EXPECT_TRUE(f.writeEndClosed());
    EXPECT_FALSE(f.writer->withOpenDescriptor([](int fd) { return fd; }).has_value());
    EXPECT_FALSE(f.writer->write(bytes(1, 'x')));
}

TEST(PTYWriter, AFailedWriteRefusesEverythingAfterIt) {
    struct sigaction ignore {}, previous {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &previous);
    Fixture f;
    ::close(f.readEnd);
    f.readEnd = -1;
    EXPECT_FALSE(f.writer->write(bytes(10, 'x')));  // EPIPE
    EXPECT_FALSE(f.writer->admit(bytes(10, 'x')));
    EXPECT_FALSE(f.writer->write(bytes(10, 'x')));
    ::sigaction(SIGPIPE, &previous, nullptr);
}

// Replies behind a reader that does not read: the first goes on behind what it has not read,
// only a few KiB more wait, the rest are dropped whole (none cut), while typed input is still
// taken and passes the replies that wait; these follow once the reader has taken the batch.
TEST(PTYWriter, RepliesWaitingUnreadAreCappedAndDroppedWhole) {
    Fixture f;
    const std::size_t filler = f.fill();
    const std::vector<std::uint8_t> reply = {'\x1b', ']', '1', '1', ';', 'r', 'g', 'b', ':',
                                             '0', '/', '0', '/', '0', '\x1b', '\\'};
    std::size_t taken = 0, dropped = 0;
    for (int i = 0; i < 1000; ++i) (f.writer->writeReply(reply) ? taken : dropped) += 1;
    // The first went on as it came, alone: none was unread.
    const std::size_t batch = 1;
    const std::size_t waiting = PTYWriter::maximumWaitingReplyBytes / reply.size();
    EXPECT_EQ(taken, batch + waiting);
    EXPECT_EQ(dropped, 1000 - taken);
    EXPECT_EQ(f.writer->waitingReplyByteCount(), waiting * reply.size());
    const auto typed = sequence(20000);
    EXPECT_TRUE(f.writer->write(typed));
    EXPECT_TRUE(f.writer->admit(typed));
    EXPECT_FALSE(f.writer->writeReply(reply));

    EXPECT_EQ(f.readExactly(filler), bytes(filler, 'f'));
    std::vector<std::uint8_t> expected;
    for (std::size_t i = 0; i < batch; ++i) expected.insert(expected.end(), reply.begin(), reply.end());
    expected.insert(expected.end(), typed.begin(), typed.end());
    expected.insert(expected.end(), typed.begin(), typed.end());
    for (std::size_t i = 0; i < waiting; ++i) expected.insert(expected.end(), reply.begin(), reply.end());
    EXPECT_EQ(f.readExactly(expected.size()), expected);
    EXPECT_EQ(f.writer->waitingReplyByteCount(), 0u);
    // Read again: replies are answered once more.
    EXPECT_TRUE(f.writer->writeReply(reply));
    EXPECT_EQ(f.readExactly(reply.size()), reply);
}

// A program that reads, however late, is never refused a reply while fewer than the cap wait
// for it: each round it is sent a page of typed text and asked 200 questions, then reads all.
TEST(PTYWriter, AProgramThatReadsLateGetsEveryReplyInOrder) {
    Fixture f;
    const std::size_t filler = f.fill();
    const auto typed = bytes(4096, 't');
    std::size_t taken = 0;
    std::vector<std::uint8_t> expected = bytes(filler, 'f');
    std::vector<std::uint8_t> replies;
    for (int round = 0; round < 10; ++round) {
        ASSERT_TRUE(f.writer->write(typed));
        expected.insert(expected.end(), typed.begin(), typed.end());
        for (int i = 0; i < 200; ++i) {
            const auto reply = sequence(16, static_cast<std::size_t>(round * 200 + i));
            if (f.writer->writeReply(reply)) {
                ++taken;
                expected.insert(expected.end(), reply.begin(), reply.end());
            }
        }
        ASSERT_EQ(f.readExactly(expected.size()), expected) << "round " << round;
        expected.clear();
    }
    EXPECT_EQ(taken, 2000u);
    EXPECT_EQ(f.writer->waitingReplyByteCount(), 0u);
}

namespace {

// A pseudo-terminal whose master the writer owns; the test holds the terminal's end, which
// plays the program: it reads, or not.
struct TerminalFixture {
    std::shared_ptr<SerialQueue> queue = SerialQueue::create("ombry.test.writer.pty");
    int terminal = -1;
    std::shared_ptr<PTYWriter> writer;

    // With a shell: a child process leads a session on the terminal, as a shell does, and its
    // group holds the foreground.
    explicit TerminalFixture(bool canonical, bool withShell = false) {
        const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) std::abort();
        const std::string name = ::ptsname(master);
        terminal = ::open(name.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
        if (terminal < 0) std::abort();
        termios modes{};
        ::tcgetattr(terminal, &modes);
        if (!canonical) ::cfmakeraw(&modes);
        modes.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(terminal, TCSANOW, &modes);
        if (withShell) {
            shell = ::fork();
            if (shell < 0) std::abort();
            if (shell == 0) {
                // Opened by a session leader without O_NOCTTY: its controlling terminal.
                if (::setsid() < 0 || ::open(name.c_str(), O_RDWR) < 0) ::_exit(1);
                for (;;) ::pause();
            }
            for (int tries = 0; tries < 2000 && ::tcgetpgrp(master) != shell; ++tries)
                std::this_thread::sleep_for(1ms);
            if (::tcgetpgrp(master) != shell) std::abort();
        }
        writer = PTYWriter::create(master, queue, shell);
    }
    ~TerminalFixture() {
        writer->close();
        writer.reset();
        queue->sync([] {});
        ::close(terminal);
        if (shell > 0) {
            ::kill(shell, SIGKILL);
            ::waitpid(shell, nullptr, 0);
        }
    }
    pid_t shell = -1;

    // What the program could read now (a canonical partial line too, once a line end is typed).
    std::string readAll(int quietMilliseconds = 200) {
        std::string result;
        char buffer[4096];
        for (;;) {
            pollfd entry{terminal, POLLIN, 0};
            if (::poll(&entry, 1, quietMilliseconds) <= 0) break;
            const ssize_t got = ::read(terminal, buffer, sizeof buffer);
            if (got <= 0) break;
            result.append(buffer, static_cast<std::size_t>(got));
        }
        return result;
    }
};

std::vector<std::uint8_t> colourReply(int n) {
    const std::string text = "\x1b]11;rgb:" + std::to_string(10000 + n) + "/0/0\x1b\\";
    return {text.begin(), text.end()};
}

}  // namespace

// A program that asks a thousand times and never reads leaves at most one batch of replies in
// the kernel, and none while its terminal gathers lines; the rest wait, capped, in the writer.
// Typed input still passes them.
TEST(PTYWriter, AProgramThatNeverReadsLeavesAtMostOneBatchInTheKernel) {
    for (const bool canonical : {false, true}) {
        SCOPED_TRACE(canonical ? "canonical" : "raw");
        TerminalFixture f(canonical);
        std::size_t taken = 0;
        for (int i = 0; i < 1000; ++i) taken += f.writer->writeReply(colourReply(i)) ? 1 : 0;
        std::this_thread::sleep_for(4 * PTYWriter::replyRetryInterval);
        const std::size_t waiting = f.writer->waitingReplyByteCount();
        EXPECT_GT(waiting, PTYWriter::maximumWaitingReplyBytes - colourReply(0).size());
        EXPECT_LE(waiting, PTYWriter::maximumWaitingReplyBytes);
        EXPECT_LT(taken, 1000u);
        ASSERT_TRUE(f.writer->write(std::vector<std::uint8_t>{'t', 'y', 'p', 'e', 'd', '\n'}));
        const std::string read = f.readAll();
        // The first batch (outside line mode), then the typed line; nothing else was in the kernel.
        const auto typedAt = read.find("typed\n");
        ASSERT_NE(typedAt, std::string::npos);
        if (canonical) {
            EXPECT_EQ(typedAt, 0u);
        } else {
            EXPECT_GT(typedAt, 0u);
            EXPECT_LE(typedAt, PTYWriter::replyBatchBytes);
            const auto first = colourReply(0);
            EXPECT_EQ(read.substr(0, first.size()), std::string(first.begin(), first.end()));
        }
    }
}

// A program that asks and reads its keys before its answer gets the answer at once behind keys
// typed ahead; only an answer it has not read holds the next ones back.
TEST(PTYWriter, TypedKeysUnreadDoNotHoldAnAnswerBack) {
    TerminalFixture f(false);
    ASSERT_TRUE(f.writer->write(std::vector<std::uint8_t>{'l', 's', '\n'}));
    const auto first = colourReply(1);
    const auto second = colourReply(2);
    ASSERT_TRUE(f.writer->writeReply(first));
    EXPECT_EQ(f.writer->waitingReplyByteCount(), 0u);
    ASSERT_TRUE(f.writer->writeReply(second));
    EXPECT_EQ(f.writer->waitingReplyByteCount(), second.size());
    ASSERT_TRUE(f.writer->write(std::vector<std::uint8_t>{'\n'}));
    EXPECT_EQ(f.readAll(), "ls\n" + std::string(first.begin(), first.end()) + "\n" +
                               std::string(second.begin(), second.end()));
}

// Answers asked while the terminal gathers lines wait, and go once the program leaves that
// mode to read them.
TEST(PTYWriter, AnswersWaitForTheTerminalToStopGatheringLines) {
    TerminalFixture f(true);
    const auto reply = colourReply(3);
    ASSERT_TRUE(f.writer->writeReply(reply));
    EXPECT_EQ(f.readAll(50), "");
    EXPECT_EQ(f.writer->waitingReplyByteCount(), reply.size());
    termios modes{};
    ::tcgetattr(f.terminal, &modes);
    modes.c_lflag &= ~static_cast<tcflag_t>(ICANON);
    ::tcsetattr(f.terminal, TCSANOW, &modes);
    EXPECT_EQ(f.readAll(), std::string(reply.begin(), reply.end()));
}

// A program that reads its replies as they come gets every one, in order, however many it asks.
TEST(PTYWriter, AProgramThatReadsGetsEveryReplyInOrderThroughTheKernel) {
    TerminalFixture f(false);
    std::string expected;
    std::string read;
    for (int burst = 0; burst < 40; ++burst) {
        for (int i = 0; i < 100; ++i) {
            const auto reply = colourReply(burst * 100 + i);
            ASSERT_TRUE(f.writer->writeReply(reply));
            expected.append(reply.begin(), reply.end());
        }
        for (int tries = 0; tries < 500 && read.size() < expected.size(); ++tries) read += f.readAll(20);
    }
    EXPECT_EQ(read, expected);
}

// A reply to a command's question taken for the shell's own group goes only once the output
// written up to when the terminal was seen out of line mode is parsed (the output read, and what
// waits unread at the master), and never once the command has ended; a reply taken for another
// group, or outside any command, does not wait for the parse.
TEST(PTYWriter, ACommandsReplyTakenForTheShellWaitsForTheParseAndGoesWithTheCommand) {
    struct Case {
        const char* name;
        std::uint64_t command;   // of the reply
        std::size_t unwritten;   // bytes the program wrote that wait unread at the master
        std::uint64_t parsedTo;  // told after the reply waited
        std::uint64_t ended;     // commands ended, told with it
        bool answered;
        bool dropped;
    };
    const std::vector<Case> cases{
        {"parsed short of the output read", 1, 0, 99, 0, false, false},
        {"parsed to the output read", 1, 0, 100, 0, true, false},
        {"short of what waits unread", 1, 50, 100, 0, false, false},
        {"parsed to what waited unread", 1, 50, 150, 0, true, false},
        {"its command ended", 1, 0, 100, 1, false, true},
        {"a later command ended", 1, 0, 100, 2, false, true},
        {"an earlier command ended", 2, 0, 100, 1, true, false},
        {"outside any command", 0, 0, 0, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TerminalFixture f(false, true);
        if (c.unwritten > 0) {
            const std::string output(c.unwritten, 'o');
            ASSERT_EQ(::write(f.terminal, output.data(), output.size()), ssize_t(output.size()));
        }
        f.writer->noteOutputRead(100, f.shell);
        const auto reply = colourReply(7);
        ASSERT_TRUE(f.writer->writeReply(reply, {60, c.command}));
        // Meanwhile the terminal is seen out of line mode and the reply given its target.
        std::this_thread::sleep_for(4 * PTYWriter::replyRetryInterval);
        f.writer->noteOutputParsed(c.parsedTo, c.ended);
        EXPECT_EQ(f.readAll(500), c.answered ? std::string(reply.begin(), reply.end()) : "");
        EXPECT_EQ(f.writer->waitingReplyByteCount(), c.answered || c.dropped ? 0u : reply.size());
    }
}

// The group a reply answers is the one its question's output was read from (where its chunk holds
// the shell's output and a program's, the program's): one whose group has ended is dropped, one
// of the group in the foreground goes.
TEST(PTYWriter, AReplyAnswersTheGroupItsQuestionWasReadFrom) {
    TerminalFixture f(false, true);
    pid_t ended = ::fork();
    if (ended == 0) ::_exit(0);
    ASSERT_GT(ended, 0);
    ::waitpid(ended, nullptr, 0);
    f.writer->noteOutputRead(10, f.shell);
    f.writer->noteOutputRead(10, ended);  // a program that has exited since
    f.writer->noteOutputRead(10, f.shell);
    const auto first = colourReply(1);
    const auto second = colourReply(2);
    const auto third = colourReply(3);
    ASSERT_TRUE(f.writer->writeReply(first, {15, 0}));
    ASSERT_TRUE(f.writer->writeReply(third, {5, 0, 10}));
    ASSERT_TRUE(f.writer->writeReply(second, {25, 0}));
    EXPECT_EQ(f.readAll(500), std::string(second.begin(), second.end()));
    EXPECT_EQ(f.writer->waitingReplyByteCount(), 0u);
}

// A question in a program's tail (read once the shell had the terminal back, taken for the
// program): without the shell's marks it is the program's and goes with it; where the shell
// marks commands, one outside any command's output is the prompt's and goes to the shell (once
// its chunk is parsed, if no command had ended before), one in a command's output goes with the
// command.
TEST(PTYWriter, AQuestionInAProgramsTailIsTheProgramsUnlessTheShellsMarksSayOtherwise) {
    struct Parse {
        std::uint64_t position, ended;
    };
    struct Case {
        const char* name;
        std::uint64_t command;          // of the reply
        std::optional<Parse> before;    // told before the reply
        std::optional<Parse> after;     // told after it
        bool answered;
        bool waiting;
    };
    const std::vector<Case> cases{
        {"no marks: the program's", 0, std::nullopt, Parse{20, 0}, false, false},
        {"outside commands, the first end mark in its chunk", 0, std::nullopt, Parse{20, 1}, true,
         false},
        {"outside commands, its chunk not yet parsed", 0, std::nullopt, Parse{19, 1}, false, true},
        {"outside commands after a command ended", 0, Parse{5, 1}, std::nullopt, true, false},
        {"in a command's output, parsed on", 2, Parse{5, 1}, Parse{20, 1}, true, false},
        {"in a command's output, the command ended", 2, Parse{5, 1}, Parse{20, 2}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TerminalFixture f(false, true);
        pid_t ended = ::fork();
        if (ended == 0) ::_exit(0);
        ASSERT_GT(ended, 0);
        ::waitpid(ended, nullptr, 0);
        f.writer->noteOutputRead(10, ended);
        f.writer->noteOutputRead(10, ended, true);
        if (c.before) f.writer->noteOutputParsed(c.before->position, c.before->ended);
        const auto reply = colourReply(9);
        ASSERT_TRUE(f.writer->writeReply(reply, {10, c.command, 10}));
        std::this_thread::sleep_for(4 * PTYWriter::replyRetryInterval);
        if (c.after) f.writer->noteOutputParsed(c.after->position, c.after->ended);
        EXPECT_EQ(f.readAll(500), c.answered ? std::string(reply.begin(), reply.end()) : "");
        EXPECT_EQ(f.writer->waitingReplyByteCount(), c.waiting ? reply.size() : 0u);
    }
}
