#pragma once

#include <dirent.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "pty/process/PTYChild.h"
#include "pty/process/PTYProcess.h"

namespace TermPTY::Testing::Process {

using namespace std::chrono_literals;

// Records what a transport reports, for waiting on it from the test thread.
struct Recorder : std::enable_shared_from_this<Recorder> {
    std::mutex mutex;
    std::condition_variable changed;
    std::string output;
    std::size_t largestChunk = 0;
    std::vector<std::string> events;  // "ended", "exit", "failure" in arrival order
    std::vector<int> exits;
    std::vector<int> failures;
    int rejections = 0;

    static std::shared_ptr<Recorder> attach(TermPTY::PTYProcess& process) {
        auto recorder = std::make_shared<Recorder>();
        process.onOutput = [recorder](TermPTY::SessionTransport::Bytes bytes) {
            recorder->update([&](Recorder& r) {
                r.output.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
                r.largestChunk = std::max(r.largestChunk, bytes.size());
            });
        };
        process.onOutputEnded = [recorder] {
            recorder->update([](Recorder& r) { r.events.push_back("ended"); });
        };
        process.onExit = [recorder](int status) {
            recorder->update([&](Recorder& r) {
                r.events.push_back("exit");
                r.exits.push_back(status);
            });
        };
        process.onExitObservationFailure = [recorder](int error) {
            recorder->update([&](Recorder& r) {
                r.events.push_back("failure");
                r.failures.push_back(error);
            });
        };
        process.onWriteRejected = [recorder] {
            recorder->update([](Recorder& r) { ++r.rejections; });
        };
        return recorder;
    }

    template <typename Change>
    void update(Change change) {
        std::lock_guard guard(mutex);
        change(*this);
        changed.notify_all();
    }

    template <typename Predicate>
    bool waitFor(Predicate predicate, std::chrono::milliseconds limit = 20000ms) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, limit, [&] { return predicate(*this); });
    }

    bool waitForOutput(const std::string& needle, std::chrono::milliseconds limit = 20000ms) {
        return waitFor([&](Recorder& r) { return r.output.find(needle) != std::string::npos; }, limit);
    }

    bool waitForEnd(std::chrono::milliseconds limit = 20000ms) {
        return waitFor([](Recorder& r) { return !r.exits.empty() || !r.failures.empty(); }, limit);
    }

    struct Snapshot {
        std::string output;
        std::vector<std::string> events;
        std::vector<int> exits;
        int rejections;
    };
    Snapshot snapshot() {
        std::lock_guard guard(mutex);
        return {output, events, exits, rejections};
    }

    template <typename Read>
    auto read(Read reader) {
        std::lock_guard guard(mutex);
        return reader(*this);
    }
};

// A private temporary folder removed with its contents.
struct TemporaryFolder {
    std::filesystem::path path;
    TemporaryFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "ombry-pty-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    ~TemporaryFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

// The descriptor numbers open in a process.
inline std::set<int> openDescriptors(pid_t pid) {
    std::set<int> result;
    std::string folder = "/proc/" + std::to_string(pid) + "/fd";
    if (DIR* dir = ::opendir(folder.c_str())) {
        int own = pid == ::getpid() ? ::dirfd(dir) : -1;
        while (dirent* entry = ::readdir(dir)) {
            if (entry->d_name[0] == '.') continue;
            int fd = std::atoi(entry->d_name);
            if (fd != own) result.insert(fd);
        }
        ::closedir(dir);
    }
    return result;
}

// The names of this process's named threads but the caller's and the child watch's ("id name"
// each). Every queue names its thread; a thread still named as the process is a runtime's own
// (a sanitizer's background thread), which lives as long as the process.
inline std::vector<std::string> otherThreads() {
    const pid_t kept[] = {::gettid(), TermPTY::PTYChild::watchQueue()->threadID()};
    std::string processName;
    std::getline(std::ifstream("/proc/self/comm"), processName);
    std::vector<std::string> result;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        const pid_t id = std::atoi(task.path().filename().c_str());
        if (id == kept[0] || id == kept[1]) continue;
        std::string name;
        std::getline(std::ifstream(task.path() / "comm"), name);
        if (name == processName) continue;
        result.push_back(std::to_string(id) + " " + name);
    }
    return result;
}

// True while this process holds a process descriptor (a child watch's).
inline bool watchingAChild() {
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code gone;
        if (std::filesystem::read_symlink(entry.path(), gone) == "anon_inode:[pidfd]") return true;
    }
    return false;
}

// Waits until what earlier tests let go has wound down. A queue let go last on its own thread
// (a process destroyed while its read source was live) ends there after the test returned, and
// only then closes its descriptors; a child that ends late is reaped by its watch, which closes
// the child's process descriptor on the watch queue a few steps later. A test that counts the
// process's descriptors or children waits first.
inline bool earlierTestsWoundDown(std::chrono::milliseconds limit = 20000ms) {
    const auto childLeft = [] {
        siginfo_t info{};
        return ::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == 0;
    };
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!otherThreads().empty() || childLeft() || watchingAChild()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

constexpr TermPTY::SessionTransportSize gridSize{80, 24, 640, 384};

}  // namespace TermPTY::Testing::Process
