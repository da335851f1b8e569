// The real ombry-sessiond behind a real bash, driven over its pipes and its socket.
#include <sys/stat.h>


#include "session-daemon/tests/DaemonTestSupport.h"

namespace OmbrySessionDaemonMain::Testing {
namespace {

using Capability = TermPTY::SessionDaemonHandshake::Capability;
using Endpoint = TermPTY::SessionDaemonSocket::Endpoint;

// No startup files are read, so aliases or prompts set there can't change the output the tests
// match on.
const std::vector<std::string> bash{"/bin/bash", "--noprofile", "--norc"};

// A started daemon that acknowledged readiness.
struct LiveSession {
    // Declaration order matters: the endpoint path is built from the folder, and the daemon,
    // declared last, is destroyed first, while the folder object is still alive.
    RuntimeFolder folder;
    Capability capability = Capability::generate();
    Endpoint endpoint{folder.path() + "/session"};
    Daemon daemon;

    explicit LiveSession(std::vector<std::string> program = bash) {
        // The request carries the capability that attach() later presents in its hello, so both
        // sides must get this same value.
        daemon.sendRequest(requestFor(endpoint.directory, capability, std::move(program),
                                      folder.path()));
        EXPECT_EQ(daemon.acknowledgementText(), "OMBRY_SESSION_READY\n");
    }

    // A client whose hello was accepted.
    std::unique_ptr<Client> attach() {
        auto client = std::make_unique<Client>(endpoint);
        client->hello(capability);
        auto frame = client->next();
        // An EXPECT, because gtest's fatal assertions need a function returning void. After a
        // failure the caller still gets a client, and its own checks fail in turn.
        EXPECT_TRUE(frame && frame->as<Frame::HelloAccepted>()) << "no helloAccepted";
        return client;
    }

    // A client whose hello was accepted once the daemon has let go of a vanished client; until
    // then new connections are refused as a second client.
    std::unique_ptr<Client> attachWhenFree() {
        const auto deadline = Clock::now() + 10s;
        while (Clock::now() < deadline) {
            // Each turn makes a new connection, since a refused one can't be used again. The
            // deadline is checked only between turns, so the last try may run past it.
            auto client = std::make_unique<Client>(endpoint);
            client->hello(capability);
            auto frame = client->next(2s);
            if (frame && frame->as<Frame::HelloAccepted>()) return client;
            std::this_thread::sleep_for(20ms);
        }
        ADD_FAILURE() << "the daemon never took a new client";
        return nullptr;
    }

    bool endpointGone() const { return !std::filesystem::exists(endpoint.directory); }
};

// The first number printed right after "tag=", e.g. "PID=1234" (the echoed command line
// shows "PID=$$", which does not count).
std::optional<int> numberAfter(const std::string& text, const std::string& tag) {
    const std::string prefix = tag + "=";
    // In "echo SHELL=$$ ... SHELL=1234" the first match is followed by '$', so no digits are found
    // and the search moves on to the second, which gives 1234.
    for (auto at = text.find(prefix); at != std::string::npos; at = text.find(prefix, at + 1)) {
        auto digits = at + prefix.size();
        auto end = digits;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
        if (end > digits) return std::stoi(text.substr(digits, end - digits));
    }
    return std::nullopt;
}

// The terminal echoes the typed command, so `until` must be text that the command itself doesn't
// contain. Callers type DONE$((1+1)) and wait for DONE2, which appears only once the shell has
// evaluated it.
std::string shellRoundTrip(Client& client, const std::string& command, const std::string& until) {
    client.input(command + "\n");
    return client.outputUntil(until);
}

TEST(SessionDaemonProgram, ServesResizeInputDetachReattachAndReportsTheExit) {
    LiveSession session;
    struct stat folder {};
    ASSERT_EQ(::stat(session.endpoint.directory.c_str(), &folder), 0);
    // The mask keeps the setuid, setgid and sticky bits along with the permissions, so the
    // directory must be open to its owner and carry nothing else.
    EXPECT_EQ(folder.st_mode & 07777, 0700u);
    EXPECT_EQ(folder.st_uid, ::geteuid());

    auto client = session.attach();
    client->send(Frame::Resize{{100, 30, 800, 480}});
    // A background job that has to survive the detach below; $! in the next command gives its pid.
    shellRoundTrip(*client, "sleep 1000 &", "$ ");
    const auto text = shellRoundTrip(
        *client, "stty size; echo SHELL=$$ SLEEP=$! DONE$((1+1))", "DONE2");
    // stty prints rows before columns, so the resize to 100 columns by 30 rows reads "30 100".
    EXPECT_NE(text.find("30 100"), std::string::npos) << text;
    // The pixel size reaches the shell's terminal too.
    const auto pixels = shellRoundTrip(
        *client,
        "python3 -c 'import fcntl, struct, termios; print(\"WS=%d_%d_%d_%d\" % struct.unpack("
        "\"HHHH\", fcntl.ioctl(0, termios.TIOCGWINSZ, bytes(8))))'; echo PX$((1+1))",
        "PX2");
    // The ioctl fills four unsigned shorts: rows, columns, pixel width, pixel height. The echoed
    // command holds only "WS=%d_", so it can't match here.
    EXPECT_NE(pixels.find("WS=30_100_800_480"), std::string::npos) << pixels;
    const auto shell = numberAfter(text, "SHELL");
    const auto sleeper = numberAfter(text, "SLEEP");
    // Fatal, because both pids are dereferenced from here on.
    ASSERT_TRUE(shell && sleeper) << text;

    // Every descriptor of the shell is its terminal: nothing of the daemon leaked into it.
    const auto fds = "/proc/" + std::to_string(*shell) + "/fd";
    for (const auto& entry : std::filesystem::directory_iterator(fds)) {
        // An inherited pipe or socket would show up as a target like "pipe:[123]" or
        // "socket:[123]" and fail the check.
        const auto target = std::filesystem::read_symlink(entry.path()).string();
        EXPECT_TRUE(target.rfind("/dev/pts/", 0) == 0) << entry.path() << " -> " << target;
    }

    client->send(Frame::Detach{});
    // Shell output such as a prompt may still be on its way when the detach is sent, so output
    // frames are passed over to reach the reply.
    auto detached = client->nextNonOutput();
    ASSERT_TRUE(detached && detached->as<Frame::Detached>());
    EXPECT_TRUE(client->closedWithin(5s));
    client.reset();

    // The daemon has already closed the old connection, so a plain attach is enough and no retry
    // is needed.
    auto again = session.attach();
    // Signal 0 is never delivered; it only tests that the process exists, so ALIVE2 is printed
    // only if the sleep outlived the detach.
    const auto revisited = shellRoundTrip(*again,
                          "kill -0 " + std::to_string(*sleeper) +
                              " && echo ALIVE$((1+1)); echo SHELL=$$ END$((1+1))",
                          "END2");
    EXPECT_NE(revisited.find("ALIVE2"), std::string::npos) << revisited;
    // The same pid shows that the client came back to the running shell and not to a new one. A
    // missing number fails too, as `shell` is known to be set.
    EXPECT_EQ(numberAfter(revisited, "SHELL"), shell) << revisited;

    // The sleep inherited the shell's terminal, so it is ended first and doesn't hold that
    // terminal open after the shell exits.
    again->input("kill " + std::to_string(*sleeper) + "; exit 3\n");
    auto ended = again->nextNonOutput();
    // The order is part of the check: the end of output comes before the exit status, so a client
    // has seen all output when it learns the status.
    ASSERT_TRUE(ended && ended->as<Frame::OutputEnded>());
    auto exit = again->nextNonOutput();
    ASSERT_TRUE(exit && exit->as<Frame::Exit>());
    // The exit code sits in the second byte of a wait status, so exit 3 arrives as 768.
    EXPECT_EQ(exit->as<Frame::Exit>()->status, 3 << 8);  // the raw wait status
    EXPECT_TRUE(again->closedWithin(5s));
    // The daemon's own status is 0 although the shell left with 3; the shell's result travels only
    // in the Exit frame.
    EXPECT_EQ(session.daemon.waitForExit(), 0);
    EXPECT_TRUE(session.endpointGone());
}

TEST(SessionDaemonProgram, FirstAuthenticatedClientStartsTheShellAndSeesItsFirstOutput) {
    // Output made before the shell is started stays unread; the first client to complete its
    // hello starts it and receives everything from the first byte.
    LiveSession session({"/bin/sh", "-c", "echo FIRST-LINE; exec cat"});
    // The program turns into cat after its line, so it keeps running while the client reads.
    auto client = session.attach();
    EXPECT_NE(client->outputUntil("FIRST-LINE").find("FIRST-LINE"), std::string::npos);
}

TEST(SessionDaemonProgram, ShellStartsAfterTheStartupDelayWithoutAClient) {
    LiveSession session({"/bin/sh", "-c", "echo gone; exit 0"});
    // No client: once the delay has passed the shell's output is read, it ends and so does the
    // daemon, cleanly.
    EXPECT_EQ(session.daemon.waitForExit(15s), 0);
    EXPECT_TRUE(session.endpointGone());
}

TEST(SessionDaemonProgram, RefusesSecondSilentAndUnauthenticatedClients) {
    LiveSession session;
    {
        auto first = session.attach();
        // This client sends no hello: being second is enough to be turned away, and the empty
        // frame list shows that it gets no reply.
        Client second(session.endpoint);
        std::vector<Frame> frames;
        EXPECT_TRUE(second.closedWithin(5s, &frames));
        EXPECT_TRUE(frames.empty());
        // The refusal must not disturb the client already attached.
        EXPECT_NE(shellRoundTrip(*first, "echo FIRST$((1+1))", "FIRST2").find("FIRST2"),
                  std::string::npos);
        // Detaching frees the single client place, which the next blocks need.
        first->send(Frame::Detach{});
        EXPECT_TRUE(first->closedWithin(5s));
    }
    {
        Client silent(session.endpoint);
        EXPECT_TRUE(silent.closedWithin(6s));  // the hello deadline
    }
    {
        Client wrong(session.endpoint);
        // A newly generated capability is well formed but isn't the one the daemon was started
        // with.
        wrong.hello(Capability::generate());
        std::vector<Frame> frames;
        EXPECT_TRUE(wrong.closedWithin(5s, &frames));
        EXPECT_TRUE(frames.empty());
    }
    // The failed attempts must leave the session and its capability usable.
    auto rightful = session.attach();
    EXPECT_NE(shellRoundTrip(*rightful, "echo BACK$((1+1))", "BACK2").find("BACK2"),
              std::string::npos);
}

// Hostile clients: each is closed, and the rightful client is served afterwards.
TEST(SessionDaemonProgram, SurvivesHostileClients) {
    LiveSession session;
    // A frame header is ten bytes: four of magic, version, kind and a big-endian length. A length
    // of 2 MiB, 0x200000, is pushed as 0, 0x20, 0, 0.
    const auto header = [](std::uint8_t kind, std::uint32_t length) {
        std::vector<std::uint8_t> bytes{'O', 'B', 'D', 'S', Wire::protocolVersion, kind};
        for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(std::uint8_t(length >> shift));
        return bytes;
    };
    struct Case {
        const char* name;
        bool authenticateFirst;
        std::vector<std::uint8_t> bytes;
        bool vanish;  // close mid-frame instead of waiting for the daemon
    };
    // The oversized case sends only its header, so the daemon has to refuse on the declared length
    // alone. The vanishing cases declare more than they send: 32 bytes with 3 sent, or 256 with 1
    // sent.
    std::vector<Case> cases{
        {"garbage after hello", true, bytesOf("this is not a frame at all"), false},
        {"oversized input frame", true, header(1, 2 * 1024 * 1024), false},
        {"wrong version", true, {'O', 'B', 'D', 'S', 9, 1, 0, 0, 0, 0}, false},
        {"daemon-only frame from client", true, Wire::encode(Frame::Output{bytesOf("x")}), false},
        {"garbage instead of hello", false, bytesOf("GET / HTTP/1.0\r\n\r\n"), false},
        {"vanishes mid-hello", false, {'O', 'B', 'D', 'S', Wire::protocolVersion, 7, 0, 0, 0, 32, 1, 2, 3}, true},
        {"vanishes mid-input", true, {'O', 'B', 'D', 'S', Wire::protocolVersion, 1, 0, 0, 1, 0, 'a'}, true},
        {"vanishes mid-reply", true, {'O', 'B', 'D', 'S', Wire::protocolVersion, 11, 0, 0, 1, 0, 'r'}, true},
    };
    for (const auto& hostile : cases) {
        SCOPED_TRACE(hostile.name);
        {
            auto client = hostile.authenticateFirst ? session.attach()
                                                    : std::make_unique<Client>(session.endpoint);
            // Raw bytes bypass the frame encoder, which lets a case send malformed or incomplete
            // frames.
            client->sendRaw(hostile.bytes);
            if (!hostile.vanish) {
                EXPECT_TRUE(client->closedWithin(5s));
            }
        }
        // A client that vanished was closed only on this side, and the daemon may not have noticed
        // yet, hence the retrying attach.
        auto rightful = session.attachWhenFree();
        ASSERT_TRUE(rightful);
        EXPECT_NE(shellRoundTrip(*rightful, "echo OK$((40+2))", "OK42").find("OK42"),
                  std::string::npos);
        // Each case must leave the client place free, or the next one would be refused as a second
        // client.
        rightful->send(Frame::Detach{});
        EXPECT_TRUE(rightful->closedWithin(5s));
    }
}

TEST(SessionDaemonProgram, SigtermEndsTheSessionCleanly) {
    LiveSession session;
    auto client = session.attach();
    // The pid has to be read before the signal, while the shell can still answer.
    const auto text = shellRoundTrip(*client, "echo SHELL=$$ MARK$((1+1))", "MARK2");
    const auto shell = numberAfter(text, "SHELL");
    ASSERT_TRUE(shell);
    ::kill(session.daemon.pid(), SIGTERM);
    EXPECT_TRUE(client->closedWithin(5s));
    EXPECT_EQ(session.daemon.waitForExit(), 0);
    EXPECT_TRUE(session.endpointGone());
    // The shell was asked to end.
    bool shellGone = false;
    // The daemon's exit doesn't prove that the shell is gone already, so this polls for about 5 s,
    // 500 times 10 ms.
    for (int i = 0; i < 500 && !shellGone; ++i) {
        // Signal 0 also succeeds on a zombie, so the loop ends only once the shell has been reaped
        // as well.
        shellGone = ::kill(*shell, 0) != 0;
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_TRUE(shellGone);
}

TEST(SessionDaemonProgram, ShellExitWithoutClientEndsWithStatusZero) {
    LiveSession session({"/bin/sh", "-c", "exit 3"});
    // The shell's 3 doesn't become the daemon's status, even with no client there to receive it.
    EXPECT_EQ(session.daemon.waitForExit(15s), 0);
    EXPECT_TRUE(session.endpointGone());
}

TEST(SessionDaemonProgram, BadStartsAreRefusedWithTheFailedLine) {
    RuntimeFolder folder;
    const auto capability = Capability::generate();
    const auto endpoint = folder.path() + "/session";
    // A valid request that the bad ones are copied from, each with one field changed, so that
    // field alone causes the refusal.
    auto request = requestFor(endpoint, capability, bash, folder.path());
    auto missingDirectory = request;
    missingDirectory.launch.workingDirectory = folder.path() + "/absent";
    auto directoryProgram = request;
    // This path exists but is a directory, so a check for existence alone would let it through.
    directoryProgram.launch.executable = "/usr";
    auto record = Bootstrap::encode(request);

    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::vector<std::uint8_t> record;
    };
    std::vector<Case> cases{
        {"an argument", {"--help"}, record},
        {"garbage record", {}, bytesOf("OBDH\0\0\0\x05hello")},
        {"truncated record", {}, {record.begin(), record.begin() + 20}},
        {"missing working directory", {}, Bootstrap::encode(missingDirectory)},
        {"directory as program", {}, Bootstrap::encode(directoryProgram)},
    };
    for (const auto& bad : cases) {
        SCOPED_TRACE(bad.name);
        Daemon daemon(bad.arguments);
        try {
            daemon.sendBootstrap(bad.record);
        } catch (const Bootstrap::Failure&) {
            // The daemon may have given up before reading it all.
        }
        EXPECT_EQ(daemon.acknowledgementText(), "OMBRY_SESSION_FAILED\n");
        EXPECT_EQ(daemon.waitForExit(), 1);
        // A refused start must leave no endpoint behind; the cases share this path, so a leftover
        // would also affect the next one.
        EXPECT_FALSE(std::filesystem::exists(endpoint));
    }
}

TEST(SessionDaemonProgram, WritesNothingWhenStandardOutputIsNotAPipe) {
    RuntimeFolder folder;
    const auto file = folder.path() + "/out";
    // No request is sent: the daemon has to give up over its standard output alone.
    Daemon daemon({}, file);
    EXPECT_EQ(daemon.waitForExit(), 1);
    EXPECT_EQ(std::filesystem::file_size(file), 0u);
}

}  // namespace
}  // namespace OmbrySessionDaemonMain::Testing
