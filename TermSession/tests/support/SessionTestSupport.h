// Shared helpers of the view tests: waiting for a condition, reading the screen, and launches
// of a real bash.
#pragma once

#include "TermEngine/engine/TerminalEngine.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "TermSession/session/TerminalLaunch.h"

namespace TermSession::Testing {

using namespace std::chrono_literals;

// Polls the condition (with the hook run between polls, e.g. Qt's event loop) until it holds.
inline bool eventually(const std::function<bool()>& condition,
                       std::chrono::milliseconds limit = 10s,
                       const std::function<void()>& between = {}) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        if (between) {
            between();
        } else {
            std::this_thread::sleep_for(5ms);
        }
    }
    return true;
}

inline std::string screenText(const TermEngine::TerminalEngine& engine) {
    std::string text;
    for (const auto& line : engine.viewportLines()) text += line + "\n";
    return text;
}

inline bool screenShows(const TermEngine::TerminalEngine& engine, const std::string& needle) {
    return screenText(engine).find(needle) != std::string::npos;
}

// A private scratch folder removed at the end.
class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern =
            std::filesystem::canonical(std::filesystem::temp_directory_path()).string() +
            "/ombry-v-XXXXXX";
        EXPECT_NE(::mkdtemp(pattern.data()), nullptr);
        path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// An interactive bash without start-up files and with a plain prompt.
inline TermSession::TerminalLaunch plainBash(const std::string& folder) {
    return TermSession::TerminalLaunch{
        .executable = "/bin/bash",
        .arguments = {"bash", "--noprofile", "--norc", "-i"},
        .environment = {{"PATH", "/usr/bin:/bin"}, {"HOME", folder}, {"PS1", "ombry$ "},
                        {"LANG", "C.UTF-8"}},
        .directory = folder,
        .requiresWorkingDirectory = false,
        .integrated = false};
}

}  // namespace TermSession::Testing
