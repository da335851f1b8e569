// Shared helpers of the view tests: waiting for a condition, reading the screen, and launches
// of a real bash.
#pragma once

#include "TermEngine/engine/TerminalEngine.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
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

// Programs that ask the terminal's background colour 200,000 times and never read the answers:
// one that lingers a second, one that exits at once, and cat of a file of the questions (its
// terminal gathering lines); then the shell reads, for three seconds, whatever it is handed, and
// shows how much as "left-<count>-42" (the echoed command line never reads so).
inline constexpr const char* unreadQueriesAskers[] = {
    "(stty raw -echo; yes $'\\033]11;?\\a' | head -n 200000 | tr -d '\\n'; sleep 1; stty sane)",
    "(stty raw -echo; yes $'\\033]11;?\\a' | head -n 200000 | tr -d '\\n'; stty sane)",
    "yes $'\\033]11;?\\a' | head -n 200000 | tr -d '\\n' > queries; cat queries",
};

// One that asks fewer (20,000) and lingers long enough for every question to be answered while
// it lives, also where the terminal is slow to parse (a sanitizer's build).
inline constexpr const char* unreadQueriesLingeringAsker =
    "(stty raw -echo; yes $'\\033]11;?\\a' | head -n 20000 | tr -d '\\n'; sleep 3; stty sane)";

inline std::string unreadQueriesCommand(const char* asker) {
    return std::string(asker) +
           "; IFS= read -rs -t 3 -d '' junk; printf '\\033[2J\\033[Hleft-%d-%d\\n' \"${#junk}\" "
           "$((6*7))\r";
}

inline std::optional<int> unreadQueriesLeft(const std::string& text) {
    for (auto at = text.find("left-"); at != std::string::npos; at = text.find("left-", at + 1)) {
        const auto digits = text.find_first_not_of("0123456789", at + 5);
        if (digits != at + 5 && digits != std::string::npos && text.compare(digits, 3, "-42") == 0)
            return std::stoi(text.substr(at + 5, digits - at - 5));
    }
    return std::nullopt;
}

}  // namespace TermSession::Testing
