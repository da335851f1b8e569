#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "pty/wire/SessionDaemonBootstrap.h"

namespace TermPTY::Testing::Launcher {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A private folder (mode 0700, its own real path) to hold session folders, removed at the end.
class RuntimeRoot {
  public:
    RuntimeRoot() {
        std::string pattern = fs::canonical(fs::temp_directory_path()).string() + "/ombry-l-XXXXXX";
        EXPECT_NE(::mkdtemp(pattern.data()), nullptr);
        path_ = pattern;
    }
    ~RuntimeRoot() {
        std::error_code ignored;
        fs::permissions(path_, fs::perms::owner_all, ignored);
        fs::remove_all(path_, ignored);
    }
    RuntimeRoot(const RuntimeRoot&) = delete;
    RuntimeRoot& operator=(const RuntimeRoot&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    // The entries of the folder, to prove nothing was left behind.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(path_)) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

  private:
    std::string path_;
};

// An interactive /bin/sh in the folder.
inline TermPTY::SessionDaemonBootstrap::Launch shellLaunch(const std::string& folder) {
    TermPTY::SessionDaemonBootstrap::Launch launch;
    launch.executable = "/bin/sh";
    launch.arguments = {"sh"};
    launch.workingDirectory = folder;
    launch.environment = {{"PATH", "/usr/bin:/bin"}, {"HOME", folder}, {"PS1", "$ "}};
    launch.grid = {80, 24, 640, 384};
    return launch;
}

// Writes an executable script and returns its path.
inline std::string writeScript(const std::string& path, const std::string& body) {
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    ::chmod(path.c_str(), 0755);
    return path;
}

// Polls the condition until it holds or the limit passes.
inline bool eventually(const std::function<bool()>& condition,
                       std::chrono::milliseconds limit = 10s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// Whether no process with the id exists any more, not even unreaped.
inline bool processGone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

inline bool exists(const std::string& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

}  // namespace TermPTY::Testing::Launcher
