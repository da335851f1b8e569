/*
 * Drives a real EditorServer over its Unix socket and compares the exact bytes it answers. A
 * ServerFixture supplies a private folder and a server, a Client connects, sends a line and reads
 * until the server closes, and line() builds the expected reply. The server has to be started
 * before a client connects. Handlers run on its reading thread, so a test that shares data with
 * them takes a lock or waits for the reply first. becomesIdle() checks that finished connections
 * have given their places back. Further tests cover the timeout's range, the token and the
 * environment handed to shells.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <thread>

#include "VarekSecurity/comparison/ConstantTime.h"
#include "app/editor/EditorServer.h"
#include "app/settings/AppConfiguration.h"

namespace Ombry {
namespace {

using Result = EditResponse::Result;
using namespace std::chrono_literals;

// A client of the editor socket: connects, sends, reads everything until the server closes.
class Client final {
  public:
    // A failed connect() does not end the test: the result stays in connected for the caller to
    // assert. The ten-second limit lets receive() return even if the server never closes, instead
    // of hanging the run.
    explicit Client(const std::filesystem::path& socket) {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket.c_str());
        connected = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        timeval limit{10, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    }
    ~Client() { ::close(fd_); }
    void send(const std::string& bytes) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            // send() may take only part of the bytes, so the rest is offered again. MSG_NOSIGNAL
            // turns a write to a closed connection into an error return instead of a SIGPIPE,
            // which would kill the test program; some tests make the server close early.
            const ssize_t wrote =
                ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (wrote <= 0) return;
            done += std::size_t(wrote);
        }
    }
    // Ends the sending side only: the server sees the end of input while its reply can still be
    // read.
    void halfClose() { ::shutdown(fd_, SHUT_WR); }
    // Everything the server writes before it closes (or ten seconds pass).
    std::string receive() {
        std::string out;
        char chunk[4096];
        // A close, a reset and the timeout all end the loop alike, so an unanswered connection
        // gives an empty string.
        ssize_t got = 0;
        while ((got = ::recv(fd_, chunk, sizeof chunk, 0)) > 0) out.append(chunk, std::size_t(got));
        return out;
    }
    bool connected = false;

  private:
    int fd_ = -1;
};

// The reply closes the connection before it gives its place back: wait for that.
bool becomesIdle(const EditorServer& server) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (server.activeClients() != 0) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// The reply as it stands on the wire, with its line feed. Tests compare the whole string, so extra
// bytes after the first reply would show too.
std::string line(Result result, std::optional<std::string> message = std::nullopt) {
    return EditResponse{result, std::move(message)}.encode() + "\n";
}

// A private folder of the test's own and a server in it whose handler runs on the reading
// thread and answers as the test says.
struct ServerFixture {
    explicit ServerFixture(double timeout = 5.0)
        : server(folder(), timeout, [](std::function<void()> work) { work(); }) {}
    // Called from the constructor's initializer list while server is still being built, so it may
    // use home but not server. The mode is set in a separate step because create_directory()
    // leaves it to the process's umask.
    std::filesystem::path folder() {
        const auto path = std::filesystem::path(home.path().toStdString()) / "run";
        std::filesystem::create_directory(path);
        std::filesystem::permissions(path, std::filesystem::perms(0700));
        return path;
    }
    std::string request(const std::string& path = "/tmp/file", bool wait = false) {
        return EditRequest{server.token(), path, {}, {}, wait, {}, {}, {}, {}}.encode() + "\n";
    }
    // Must stay declared before server: members are built in this order and destroyed in reverse,
    // so the folder exists when the server takes its path and is removed only after the server is
    // gone.
    QTemporaryDir home;
    EditorServer server;
};

TEST(EditorServerTest, TimeoutIsClamped) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    // Finite values are held between 0.05 and 60, so 0.01 rises and 90 falls. Infinity is not cut
    // to 60: like NaN, it gives 5.0.
    EXPECT_EQ(EditorServer::clampedTimeout(0.01), 0.05);
    EXPECT_EQ(EditorServer::clampedTimeout(90), 60.0);
    EXPECT_EQ(EditorServer::clampedTimeout(infinity), 5.0);
    EXPECT_EQ(EditorServer::clampedTimeout(nan), 5.0);
    EXPECT_EQ(EditorServer::clampedTimeout(2.5), 2.5);
}

TEST(EditorServerTest, TokenIsFortyEightHexDigitsAndComparedWholly) {
    ServerFixture fixture;
    const std::string& token = fixture.server.token();
    ASSERT_EQ(token.size(), 48u);
    EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_TRUE(VarekSecurity::ConstantTime::equal(token, token));
    EXPECT_FALSE(VarekSecurity::ConstantTime::equal(token, token.substr(1)));
    // The strings differ in the last character alone, so a comparison that stopped early would
    // take them for equal.
    EXPECT_FALSE(VarekSecurity::ConstantTime::equal("abc", "abd"));
}

TEST(EditorServerTest, ListensOnlyInAPrivateFolder) {
    ServerFixture fixture;
    const auto folder = fixture.server.socketPath().parent_path();
    EXPECT_EQ(fixture.server.socketPath().filename().string(),
              "edit-" + std::to_string(::getpid()) + ".sock");
    // Mode 0755 lets other users enter and list the folder, which is enough for start() to refuse:
    // it keeps a startup error, creates no socket and offers shells no variables.
    std::filesystem::permissions(folder, std::filesystem::perms(0755));
    fixture.server.start();
    EXPECT_FALSE(fixture.server.isListening());
    EXPECT_EQ(fixture.server.startupError(), EditorServer::directoryMessage);
    EXPECT_FALSE(std::filesystem::exists(fixture.server.socketPath()));
    EXPECT_TRUE(fixture.server.shellEnvironment({}).empty());

    std::filesystem::permissions(folder, std::filesystem::perms(0700));
    // A refused start is not final: with the folder private again the same server listens, and the
    // earlier error is cleared.
    fixture.server.start();
    ASSERT_TRUE(fixture.server.isListening());
    EXPECT_FALSE(fixture.server.startupError());
    struct stat status {};
    ASSERT_EQ(::stat(fixture.server.socketPath().c_str(), &status), 0);
    EXPECT_TRUE(S_ISSOCK(status.st_mode));
    EXPECT_EQ(status.st_mode & 07777, 0600u);

    const std::string token = fixture.server.token();
    fixture.server.start();  // again: nothing
    fixture.server.stop();
    EXPECT_FALSE(std::filesystem::exists(fixture.server.socketPath()));
    fixture.server.start();
    ASSERT_TRUE(fixture.server.isListening());
    // The token outlives stop() and start(), so a shell that received it in OMBRY_TOKEN earlier
    // still holds the right one.
    EXPECT_EQ(fixture.server.token(), token);
    fixture.server.setOnRequest(
        [](const EditRequest&, EditorServer::Reply reply) { reply(Result::opened, std::nullopt); });
    Client client(fixture.server.socketPath());
    client.send(fixture.request());
    EXPECT_EQ(client.receive(), line(Result::opened));
}

TEST(EditorServerTest, ASocketPathOverTheLimitLeavesItSilentlyNotListening) {
    QTemporaryDir home;
    // "/edit-<pid>.sock" after a folder sized so the whole path is 104 bytes.
    const std::string name = "/edit-" + std::to_string(::getpid()) + ".sock";
    std::string folder = home.path().toStdString() + "/";
    // With process id 12345 the name is 16 bytes, so the folder's path is filled up to 88. The
    // temporary path must be shorter than that, since the subtraction is unsigned and would wrap.
    folder += std::string(104 - name.size() - folder.size(), 'd');
    std::filesystem::create_directory(folder);
    std::filesystem::permissions(folder, std::filesystem::perms(0700));
    EditorServer server(folder, 5);
    ASSERT_EQ(server.socketPath().string().size(), 104u);
    server.start();
    EXPECT_FALSE(server.isListening());
    // Unlike a folder with the wrong mode, a path that is too long leaves no startup error;
    // isListening() tells the caller.
    EXPECT_FALSE(server.startupError());
    EXPECT_TRUE(server.shellEnvironment({}).empty());
}

TEST(EditorServerTest, EveryRefusalOfTheReplyTable) {
    ServerFixture fixture(0.5);
    std::vector<EditRequest> handled;
    std::mutex lock;
    fixture.server.setOnRequest([&](const EditRequest& request, EditorServer::Reply reply) {
        std::lock_guard guard(lock);
        handled.push_back(request);
        reply(Result::opened, std::nullopt);
    });
    fixture.server.start();
    ASSERT_TRUE(fixture.server.isListening());
    std::string wrongLast = fixture.server.token();
    // Swaps the digit for another valid one, so the token keeps its length and alphabet and
    // differs in one place.
    wrongLast.back() = wrongLast.back() == '0' ? '1' : '0';
    std::string wrongFirst = fixture.server.token();
    wrongFirst.front() = wrongFirst.front() == '0' ? '1' : '0';
    const auto tokenLine = [&](const std::string& token) {
        return EditRequest{token, "/f", {}, {}, false, {}, {}, {}, {}}.encode() + "\n";
    };
    const auto padded = [&](std::size_t length) {
        // A valid request padded with an unknown key to exactly `length` bytes before its LF.
        std::string json =
            R"({"token":")" + fixture.server.token() + R"(","path":"/f","wait":false,"x":")";
        // The closing quote and brace take the last two bytes. If the text so far is 100 bytes and
        // length is 65535, this adds 65433 letters: 100 + 65433 + 2 = 65535.
        json += std::string(length - json.size() - 2, 'p') + "\"}";
        return json;
    };
    struct Case {
        std::string name;
        std::string bytes;
        // Whether the client ends its sending side after the bytes. The two oversized inputs leave
        // it open, so their refusal cannot come from an end of input.
        bool halfClose;
        std::string expected;
    };
    const std::string bad = line(Result::refused, "bad request");
    const std::string badLocation = line(Result::refused, "invalid file location");
    // Shape is judged before the token: lines with the wrong token t and a broken shape get "bad
    // request", not the shell refusal. The size limit includes the line feed: 65,535 bytes plus
    // the feed pass, and one byte more is refused.
    for (const auto& c : {
             Case{"no line feed, then half-close", fixture.request().substr(0, 40), true, bad},
             Case{"empty line", "\n", true, bad},
             Case{"not JSON", "hello\n", true, bad},
             Case{"wrong type",
                  R"({"token":"t","path":"/f","wait":1})"
                  "\n",
                  true, bad},
             Case{"no wait",
                  R"({"token":"t","path":"/f"})"
                  "\n",
                  true, bad},
             Case{"65,536 bytes without line feed", std::string(65536, '{'), false, bad},
             Case{"line of 65,536 with its feed as byte 65,537", padded(65536) + "\n", false, bad},
             Case{"line feed as byte 65,536", padded(65535) + "\n", true, line(Result::opened)},
             Case{"wrong last character", tokenLine(wrongLast), true,
                  line(Result::refused, "not a Ombry shell")},
             Case{"wrong first character", tokenLine(wrongFirst), true,
                  line(Result::refused, "not a Ombry shell")},
             Case{"relative path", fixture.request("relative/file"), true, badLocation},
             Case{"NUL in path",
                  R"({"token":")" + fixture.server.token() +
                      R"(","path":"/a\u0000b","wait":true})"
                      "\n",
                  true, badLocation},
             Case{"line 0",
                  EditRequest{fixture.server.token(), "/f", 0, {}, false, {}, {}, {}, {}}.encode() +
                      "\n",
                  true, badLocation},
             Case{"action with a relative path",
                  EditRequest{fixture.server.token(), "f", {}, {}, false, {}, "p", {}, "focus"}
                          .encode() +
                      "\n",
                  true, badLocation},
         }) {
        Client client(fixture.server.socketPath());
        ASSERT_TRUE(client.connected) << c.name;
        client.send(c.bytes);
        if (c.halfClose) client.halfClose();
        EXPECT_EQ(client.receive(), c.expected) << c.name;
    }
    std::lock_guard guard(lock);
    // Only the case with its line feed as byte 65,536 reaches the handler; the refused ones must
    // not.
    ASSERT_EQ(handled.size(), 1u);
    EXPECT_EQ(handled[0].path, "/f");
}

TEST(EditorServerTest, SplitWritesAreServedAndOnlyTheFirstReplyCounts) {
    ServerFixture fixture;
    // Three replies to one request, the last through a copy on another thread: the client must get
    // the first and nothing after it.
    fixture.server.setOnRequest([](const EditRequest& request, EditorServer::Reply reply) {
        EXPECT_TRUE(request.wait);
        reply(Result::saved, std::nullopt);
        reply(Result::refused, "second");
        std::thread([reply] { reply(Result::discarded, std::nullopt); }).join();
    });
    fixture.server.start();
    Client client(fixture.server.socketPath());
    const std::string request = fixture.request("/tmp/x", true);
    client.send(request.substr(0, 20));
    std::this_thread::sleep_for(100ms);  // the second part arrives in a later read
    client.send(request.substr(20));
    EXPECT_EQ(client.receive(), line(Result::saved));
    EXPECT_TRUE(becomesIdle(fixture.server));
}

TEST(EditorServerTest, WithoutAHandlerTheEditorIsUnavailable) {
    ServerFixture fixture;
    // No handler is set, and the client must then get a refusal instead of being left to wait.
    fixture.server.start();
    Client client(fixture.server.socketPath());
    client.send(fixture.request());
    EXPECT_EQ(client.receive(), line(Result::refused, "editor unavailable"));
}

// Agent socket records share the socket: refused before the main thread unless well formed and
// carrying the token; answered by the agent handler otherwise.
TEST(EditorServerTest, AgentRecordsAreJudgedAndAnswered) {
    ServerFixture fixture;
    fixture.server.start();
    const auto record = [&](const std::string& token) {
        return R"({"v":1,"token":")" + token + R"(","pane":"p","method":"agentEvent","payload":"{}"})" "\n";
    };
    const auto exchange = [&](const std::string& bytes) {
        Client client(fixture.server.socketPath());
        client.send(bytes);
        return client.receive();
    };
    // Before setOnAgentRequest() is called, even a well-formed record with the right token gets an
    // error.
    EXPECT_EQ(exchange(record(fixture.server.token())),
              R"({"error":"agent status unavailable","ok":false})" "\n");
    std::vector<OmbryLibrary::AgentSocketRequest> seen;
    // The handler is set while the server is already listening. Records go one at a time, and
    // exchange() returns only after the server's answer, so the handler is done with seen before
    // the test reads it.
    fixture.server.setOnAgentRequest([&](const OmbryLibrary::AgentSocketRequest& request) {
        seen.push_back(request);
        return OmbryLibrary::AgentSocketResponse{true, "done", {}, {}};
    });
    // The records with token t fail on their shape, such as v given as a string or a number among
    // the arguments, and so are answered as bad requests although their token is wrong too.
    for (const auto& [bytes, reply] : std::vector<std::pair<std::string, std::string>>{
             {record("wrong"), R"({"error":"not a Ombry shell","ok":false})" "\n"},
             {R"({"v":"1","token":"t","method":"agentEvent"})" "\n", R"({"error":"bad request","ok":false})" "\n"},
             {R"({"v":1,"method":"agentEvent"})" "\n", R"({"error":"bad request","ok":false})" "\n"},
             {R"({"v":1,"token":"t","method":"agentEvent","arguments":[1]})" "\n",
              R"({"error":"bad request","ok":false})" "\n"},
             {record(fixture.server.token()), R"({"ok":true,"output":"done"})" "\n"}}) {
        EXPECT_EQ(exchange(bytes), reply) << bytes;
    }
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].pane, "p");
    EXPECT_TRUE(becomesIdle(fixture.server));
}

TEST(EditorServerTest, SilentClientsKeepNoRequestOut) {
    // The two-second deadline lies well below the client's ten-second read limit, so refusals of
    // silent clients arrive before receive() gives up and returns an empty string, which would be
    // counted as closed.
    ServerFixture fixture(2.0);
    fixture.server.setOnRequest([](const EditRequest&, EditorServer::Reply reply) {
        reply(Result::saved, std::nullopt);
    });
    fixture.server.start();
    // More connections that send nothing than may wait for their line: the longest waiting are
    // closed to make room, and none takes the place of a client that sends its request.
    std::vector<std::unique_ptr<Client>> silent;
    // Eight connections more than may wait push out the eight oldest, which are the entries 0 to 7
    // of silent.
    for (std::size_t i = 0; i < EditorServer::maximumWaitingClients + 8; ++i) {
        silent.push_back(std::make_unique<Client>(fixture.server.socketPath()));
        ASSERT_TRUE(silent.back()->connected);
    }
    for (int round = 0; round < 3; ++round) {
        Client client(fixture.server.socketPath());
        client.send(fixture.request());
        EXPECT_EQ(client.receive(), line(Result::saved)) << round;
    }
    // Those closed to make room hear nothing (their request was never read: the tool sends it
    // again): the first eight, and one more for each request that had to wait for its line.
    // The others are refused at their deadline.
    std::size_t closed = 0;
    for (std::size_t i = 0; i < silent.size(); ++i) {
        const auto answer = silent[i]->receive();
        if (i < 8) {
            EXPECT_EQ(answer, "") << i;
        }
        if (answer.empty()) {
            ++closed;
        } else {
            EXPECT_EQ(answer, line(Result::refused, "bad request")) << i;
        }
    }
    // An upper bound: a request that finds a free place closes nobody, so any count from 8 to 11
    // is right.
    EXPECT_LE(closed, 8u + 3u);
    EXPECT_TRUE(becomesIdle(fixture.server));
}

TEST(EditorServerTest, SeventeenWaitingRequests) {
    ServerFixture fixture;
    std::mutex lock;
    std::vector<EditorServer::Reply> pending;
    // Keeps the replies instead of calling them, so each connection stays open and its place stays
    // taken.
    fixture.server.setOnRequest([&](const EditRequest&, EditorServer::Reply reply) {
        std::lock_guard guard(lock);
        pending.push_back(std::move(reply));
    });
    fixture.server.start();
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < EditorServer::maximumClients; ++i) {
        clients.push_back(std::make_unique<Client>(fixture.server.socketPath()));
        ASSERT_TRUE(clients.back()->connected);
        clients.back()->send(fixture.request("/tmp/file", true));
    }
    // connect() can succeed as soon as the kernel has queued the connection, before the server has
    // admitted it. Without this wait the extra client could take one of the places.
    const auto admitted = std::chrono::steady_clock::now() + 5s;
    while (fixture.server.activeClients() < EditorServer::maximumClients &&
           std::chrono::steady_clock::now() < admitted)
        std::this_thread::sleep_for(5ms);
    ASSERT_EQ(fixture.server.activeClients(), EditorServer::maximumClients);
    Client seventeenth(fixture.server.socketPath());
    seventeenth.send(fixture.request("/tmp/file", true));
    EXPECT_EQ(seventeenth.receive(), "");  // closed unanswered
    {
        std::lock_guard guard(lock);
        // The extra request was turned away before the handler, so it adds no reply here.
        EXPECT_EQ(pending.size(), std::size_t(EditorServer::maximumClients));
        for (auto& reply : pending) reply(Result::saved, std::nullopt);
    }
    for (auto& client : clients) EXPECT_EQ(client->receive(), line(Result::saved));
    EXPECT_TRUE(becomesIdle(fixture.server));
}

TEST(EditorServerTest, AClientOfAnotherUserIsClosedUnanswered) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a client as another user";
    if (::access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "setpriv is not installed";
    ServerFixture fixture;
    bool called = false;
    fixture.server.setOnRequest([&](const EditRequest&, EditorServer::Reply reply) {
        called = true;
        reply(Result::opened, std::nullopt);
    });
    fixture.server.start();
    // Opened up so that the other user may connect at all.
    std::filesystem::permissions(fixture.home.path().toStdString(), std::filesystem::perms(0711));
    // The modes are widened only after start(), which refuses a folder open to others. The socket
    // file, created with 0600, needs the same, or connect() would fail before the server could
    // judge the client's user.
    std::filesystem::permissions(fixture.server.socketPath().parent_path(),
                                 std::filesystem::perms(0711));
    std::filesystem::permissions(fixture.server.socketPath(), std::filesystem::perms(0666));
    // Closed unanswered: the client reads nothing, or finds the connection reset.
    const std::string script =
        "import socket,sys\n"
        "s=socket.socket(socket.AF_UNIX)\ns.settimeout(10)\ns.connect(sys.argv[1])\n"
        "try:\n s.sendall(sys.argv[2].encode())\n data=s.recv(100)\n"
        "except (ConnectionResetError, BrokenPipeError):\n data=b''\n"
        "sys.exit(0 if data==b'' else 3)\n";
    // sh binds the arguments after the command to $0, $1 and $2, so the script, the socket path
    // and the request need no quoting into the command text.
    const std::string command =
        "/usr/bin/setpriv --reuid=65534 --regid=65534 --clear-groups "
        "/usr/bin/python3 -c \"$0\" \"$1\" \"$2\"";
    const pid_t child = ::fork();
    // execl() returns only on failure. _exit() then ends the child without running the test
    // program's exit handlers or flushing its copied buffers, and 127 fails the status check
    // below.
    if (child == 0) {
        ::execl("/bin/sh", "sh", "-c", command.c_str(), script.c_str(),
                fixture.server.socketPath().c_str(), fixture.request().c_str(), nullptr);
        ::_exit(127);
    }
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_FALSE(called);
    EXPECT_TRUE(becomesIdle(fixture.server));
}

TEST(EditorServerTest, ShellEnvironmentRules) {
    ServerFixture fixture;
    EXPECT_TRUE(fixture.server.shellEnvironment({}).empty());  // not listening
    fixture.server.start();
    ASSERT_TRUE(fixture.server.isListening());
    const std::string socket = fixture.server.socketPath().string();
    const std::string config = AppConfiguration::fileURL().string();
    const std::string token = fixture.server.token();
    using Environment = EditorServer::Environment;
    // Present whatever the shell's own variables are, as long as the server listens; with() adds
    // what a case expects beyond them.
    const Environment always = {
        {"OMBRY_SOCKET", socket}, {"OMBRY_TOKEN", token}, {"OMBRY_CONFIG", config}};
    const auto with = [&](Environment extra) {
        Environment out = always;
        out.insert(extra.begin(), extra.end());
        return out;
    };
    fixture.server.setHelperLookup([] { return std::filesystem::path("/opt/ombry/bin"); });
    // The result holds only what is to be added or changed. The helper's folder goes in front of
    // the existing PATH, and both editor variables are set because the shell has neither.
    EXPECT_EQ(fixture.server.shellEnvironment({{"PATH", "/usr/bin"}}),
              with({{"PATH", "/opt/ombry/bin:/usr/bin"},
                    {"EDITOR", "ombry edit --wait"},
                    {"VISUAL", "ombry edit --wait"}}));
    // One editor variable of the shell's own, here VISUAL, keeps both from being set. With no PATH
    // to extend, the folder goes before a standard list of system folders.
    EXPECT_EQ(fixture.server.shellEnvironment({{"VISUAL", "nano"}}),
              with({{"PATH", "/opt/ombry/bin:/usr/bin:/bin:/usr/sbin:/sbin"}}));
    EXPECT_EQ(fixture.server.shellEnvironment({{"EDITOR", "vi"}, {"PATH", "/p"}}),
              with({{"PATH", "/opt/ombry/bin:/p"}}));
    // Without the tool: no PATH entry and no editor that could not run.
    fixture.server.setHelperLookup([] { return std::nullopt; });
    // PATH would stay as it is, so it is left out of the result.
    EXPECT_EQ(fixture.server.shellEnvironment({{"PATH", "/usr/bin"}}), always);
}

}  // namespace
}  // namespace Ombry
