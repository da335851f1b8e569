// The private session bus and keyring daemon of keychain tests, and child runs of a test program.
#include "platform/keychain/testing/TestKeyring.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "platform/keychain/SecretServiceKeychain.h"
#include "platform/keychain/testing/PrivateBusConfiguration.h"

// Runs a keyring daemon on a private session bus under a temporary home, and starts the test
// program again as a child with its output captured. The first call of shared() does the setup: a
// shell script reports the bus address and then a ready line over a pipe. The setup puts the
// address and the runtime folder into this process's own environment, which is how lock() and
// later children reach the same bus. A child told to share finds a marker variable and skips the
// setup.
extern char** environ;

namespace OmbryKeychain::Testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Holds "1" in a child that uses its parent's keyring. Absent or empty, the process builds its
// own.
constexpr const char* sharedSetting = "OMBRY_TEST_KEYRING_SHARED";
// Counted afresh for the script's two lines and for the probe loop, so a slow start can take about
// 40 seconds before it fails.
constexpr auto startDeadline = 20s;

// Prints the bus address, starts the keyring daemon unlocked with a test password, says "ready"
// once the daemon owns its name, and ends the daemon when the test program ($1) is gone.
constexpr const char* startScript = R"(
printf '%s\n' "$DBUS_SESSION_BUS_ADDRESS" >&3
printf 'test-keyring-password' | gnome-keyring-daemon --foreground --unlock --components=secrets &
keyring=$!
until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q true
do sleep 0.02; done
echo ready >&3
exec 3>&-
while kill -0 "$1" 2>/dev/null; do sleep 0.2; done
kill "$keyring"
)";

using Environment = std::vector<std::pair<std::string, std::string>>;

// This process's environment with the given variables replaced (an empty value removes one).
std::vector<std::string> environmentWith(const Environment& changes) {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        // An entry without an equals sign counts as a name as a whole, since substr then takes the
        // full text.
        const auto name = text.substr(0, text.find('='));
        bool replaced = false;
        for (const auto& change : changes) replaced = replaced || change.first == name;
        if (!replaced) entries.push_back(text);
    }
    // For example, {"DISPLAY", ""} drops an inherited DISPLAY=:0 and adds nothing, while {"HOME",
    // "/x"} ends up as HOME=/x.
    for (const auto& [name, value] : changes) {
        if (!value.empty()) entries.push_back(name + "=" + value);
    }
    return entries;
}

// The pointers borrow the strings' buffers, so the vector must stay alive and unchanged until the
// spawn call returns. The closing null ends the list, as argument and environment arrays require.
std::vector<char*> pointersOf(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (auto& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Reads lines from the descriptor until count lines arrived or the deadline passed.
std::vector<std::string> readLines(int descriptor, std::size_t count) {
    std::vector<std::string> lines;
    std::string pending;
    const auto deadline = std::chrono::steady_clock::now() + startDeadline;
    while (lines.size() < count && std::chrono::steady_clock::now() < deadline) {
        pollfd entry{descriptor, POLLIN, 0};
        // Waiting in steps of 100 ms lets the loop look at the deadline even when nothing is
        // written.
        if (::poll(&entry, 1, 100) <= 0) continue;
        char buffer[512];
        const auto got = ::read(descriptor, buffer, sizeof buffer);
        // End of file before enough lines came gives a short result, which the caller must check
        // for.
        if (got <= 0) break;
        pending.append(buffer, static_cast<std::size_t>(got));
        // One read may bring several lines or part of one: "a\nrea" yields "a" and keeps "rea"
        // pending until the rest arrives.
        for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
            lines.push_back(pending.substr(0, end));
            pending.erase(0, end + 1);
        }
    }
    return lines;
}

// Reads until each copy of the write end is closed, then closes the descriptor, so the caller must
// not use it again. A read interrupted by a signal is repeated.
std::string readAll(int descriptor) {
    std::string text;
    char buffer[4096];
    for (;;) {
        const auto got = ::read(descriptor, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(descriptor);
    return text;
}

}  // namespace

// Built at the first call and destroyed at normal exit. If the constructor throws, the next call
// tries again.
TestKeyring& TestKeyring::shared() {
    static TestKeyring keyring;
    return keyring;
}

TestKeyring::TestKeyring() {
    // Here root_ stays empty, so the child's destructor leaves the parent's folder alone.
    if (!childSetting(sharedSetting).empty()) {
        runtime_ = childSetting("XDG_RUNTIME_DIR");
        return;
    }
    std::string pattern = "/tmp/ombry-keyring-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary folder");
    root_ = pattern;
    const auto home = root_ + "/home";
    runtime_ = root_ + "/run";
    ::mkdir(home.c_str(), 0700);
    ::mkdir(runtime_.c_str(), 0700);

    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // The pipe's own descriptors close on exec, but this copy stays open as descriptor 3, where
    // the script writes its lines.
    posix_spawn_file_actions_adddup2(&actions, pipe[1], 3);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Group 0 makes the child the leader of a new group whose id is its pid, so one signal can
    // later reach the bus, the shell and the daemon together.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);

    // The home and XDG folders lead into the temporary root, which keeps the daemon's files apart
    // from the user's own keyring.
    auto environment = environmentWith({{"HOME", home},
                                        {"XDG_DATA_HOME", home + "/.local/share"},
                                        {"XDG_CONFIG_HOME", home + "/.config"},
                                        {"XDG_RUNTIME_DIR", runtime_},
                                        {"DBUS_SESSION_BUS_ADDRESS", ""},
                                        {"DISPLAY", ""},
                                        {"WAYLAND_DISPLAY", ""}});
    // The bus starts none of the machine's services: only the keyring daemon the script runs.
    const PrivateBusConfiguration bus(root_ + "/bus");
    // After the script text, "sh" becomes $0 and this process's id becomes $1, which the script
    // polls to know when to stop.
    std::vector<std::string> arguments = {"dbus-run-session", "--config-file=" + bus.file, "--",
                                          "sh", "-c", startScript, "sh", std::to_string(::getpid())};
    auto argumentPointers = pointersOf(arguments);
    auto environmentPointers = pointersOf(environment);
    pid_t pid = -1;
    const int spawned = ::posix_spawnp(&pid, "dbus-run-session", &actions, &attributes,
                                       argumentPointers.data(), environmentPointers.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(pipe[1]);
    if (spawned != 0) {
        ::close(pipe[0]);
        throw std::runtime_error("dbus-run-session cannot be started");
    }
    group_ = pid;
    const auto lines = readLines(pipe[0], 2);
    ::close(pipe[0]);
    if (lines.size() != 2 || lines[1] != "ready") {
        throw std::runtime_error("the test keyring did not start");
    }
    ::setenv("DBUS_SESSION_BUS_ADDRESS", lines[0].c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
    const auto deadline = std::chrono::steady_clock::now() + startDeadline;
    // The ready line only shows that the daemon owns its bus name. The default keyring may not be
    // there and unlocked yet, so the probe repeats until it is.
    while (SecretServiceKeychain::probe() != SecretServiceKeychain::Availability::reachable) {
        if (std::chrono::steady_clock::now() >= deadline) {
            throw std::runtime_error("the test keyring is not reachable");
        }
        std::this_thread::sleep_for(20ms);
    }
}

TestKeyring::~TestKeyring() {
    // The negative id signals the whole group, but only its leader is a child of this process and
    // can be waited for.
    if (group_ > 0) {
        ::kill(-group_, SIGTERM);
        int status = 0;
        ::waitpid(group_, &status, 0);
    }
    if (!root_.empty()) {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
}

// Asks the Secret Service to lock the default collection through dbus-send, which finds the bus by
// the address the constructor put into the environment. Because of --print-reply it waits for the
// answer, so a refused call shows in its exit status.
void TestKeyring::lock() {
    std::vector<std::string> arguments = {
        "dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.secrets",
        "/org/freedesktop/secrets", "org.freedesktop.Secret.Service.Lock",
        "array:objpath:/org/freedesktop/secrets/aliases/default"};
    auto pointers = pointersOf(arguments);
    pid_t pid = -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const int spawned =
        ::posix_spawnp(&pid, "dbus-send", &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    // The raw status is zero only after a normal exit with code 0, so an end by a signal counts as
    // a failure too.
    if (spawned != 0 || ::waitpid(pid, &status, 0) != pid || status != 0) {
        throw std::runtime_error("the test keyring cannot be locked");
    }
}

// Returns while the child is still running. The caller then owns the pid and both read
// descriptors, and finish() uses them up.
StartedChild startSelf(const std::string& testName, const Environment& environment,
                       bool shareKeyring) {
    auto changes = environment;
    // The empty value removes the marker, so a child that is not to share builds its own keyring
    // even when this process is itself a sharing child.
    changes.emplace_back(sharedSetting, shareKeyring ? "1" : "");
    // The child runs its one test whatever share of the tests this process runs.
    for (const char* sharding : {"GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX", "GTEST_SHARD_STATUS_FILE"})
        changes.emplace_back(sharding, "");
    auto entries = environmentWith(changes);
    std::vector<std::string> arguments = {"/proc/self/exe", "--gtest_filter=" + testName};
    auto argumentPointers = pointersOf(arguments);
    auto environmentPointers = pointersOf(entries);
    int output[2];
    int errors[2];
    // Close-on-exec keeps these write ends out of other programs started meanwhile, which would
    // otherwise hold back the end of file.
    if (::pipe2(output, O_CLOEXEC) != 0 || ::pipe2(errors, O_CLOEXEC) != 0) {
        throw std::runtime_error("no pipe");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errors[1], 2);
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, "/proc/self/exe", &actions, nullptr,
                                      argumentPointers.data(), environmentPointers.data());
    // This process's write ends must be closed next, or readAll would never see the end of the
    // child's output.
    posix_spawn_file_actions_destroy(&actions);
    ::close(output[1]);
    ::close(errors[1]);
    if (spawned != 0) throw std::runtime_error("the test program cannot be run again");
    return {pid, output[0], errors[0]};
}

ChildRun finish(StartedChild child) {
    ChildRun run;
    // Standard error is read on a thread of its own so neither pipe can fill up and stall.
    std::thread errorReader([&] { run.errors = readAll(child.errorDescriptor); });
    run.output = readAll(child.outputDescriptor);
    // The thread writes into run, so it must end before run is read or returned.
    errorReader.join();
    int status = 0;
    // Only a normal exit sets the status; a child killed by a signal leaves the default of
    // ChildRun in place.
    if (::waitpid(child.pid, &status, 0) == child.pid && WIFEXITED(status)) {
        run.exitStatus = WEXITSTATUS(status);
    }
    return run;
}

ChildRun runSelf(const std::string& testName, const Environment& environment,
                 bool shareKeyring) {
    return finish(startSelf(testName, environment, shareKeyring));
}

// An unset variable and an empty one look alike here, which matches environmentWith, where an
// empty value removes the name.
std::string childSetting(const char* name) {
    const char* value = ::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

}  // namespace OmbryKeychain::Testing
