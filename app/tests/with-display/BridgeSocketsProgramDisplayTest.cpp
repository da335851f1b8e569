// The Ombry program on the test's X server and its runtime folder: SIGTERM ends it as a quit does,
// taking its editor socket and agent-bridge folder with it, and a start sweeps what ended
// instances left behind while a live instance's sockets stay.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Polls every 20 ms. The condition is tested before the clock, so it is tried at least once, and a
// false result means that it was still unmet after the limit.
bool eventually(const std::function<bool()>& condition, std::chrono::seconds limit = 60s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// A socket file at the path; listening when asked, else closed at once (left as a dead one).
int bindSocket(const fs::path& path, bool listening) {
    // Close-on-exec keeps the descriptor out of the program started later; an inherited copy would
    // hold the socket open there.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address was zeroed, so copying at most one byte less than the array leaves the path
    // terminated.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << path;
    // Closing a bound Unix socket does not remove its file, so the path stays in the folder with
    // nobody behind it, just as after a crash. In the listening case the caller owns the
    // descriptor and has to close it.
    if (listening) {
        EXPECT_EQ(::listen(fd, 4), 0);
        return fd;
    }
    ::close(fd);
    return -1;
}

// A process id that no process has any more.
pid_t endedProcess() {
    // The child leaves through _exit, so it runs none of the exit handlers copied from the test
    // process. Waiting for it matters: until it is reaped, its id would still belong to a zombie.
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

// The hyphen after the id keeps 12 from matching a folder of process 123. If the runtime folder
// cannot be opened, the error code leaves the loop empty and the result is nullopt.
std::optional<fs::path> brokerFolderOf(const fs::path& runtime, qint64 pid) {
    const std::string prefix = "ombry-mcp-" + std::to_string(pid) + "-";
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(runtime, error))
        if (entry.path().filename().string().rfind(prefix, 0) == 0) return entry.path();
    return std::nullopt;
}

// Gives each test its own home and runtime folder and at most one running program, so nothing
// touches the user's real instances or settings.
class BridgeSocketsProgram : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        // Creation modes depend on the umask, so the three levels are set to 0700 explicitly.
        fs::permissions(base(), fs::perms::owner_all);
        fs::create_directories(base() / "run");
        fs::permissions(base() / "run", fs::perms::owner_all);
        // Made before the program runs, so that a test can plant leftovers in it first.
        fs::create_directories(runtime());
        fs::permissions(runtime(), fs::perms::owner_all);
    }
    void TearDown() override {
        // Only a test that failed before terminate() gets here with a live program; it is killed
        // before its home folder is deleted.
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished();
        }
    }
    fs::path base() const { return fs::path(home.path().toStdString()); }
    fs::path runtime() const { return base() / "run" / "ombry"; }
    fs::path editorSocketOf(qint64 pid) const {
        return runtime() / ("edit-" + std::to_string(pid) + ".sock");
    }

    // Starts the program; true once both of its bridges listen.
    bool start() {
        // Starts from the test's own environment because the program needs its DISPLAY; only the
        // folders and the shell are replaced.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", QString::fromStdString(base().string()));
        environment.insert("XDG_RUNTIME_DIR", QString::fromStdString((base() / "run").string()));
        environment.insert("XDG_CONFIG_HOME", QString::fromStdString((base() / "config").string()));
        environment.insert("XDG_DATA_HOME", QString::fromStdString((base() / "data").string()));
        environment.insert("XDG_CACHE_HOME", QString::fromStdString((base() / "cache").string()));
        environment.insert("SHELL", "/bin/bash");
        program.setProcessEnvironment(environment);
        program.setProgram(QString::fromUtf8(OMBRY_PROGRAM));
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start();
        if (!program.waitForStarted()) return false;
        const qint64 pid = program.processId();
        // The process runs well before its sockets exist, so the start counts as done only when
        // the editor socket and the broker folder's "s" are both there.
        return eventually([&] {
            const auto broker = brokerFolderOf(runtime(), pid);
            return fs::exists(editorSocketOf(pid)) && broker && fs::exists(*broker / "s");
        });
    }
    // SIGTERM; the program's exit status once it ended by itself.
    std::optional<int> terminate() {
        ::kill(pid_t(program.processId()), SIGTERM);
        // Death by the signal itself counts as a crash exit and gives nullopt. Status 0 therefore
        // shows that the program handled SIGTERM and left in order.
        if (!program.waitForFinished(60'000) || program.exitStatus() != QProcess::NormalExit)
            return std::nullopt;
        return program.exitCode();
    }

    QTemporaryDir home;
    QProcess program;
};

TEST_F(BridgeSocketsProgram, SigtermRemovesTheBridgesSocketsAndFolder) {
    ASSERT_TRUE(start());
    const qint64 pid = program.processId();
    // Looked up while the program runs, since the part of the name after the id cannot be worked
    // out from the id.
    const auto broker = brokerFolderOf(runtime(), pid);
    ASSERT_TRUE(broker);
    EXPECT_EQ(terminate(), 0);
    EXPECT_FALSE(fs::exists(editorSocketOf(pid)));
    EXPECT_FALSE(fs::exists(*broker));
}

TEST_F(BridgeSocketsProgram, AStartSweepsWhatEndedInstancesLeftAndKeepsLiveOnes) {
    const pid_t ended = endedProcess();
    const fs::path staleEditor = editorSocketOf(ended);
    bindSocket(staleEditor, false);
    const fs::path staleBroker = runtime() / ("ombry-mcp-" + std::to_string(ended) + "-AbCdEf12");
    fs::create_directory(staleBroker);
    fs::permissions(staleBroker, fs::perms::owner_all);
    bindSocket(staleBroker / "s", false);
    // This test process stands for another running instance.
    const pid_t live = ::getpid();
    // The listening descriptors stay open across the program's start, so these sockets have a
    // living process id and a listener.
    const int liveEditor = bindSocket(editorSocketOf(live), true);
    const fs::path liveBroker = runtime() / ("ombry-mcp-" + std::to_string(live) + "-LiveOne1");
    fs::create_directory(liveBroker);
    fs::permissions(liveBroker, fs::perms::owner_all);
    const int liveBrokerSocket = bindSocket(liveBroker / "s", true);
    // Named like neither: stays.
    const fs::path other = runtime() / "edit-notapid.sock";
    // Dead like the stale ones, so only its name, which holds no process id, sets it apart.
    bindSocket(other, false);

    ASSERT_TRUE(start());
    EXPECT_FALSE(fs::exists(staleEditor));
    EXPECT_FALSE(fs::exists(staleBroker));
    EXPECT_TRUE(fs::exists(editorSocketOf(live)));
    EXPECT_TRUE(fs::exists(liveBroker / "s"));
    EXPECT_TRUE(fs::exists(other));
    EXPECT_EQ(terminate(), 0);
    ::close(liveEditor);
    ::close(liveBrokerSocket);
}

}  // namespace
