/*
 * Drives a ShellEditChannel over its real Unix socket while the test process plays the shell:
 * start() gets this process's own id, and a FakeShell connects, greets, reads requests and writes
 * replies by hand. The tests follow the channel from starting through ready and busy to closed and
 * compare the ShellEditResult that each step yields. Answers arrive through a callback that fills
 * a future, so one thread can send an edit, play the shell's part and then collect the result. The
 * order is create, start, connect, greet and then replace; an edit sent earlier is turned down.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <future>
#include <thread>

#include "TermShell/edit/ShellEditChannel.h"
#include "TermShell/edit/ShellEditWire.h"

namespace TermShell {
namespace {

using namespace std::chrono_literals;
using NotSent = ShellEditResult::NotSent;
using Uncertain = ShellEditResult::Uncertain;
using Availability = ShellEditChannel::Availability;

// Thirty-two lowercase hex digits, the form create() accepts; SetupFailuresLeaveNothingBehind
// shows that uppercase digits are refused.
const std::string id = "0123456789abcdef0123456789abcdef";

// Returns a connected descriptor that the caller has to close, or -1 when the connection fails.
int connectTo(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address starts zeroed and the copy stops one byte short of the array, so the path stays
    // terminated even when it is cut.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The shell's side of the socket, played by this process (whose id the channel expects).
struct FakeShell {
    // Owned by this struct and closed by its destructor. A test that hangs up early puts -1 back,
    // or the same number would be closed twice.
    int fd = -1;
    ~FakeShell() {
        if (fd >= 0) ::close(fd);
    }
    void send(const std::string& text) const {
        // With MSG_NOSIGNAL a write to a closed connection fails this assertion; without it
        // SIGPIPE would end the whole test program.
        ASSERT_EQ(::send(fd, text.data(), text.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(text.size()));
    }
    // Takes one byte at a time so that nothing after the newline leaves the socket. The newline is
    // dropped. Five seconds of silence, the end of the stream or an error also end the line, and
    // the bytes read so far are returned.
    std::string readLine() const {
        std::string line;
        char byte = 0;
        while (true) {
            pollfd entry{fd, POLLIN, 0};
            if (::poll(&entry, 1, 5000) != 1 || ::recv(fd, &byte, 1, 0) != 1 || byte == '\n')
                return line;
            line.push_back(byte);
        }
    }
};

// Empty fields are kept, so n semicolons give n + 1 entries: "1;;A" becomes "1", "" and "A", and
// an empty line gives one empty entry. The count of twelve in the request test depends on this.
std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t semicolon; (semicolon = line.find(';', start)) != std::string::npos;
         start = semicolon + 1) {
        out.push_back(line.substr(start, semicolon - start));
    }
    out.push_back(line.substr(start));
    return out;
}

class ShellEditChannelTest : public testing::Test {
  protected:
    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "ombry-edit-test-XXXXXX").string();
        // mkdtemp writes the chosen name over the X's in place, so pattern names a real folder
        // only after this call.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        channel = ShellEditChannel::create(id, folder);
    }
    void TearDown() override {
        // The channel's last holder may be its queue, which then removes its folder itself.
        channel.reset();
        // The folder may be changing while it is being removed; with an error_code such a clash is
        // dropped instead of thrown out of the teardown.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    void start() {
        // The callback counts its calls and answers with wakeAnswer, so a test can make waking
        // fail by flipping the flag. Both are atomic because the channel may call it on another
        // thread.
        channel->start(::getpid(), [this] {
            ++wakes;
            return wakeAnswer.load();
        });
    }

    // Allows about four seconds, 400 checks 10 ms apart. A state that comes and goes between two
    // checks is missed, so wait for lasting ones such as ready or closed.
    bool waitFor(Availability wanted) {
        for (int i = 0; i < 400; ++i) {
            if (channel->availability() == wanted) return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

    // Starts the channel, connects as the shell and greets.
    void connectAndGreet() {
        start();
        shell.fd = connectTo(channel->socketPath());
        ASSERT_GE(shell.fd, 0);
        shell.send(ShellEditWire::greeting(id) + "\n");
        // The greeting is handled in its own time after send() returns, and a replace that
        // overtook it would come back as notReady.
        ASSERT_TRUE(waitFor(Availability::ready));
    }

    // The 4 and the 9 reappear as fields 3 and 4 of the request, which is how the request test
    // sees that they are carried over.
    ShellBufferSnapshot snapshot() const { return {id, "ls", 0, 2, 4, 9, 0}; }

    // The callback can run after this function has returned, so it shares ownership of the
    // promise. It must be called exactly once: a second set_value would throw, and dropping it
    // uncalled would make get() throw.
    std::future<ShellEditResult> replace(const ShellBufferEdit& edit, std::stop_token stop = {}) {
        auto promise = std::make_shared<std::promise<ShellEditResult>>();
        auto future = promise->get_future();
        channel->replace(edit, stop,
                         [promise](ShellEditResult result) { promise->set_value(result); });
        return future;
    }

    // Blocks the one thread that could write the shell's reply, so it suits requests that end
    // without a reply: those not sent, timed out or failed at the wake.
    ShellEditResult replaceAndWait(const ShellBufferEdit& edit, std::stop_token stop = {}) {
        return replace(edit, stop).get();
    }

    std::filesystem::path folder;
    std::shared_ptr<ShellEditChannel> channel;
    FakeShell shell;
    std::atomic<int> wakes{0};
    std::atomic<bool> wakeAnswer{true};
};

TEST_F(ShellEditChannelTest, MakesAPrivateFolderAndSocketAndRemovesThem) {
    const auto directory = channel->resourceDirectory();
    // The channel reports its folder with symbolic links resolved, so the temporary folder has to
    // be resolved before the two can match.
    EXPECT_EQ(directory.parent_path(), std::filesystem::canonical(folder));
    EXPECT_TRUE(directory.filename().string().starts_with("ombry-e-"));
    EXPECT_EQ(directory.filename().string().size(), std::string("ombry-e-").size() + 12);
    EXPECT_EQ(channel->socketPath(), directory.string() + "/s");
    struct stat status {};
    ASSERT_EQ(::stat(directory.c_str(), &status), 0);
    // The mask drops the file type but keeps the set-id and sticky bits, so the comparison is
    // exact: nobody but the owner may enter the folder.
    EXPECT_EQ(status.st_mode & 07777, 0700u);
    ASSERT_EQ(::stat(channel->socketPath().c_str(), &status), 0);
    EXPECT_TRUE(S_ISSOCK(status.st_mode));
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    EXPECT_EQ(channel->availability(), Availability::starting);
    // start() was not called, so the fixture should hold the last reference and the folder must be
    // gone as soon as it is dropped.
    channel.reset();
    EXPECT_FALSE(std::filesystem::exists(directory));
}

TEST_F(ShellEditChannelTest, SetupFailuresLeaveNothingBehind) {
    try {
        ShellEditChannel::create("0123456789ABCDEF0123456789abcdef", folder);
        FAIL() << "an uppercase identifier was accepted";
    } catch (const ShellEditChannel::SetupFailure& failure) {
        EXPECT_EQ(failure.failureCase(), ShellEditChannel::SetupFailure::Case::invalidIdentity);
    }
    // The two names and their slashes add 122 bytes to the path, more than the 108 that Linux
    // gives sun_path, while each name alone is still a legal file name.
    auto deep = folder / std::string(60, 'd') / std::string(60, 'e');
    std::filesystem::create_directories(deep);
    try {
        ShellEditChannel::create(id, deep);
        FAIL() << "a socket path past the limit was accepted";
    } catch (const ShellEditChannel::SetupFailure& failure) {
        EXPECT_EQ(failure.failureCase(), ShellEditChannel::SetupFailure::Case::pathTooLong);
    }
    EXPECT_TRUE(std::filesystem::is_empty(deep));
    // A third entry would be a folder left behind by the refused identifier.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}),
              2);  // the channel's, "ddd…"
}

TEST_F(ShellEditChannelTest, AnEditTravelsAsOneRequestAndEachReplyLetterMapsToItsResult) {
    connectAndGreet();
    EXPECT_FALSE(std::filesystem::exists(channel->socketPath()));  // unreachable once accepted
    using Refusal = ShellEditResult::Refusal;
    const std::pair<char, ShellEditResult> letters[] = {
        {'A', ShellEditResult::applied()},
        {'S', ShellEditResult::refused(Refusal::stale)},
        {'U', ShellEditResult::refused(Refusal::unsupported)},
        {'D', ShellEditResult::refused(Refusal::expired)},
        {'X', ShellEditResult::refused(Refusal::invalid)},
    };
    for (const auto& [letter, expected] : letters) {
        // The future is kept unread for now: its answer depends on the reply that this same thread
        // writes further down.
        auto result = replace(ShellBufferEdit(snapshot(), "ls -la", 2));
        const auto request = fields(shell.readLine());
        ASSERT_EQ(request.size(), 12u);
        EXPECT_EQ(request[0], "1");
        EXPECT_EQ(request[1], id);
        EXPECT_EQ(request[2].size(), 32u);
        EXPECT_EQ(request[3], "4");
        EXPECT_EQ(request[4], "9");
        // The two values differ from run to run, so their distance is checked: field 6 lies 750
        // after field 5.
        EXPECT_EQ(std::stoll(request[6]) - std::stoll(request[5]), 750);
        EXPECT_EQ(request[7], "0");
        EXPECT_EQ(request[8], "2");
        EXPECT_EQ(request[9], ShellEditWire::escapedBytes("ls"));
        EXPECT_EQ(request[10], ShellEditWire::escapedBytes("ls -la"));
        EXPECT_EQ(request[11], ShellEditWire::escapedBytes("ls"));
        // The reply has to repeat field 2 of this very request; a different value there closes the
        // channel, as AWrongReplyIsIndeterminateAndClosesTheChannel shows.
        shell.send("1;" + id + ";" + request[2] + ";" + letter + "\n");
        EXPECT_EQ(result.get(), expected) << letter;
        // A refusal is a complete answer and keeps the connection. The channel must be ready again
        // before it hands out the result, because this line runs right after get() returns.
        EXPECT_EQ(channel->availability(), Availability::ready);
    }
    EXPECT_GE(wakes.load(), 5);  // once right after each request went out
}

TEST_F(ShellEditChannelTest, RequestsBeforeTheGreetingWhileBusyOrForAnotherSessionAreNotSent) {
    EXPECT_EQ(replaceAndWait(ShellBufferEdit(snapshot(), "x")),
              ShellEditResult::notSent(NotSent::notReady));
    // No greeting has arrived yet, so getting wrongSession and not notReady shows that the session
    // is checked before readiness.
    ShellBufferSnapshot foreign = snapshot();
    foreign.reportingID = "fedcba9876543210fedcba9876543210";
    EXPECT_EQ(replaceAndWait(ShellBufferEdit(foreign, "x")),
              ShellEditResult::notSent(NotSent::wrongSession));

    connectAndGreet();
    auto first = replace(ShellBufferEdit(snapshot(), "x"));
    // Once the request has been read it is surely out and unanswered, so the busy check below
    // cannot come too early.
    const auto request = fields(shell.readLine());
    EXPECT_EQ(channel->availability(), Availability::busy);
    // The second edit is answered at once and not queued. If it waited for the first, this call
    // would block, since the first reply is written only afterwards.
    EXPECT_EQ(replaceAndWait(ShellBufferEdit(snapshot(), "y")),
              ShellEditResult::notSent(NotSent::busy));
    shell.send("1;" + id + ";" + request[2] + ";A\n");
    EXPECT_EQ(first.get(), ShellEditResult::applied());

    ShellBufferSnapshot huge = snapshot();
    // Too large for a request. It is turned down before being sent, so the connection stays ready.
    huge.text = std::string(200000, 'a');
    huge.cursorUTF8Offset = 0;
    EXPECT_EQ(replaceAndWait(ShellBufferEdit(huge, "x")),
              ShellEditResult::notSent(NotSent::invalidRequest));
    EXPECT_EQ(channel->availability(), Availability::ready);

    std::stop_source stop;
    // Stopped before the call, the edit is notSent and the channel stays ready; a stop after the
    // request went out is indeterminate and closes it.
    stop.request_stop();
    EXPECT_EQ(replaceAndWait(ShellBufferEdit(snapshot(), "x"), stop.get_token()),
              ShellEditResult::notSent(NotSent::cancelled));
    EXPECT_EQ(channel->availability(), Availability::ready);

    channel->close();
    EXPECT_EQ(channel->availability(), Availability::closed);
    EXPECT_EQ(replaceAndWait(ShellBufferEdit(snapshot(), "x")),
              ShellEditResult::notSent(NotSent::closed));
}

// Only this process may connect: a child of it (another process id) is turned away, and the
// shell can still connect afterwards.
TEST_F(ShellEditChannelTest, OnlyTheShellProcessIsAccepted) {
    start();
    // The child takes just the path from its copy of the channel and leaves through _exit, so no
    // destructor or teardown runs there and removes the parent's folder.
    const pid_t child = ::fork();
    if (child == 0) {
        ::alarm(5);  // a connection the channel kept would never end
        const int fd = connectTo(channel->socketPath());
        const std::string greeting = ShellEditWire::greeting(id) + "\n";
        // The result is ignored because the channel may have closed the connection already; the
        // read decides.
        if (fd >= 0) (void)!::send(fd, greeting.data(), greeting.size(), MSG_NOSIGNAL);
        // Closing a socket that still holds the unread greeting can show up as a reset and not as
        // an end of stream, so an error counts as closed too.
        char byte;
        // The channel closes a stranger's connection without a word.
        const bool closed = fd >= 0 && ::read(fd, &byte, 1) <= 0;
        ::_exit(closed ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(channel->availability(), Availability::starting);
    shell.fd = connectTo(channel->socketPath());
    ASSERT_GE(shell.fd, 0);
    shell.send(ShellEditWire::greeting(id) + "\n");
    EXPECT_TRUE(waitFor(Availability::ready));
}

TEST_F(ShellEditChannelTest, SixteenStrangersCloseTheChannel) {
    start();
    // Each child is waited for before the next is forked, so the strangers arrive one by one and
    // the count stays exact.
    for (int i = 0; i < ShellEditChannel::maximumAcceptAttempts; ++i) {
        const pid_t child = ::fork();
        if (child == 0) {
            ::alarm(5);
            const int fd = connectTo(channel->socketPath());
            // Nothing was sent here, so a plain end of stream is expected, where the test above
            // also accepts an error.
            char byte;
            ::_exit(fd >= 0 && ::read(fd, &byte, 1) == 0 ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
    }
    EXPECT_TRUE(waitFor(Availability::closed));
}

TEST(ShellEditChannelGreetingTest, AWrongGreetingClosesTheChannel) {
    // Another session's identifier, a stray tab after the right one, an overlong line and one
    // character too many: the greeting has to match exactly.
    const std::string greetings[] = {
        "1;fedcba9876543210fedcba9876543210;READY\n",
        "1;" + id + "\t;READY\n",
        std::string(256, 'a') + "\n",
        "1;" + id + ";READY!\n",
    };
    for (const auto& greeting : greetings) {
        // A wrong greeting uses up its channel, so each one gets a new channel.
        auto channel = ShellEditChannel::create(id);
        channel->start(::getpid(), [] { return true; });
        // Stays open until the end of the round, so the closing seen below is the answer to the
        // greeting and not to a hang-up.
        FakeShell shell{connectTo(channel->socketPath())};
        shell.send(greeting);
        bool closed = false;
        for (int i = 0; i < 400 && !closed; ++i) {
            closed = channel->availability() == Availability::closed;
            std::this_thread::sleep_for(10ms);
        }
        EXPECT_TRUE(closed) << greeting.substr(0, 50);
    }
}

TEST_F(ShellEditChannelTest, AWrongReplyIsIndeterminateAndClosesTheChannel) {
    connectAndGreet();
    auto result = replace(ShellBufferEdit(snapshot(), "x"));
    shell.readLine();
    // Well formed except that field 2 is not the one just sent, so the A must not be taken for an
    // applied edit.
    shell.send("1;" + id + ";ffffffffffffffffffffffffffffffff;A\n");
    EXPECT_EQ(result.get(), ShellEditResult::indeterminate(Uncertain::invalidReply));
    EXPECT_EQ(channel->availability(), Availability::closed);
    EXPECT_EQ(replaceAndWait(ShellBufferEdit(snapshot(), "x")),
              ShellEditResult::notSent(NotSent::closed));
}

TEST_F(ShellEditChannelTest, NoReplyWithinASecondIsATimeout) {
    connectAndGreet();
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(replaceAndWait(ShellBufferEdit(snapshot(), "x")),
              ShellEditResult::indeterminate(Uncertain::timeout));
    // Only a lower bound, with 100 ms of slack under the second, so a slow machine cannot fail it.
    EXPECT_GE(std::chrono::steady_clock::now() - before, 900ms);
    EXPECT_GT(wakes.load(), 2);  // nudged again between poll slices
    EXPECT_EQ(channel->availability(), Availability::closed);
}

TEST_F(ShellEditChannelTest, CancellingWhileWaitingForTheReplyIsIndeterminate) {
    connectAndGreet();
    std::stop_source stop;
    auto result = replace(ShellBufferEdit(snapshot(), "x"), stop.get_token());
    // Reading the request first proves that it was sent; a stop before that point could still end
    // as notSent.
    shell.readLine();
    stop.request_stop();
    EXPECT_EQ(result.get(), ShellEditResult::indeterminate(Uncertain::cancelled));
    EXPECT_EQ(channel->availability(), Availability::closed);
}

TEST_F(ShellEditChannelTest, AShellThatCannotBeWokenOrHangsUpLosesTheConnection) {
    connectAndGreet();
    wakeAnswer = false;
    // The socket is still open here, so the failed wake alone ends the connection.
    EXPECT_EQ(replaceAndWait(ShellBufferEdit(snapshot(), "x")),
              ShellEditResult::indeterminate(Uncertain::connectionLost));

    channel = ShellEditChannel::create(id, folder);
    ::close(std::exchange(shell.fd, -1));
    // The new channel's callback reads the same flag, so it must be true again before the next
    // edit.
    wakeAnswer = true;
    connectAndGreet();
    auto result = replace(ShellBufferEdit(snapshot(), "x"));
    // The request is taken whole before hanging up, so the loss falls into the wait for the reply.
    shell.readLine();
    ::close(std::exchange(shell.fd, -1));
    EXPECT_EQ(result.get(), ShellEditResult::indeterminate(Uncertain::connectionLost));
}

}  // namespace
}  // namespace TermShell
