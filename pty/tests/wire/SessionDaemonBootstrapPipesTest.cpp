/*
 * Runs the bootstrap pipe functions against real kernel pipes: the descriptor checks, the request
 * record, the one-line acknowledgement and waiting under a deadline. Outcomes become values
 * through failureOf, so a table row can name the failure it expects, with nullopt for success.
 * Apart from the largest record, which gets a writer thread, a test fills the pipe first, closes
 * the write end where the reader should see end of file, and then calls the reader. Unqualified
 * read and write with a record or a deadline pick the bootstrap overloads; the system calls are
 * written with a leading ::.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <string_view>
#include <thread>

#include "pty/tests/support/SessionDaemonTestSupport.h"
#include "pty/wire/SessionDaemonBootstrapPipes.h"

namespace {

using namespace TermPTY::SessionDaemonBootstrap;
using TermPTY::Testing::Daemon::TemporaryFolder;
using TermPTY::Testing::Daemon::TestPipe;
using Case = Failure::Case;
using namespace std::chrono_literals;

// Gives an absolute point on the steady clock, so a change of the wall clock cannot shorten or
// stretch a test. A negative delay yields a deadline that has already passed.
Deadline in(std::chrono::milliseconds delay) {
    return std::chrono::steady_clock::now() + delay;
}

// Catches Failure alone: any other exception escapes and gtest fails the test. A nullopt result
// therefore means that the body ran to its end.
template <typename Body>
std::optional<Case> failureOf(Body&& body) {
    try {
        body();
    } catch (const Failure& failure) {
        return failure.failureCase();
    }
    return std::nullopt;
}

// Builds an equal value on each call, so a received request can be compared with a fresh one.
Request validRequest() {
    Request request;
    request.endpointDirectory = "/tmp/ombry/session";
    request.capability = Bytes(32, 9);
    request.launch = {"/bin/sh", {"sh"}, "/", {{"PATH", "/usr/bin:/bin"}}, {100, 30, 0, 0}};
    return request;
}

// A single write call must take all the bytes. Nothing drains the pipe meanwhile, so the input has
// to fit in its buffer. ASSERT_EQ needs a void function, and on failure it leaves this helper but
// not the calling test.
void writeAll(int descriptor, std::span<const std::uint8_t> bytes) {
    ASSERT_EQ(::write(descriptor, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

void writeText(int descriptor, std::string_view text) {
    writeAll(descriptor,
             std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

TEST(SessionDaemonBootstrapPipes, PipeCheckRefusesWhatIsNotTheUsersPipe) {
    TemporaryFolder folder;
    const int file = open((folder / "file").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
    ASSERT_GE(file, 0);
    EXPECT_EQ(failureOf([&] { validatePipe(file, AccessMode::readOnly); }), Case::invalidPipe);
    close(file);

    // O_NOCTTY keeps the new terminal from becoming the controlling terminal of the test process.
    const int terminal = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(terminal, 0);
    EXPECT_EQ(failureOf([&] { validatePipe(terminal, AccessMode::readOnly); }), Case::invalidPipe);
    close(terminal);

    TestPipe pipe;
    EXPECT_EQ(failureOf([&] { validatePipe(pipe.readEnd(), AccessMode::writeOnly); }),
              Case::invalidPipe);
    EXPECT_EQ(failureOf([&] { validateAcknowledgementPipe(pipe.readEnd()); }), Case::invalidPipe);
    EXPECT_EQ(failureOf([&] { validatePipe(pipe.writeEnd(), AccessMode::readOnly); }),
              Case::invalidPipe);
    EXPECT_EQ(failureOf([&] { validatePipe(-1, AccessMode::readOnly); }), Case::invalidPipe);

    // The refused checks above must leave the descriptor blocking. The accepted check below then
    // switches it to non-blocking, so the order of these three lines matters.
    EXPECT_EQ(fcntl(pipe.readEnd(), F_GETFL) & O_NONBLOCK, 0);
    EXPECT_EQ(failureOf([&] { validatePipe(pipe.readEnd(), AccessMode::readOnly); }), std::nullopt);
    EXPECT_NE(fcntl(pipe.readEnd(), F_GETFL) & O_NONBLOCK, 0);
    EXPECT_EQ(failureOf([&] { validateAcknowledgementPipe(pipe.writeEnd()); }), std::nullopt);
}

TEST(SessionDaemonBootstrapPipes, PipeOfAnotherUserIsRefused) {
    // Giving a file to another owner needs privilege, so an ordinary run skips the test instead of
    // failing at fchown.
    if (!TermPTY::Testing::Daemon::runningAsRoot()) {
        GTEST_SKIP() << "needs root to give a pipe to another user";
    }
    TestPipe pipe;
    ASSERT_EQ(fchown(pipe.readEnd(), TermPTY::Testing::Daemon::otherUser, TermPTY::Testing::Daemon::otherUser), 0);
    EXPECT_EQ(failureOf([&] { validatePipe(pipe.readEnd(), AccessMode::readOnly); }),
              Case::invalidPipe);
}

TEST(SessionDaemonBootstrapPipes, DaemonReadsTheRecordThenRequiresEndOfFile) {
    TestPipe pipe;
    const Bytes record = encode(validRequest());
    writeAll(pipe.writeEnd(), record);
    // Must come before the read: the reader waits for end of file after the record, and an open
    // write end would keep it waiting.
    pipe.closeWrite();
    EXPECT_EQ(read(pipe.readEnd()), validRequest());
}

TEST(SessionDaemonBootstrapPipes, LargestRecordCrossesThePipeWithTheApplicationWriter) {
    Request request = validRequest();
    // Fill the body close to 64 KiB so the record is larger than the pipe's buffer.
    request.launch.arguments.assign(15, std::string(4096, 'a'));
    // Fifteen arguments of 4,096 bytes make 61,440 bytes, which leaves room for the other members
    // under the 65,536-byte body limit. A sixteenth would use up the limit by itself.
    const Bytes record = encode(request);
    ASSERT_GT(record.size(), 60'000u);
    TestPipe pipe;
    std::optional<Case> writeFailure;
    // Writing and reading run at the same time, so the writer can go on as the reader drains the
    // pipe. Closing the write end afterwards gives the reader its end of file. writeFailure is
    // read after join, so the threads never touch it at once.
    std::thread writer([&] {
        writeFailure = failureOf([&] { write(record, pipe.writeEnd(), in(5s)); });
        pipe.closeWrite();
    });
    Request received;
    const auto readFailure = failureOf([&] { received = read(pipe.readEnd()); });
    writer.join();
    EXPECT_EQ(writeFailure, std::nullopt);
    EXPECT_EQ(readFailure, std::nullopt);
    EXPECT_EQ(received, request);
}

TEST(SessionDaemonBootstrapPipes, BrokenBootstrapStreams) {
    const Bytes record = encode(validRequest());
    struct Stream {
        const char* name;
        Bytes bytes;
        bool closeWriter;
        Case expected;
    };
    Bytes extra = record;
    extra.push_back('\n');
    // End of file at the wrong place is malformed, while a writer that stays open without
    // finishing the exchange is unavailable. In the last row the length bytes 0, 1, 0, 1 mean
    // 65,537, one more than a body may have, so the header alone decides.
    const std::vector<Stream> streams = {
        {"five header bytes then end of file", Bytes(record.begin(), record.begin() + 5), true,
         Case::malformed},
        {"body cut short", Bytes(record.begin(), record.end() - 3), true, Case::malformed},
        {"one byte after the record", extra, true, Case::malformed},
        {"nothing then end of file", {}, true, Case::malformed},
        {"record but the writer never closes", record, false, Case::unavailable},
        {"silent writer", {}, false, Case::unavailable},
        {"announces too much", Bytes{'O', 'B', 'D', 'H', 0, 1, 0, 1}, true, Case::tooLarge},
    };
    for (const auto& stream : streams) {
        TestPipe pipe;
        if (!stream.bytes.empty()) {
            writeAll(pipe.writeEnd(), stream.bytes);
        }
        if (stream.closeWriter) {
            pipe.closeWrite();
        }
        // The short deadline bounds the two rows whose writer stays open; the others end as soon
        // as their bytes are judged.
        EXPECT_EQ(failureOf([&] { read(pipe.readEnd(), in(300ms)); }), stream.expected)
            << stream.name;
    }
}

TEST(SessionDaemonBootstrapPipes, ApplicationWriterFailsInsteadOfDying) {
    const Bytes record = encode(validRequest());
    {
        TestPipe pipe;
        pipe.closeRead();  // the daemon is gone: EPIPE, never a SIGPIPE that ends the test
        EXPECT_EQ(failureOf([&] { write(record, pipe.writeEnd(), in(1s)); }), Case::unavailable);
    }
    {
        TestPipe pipe;  // the daemon never reads: the full pipe runs into the deadline
        // The bytes are no valid record, yet the expected failure is the deadline's: the writer
        // sends what it is given without parsing it.
        const Bytes big(200'000, 'x');
        EXPECT_EQ(failureOf([&] { write(big, pipe.writeEnd(), in(200ms)); }), Case::unavailable);
    }
    {
        TestPipe pipe;
        EXPECT_EQ(failureOf([&] { write(record, pipe.readEnd(), in(1s)); }), Case::invalidPipe);
    }
}

TEST(SessionDaemonBootstrapPipes, AcknowledgementWriter) {
    {
        TestPipe pipe;
        EXPECT_TRUE(writeAcknowledgement(Acknowledgement::ready, pipe.writeEnd()));
        pipe.closeWrite();
        // The zeroed buffer is longer than the line, so a NUL follows the text and string_view
        // finds its end. The 20 bytes are 19 characters and the newline.
        char buffer[64] = {};
        EXPECT_EQ(::read(pipe.readEnd(), buffer, sizeof buffer), 20);
        EXPECT_EQ(std::string_view(buffer), "OMBRY_SESSION_READY\n");
    }
    {
        TestPipe pipe;
        EXPECT_TRUE(writeAcknowledgement(Acknowledgement::failed, pipe.writeEnd()));
        pipe.closeWrite();
        EXPECT_EQ(readAcknowledgement(pipe.readEnd(), in(1s)), Acknowledgement::failed);
    }
    {
        TestPipe pipe;
        pipe.closeRead();
        // This writer reports trouble by returning false, where the record writer throws; an
        // exception here would fail the test.
        EXPECT_FALSE(writeAcknowledgement(Acknowledgement::ready, pipe.writeEnd()));
    }
    TemporaryFolder folder;
    // Opened for writing, so the access mode fits and the refusal comes from the file's type.
    const int file = open((folder / "out").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    ASSERT_GE(file, 0);
    EXPECT_FALSE(writeAcknowledgement(Acknowledgement::ready, file));
    EXPECT_EQ(lseek(file, 0, SEEK_END), 0);  // nothing written to what is not a pipe
    close(file);
}

TEST(SessionDaemonBootstrapPipes, AcknowledgementReader) {
    // A row sets either expected or failure and leaves the other nullopt.
    struct Line {
        std::string text;
        bool closeWriter;
        std::optional<Acknowledgement> expected;
        std::optional<Case> failure;
    };
    // The longest valid line, the failed one, has 21 bytes, so 22 bytes can never become valid.
    // The last row holds a complete line but no end of file, and the reader still waits until the
    // deadline.
    const std::vector<Line> lines = {
        {"OMBRY_SESSION_READY\n", true, Acknowledgement::ready, std::nullopt},
        {"OMBRY_SESSION_FAILED\n", true, Acknowledgement::failed, std::nullopt},
        {"OMBRY_SESSION_READY", true, std::nullopt, Case::malformed},
        {"OMBRY_SESSION_READY\n\n", true, std::nullopt, Case::malformed},
        {"", true, std::nullopt, Case::malformed},
        {"ombry_session_ready\n", true, std::nullopt, Case::malformed},
        // 22 bytes are refused at once, without waiting for the end of file.
        {std::string(22, 'x'), false, std::nullopt, Case::malformed},
        {"OMBRY_SESSION_READY\n", false, std::nullopt, Case::unavailable},
    };
    for (const auto& line : lines) {
        TestPipe pipe;
        if (!line.text.empty()) {
            writeText(pipe.writeEnd(), line.text);
        }
        if (line.closeWriter) {
            pipe.closeWrite();
        }
        // Stays nullopt when readAcknowledgement throws, because the assignment is then never
        // reached.
        std::optional<Acknowledgement> received;
        const auto failure =
            failureOf([&] { received = readAcknowledgement(pipe.readEnd(), in(300ms)); });
        EXPECT_EQ(received, line.expected) << line.text;
        EXPECT_EQ(failure, line.failure) << line.text;
    }
}

TEST(SessionDaemonBootstrapPipes, AcknowledgementTexts) {
    EXPECT_EQ(rawValue(Acknowledgement::ready), "OMBRY_SESSION_READY\n");
    EXPECT_EQ(rawValue(Acknowledgement::failed), "OMBRY_SESSION_FAILED\n");
    EXPECT_EQ(acknowledgementFromText("OMBRY_SESSION_READY\n"), Acknowledgement::ready);
    EXPECT_EQ(acknowledgementFromText("OMBRY_SESSION_READY"), std::nullopt);
}

TEST(SessionDaemonBootstrapPipes, WaitForGivesUpAtTheDeadline) {
    TestPipe pipe;
    EXPECT_EQ(failureOf([&] { waitFor(pipe.readEnd(), POLLIN, in(50ms)); }), Case::unavailable);
    // An empty pipe is writable at once, yet a deadline in the past wins over readiness. The next
    // line makes the same wait with time left and succeeds.
    EXPECT_EQ(failureOf([&] { waitFor(pipe.writeEnd(), POLLOUT, in(-1ms)); }), Case::unavailable);
    EXPECT_EQ(failureOf([&] { waitFor(pipe.writeEnd(), POLLOUT, in(1s)); }), std::nullopt);
}

}  // namespace
