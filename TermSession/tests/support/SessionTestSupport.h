// Shared helpers of the view tests: waiting for a condition, reading the screen, and launches
// of a real bash.
#pragma once

#include "TermEngine/engine/TerminalEngine.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cctype>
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

inline std::string unreadQueriesCommand(const char* asker) {
    return std::string(asker) +
           "; IFS= read -rs -t 3 -d '' junk; printf '\\033[2J\\033[Hleft-%d-%d\\n' \"${#junk}\" "
           "$((6*7))\r";
}

// Commands that ask the terminal's background colour and exit at once without reading the
// answers, leaving their terminal gathering lines: a program asking once, one asking 20,000
// times, and cat of a file of 20,000 questions.
inline constexpr const char* exitingAskers[] = {
    "/usr/bin/printf '\\033]11;?\\033\\\\'",
    "/usr/bin/printf '\\033]11;?\\033\\\\%.0s' $(seq 20000)",
    "yes $'\\033]11;?\\a' | head -n 20000 | tr -d '\\n' > queries; cat queries",
};

// Typed at the prompt: reads for a second whatever reaches the shell and shows how much, and
// the start of the line the shell ran, as "run-<run>-left-<count>-line-<start>" (anything its
// line editor was handed before the typed keys stands in front of them).
inline std::string leftoverReader(int run) {
    return "IFS= read -rs -t 1 -d '' junk; h=$(history 1); printf 'run-%d-left-%d-line-%.9s\\n' " +
           std::to_string(run) + " \"${#junk}\" \"${h#*[0-9]  }\"";
}
inline std::string leftoverShown(int run) {
    return "run-" + std::to_string(run) + "-left-";
}
inline std::string nothingLeftShown(int run) {
    return leftoverShown(run) + "0-line-IFS= read";
}

// Commands that ask and read their answer in the terminal's raw mode, then show what they got
// as "got-<length>-<start>" ("got-23-]11;rgb" for the whole answer): a program in a process
// group of its own, and the shell's own builtins.
inline constexpr const char* readingAskers[] = {
    "(stty raw -echo; printf '\\033]11;?\\a'; IFS= read -rs -d $'\\a' -t 5 r; stty sane; "
    "printf 'got-%d-%s\\n' \"${#r}\" \"${r:1:7}\")",
    "stty raw -echo; printf '\\033]11;?\\a'; IFS= read -rs -d $'\\a' -t 5 r; stty sane; "
    "printf 'got-%d-%s\\n' \"${#r}\" \"${r:1:7}\"; r=",
};

// The line that runs a reading asker and then shows "asked-<run>" (the echoed line never reads
// so). Typed at the prompt, with no program of the line before it whose output could be read in
// one stretch with the question.
inline std::string readingAskerLine(const char* asker, int run) {
    return std::string(asker) + "; echo asked-$((" + std::to_string(run) + "+0))";
}
// Once the run's line ended: the "got-" line this asker showed (the last one above "asked-<run>",
// not the one of an asker before it).
inline std::optional<std::string> readingAskerGot(const std::string& text, int run) {
    const std::string shown = "asked-" + std::to_string(run);
    auto done = text.find(shown);
    while (done != std::string::npos && std::isdigit(static_cast<unsigned char>(text[done + shown.size()])))
        done = text.find(shown, done + 1);
    if (done == std::string::npos) return std::nullopt;
    const auto got = text.rfind("got-", done);
    if (got == std::string::npos) return std::string();
    const auto end = text.find_first_of(" \n", got);
    return text.substr(got, end - got);
}

inline std::optional<int> unreadQueriesLeft(const std::string& text) {
    for (auto at = text.find("left-"); at != std::string::npos; at = text.find("left-", at + 1)) {
        const auto digits = text.find_first_not_of("0123456789", at + 5);
        if (digits != at + 5 && digits != std::string::npos && text.compare(digits, 3, "-42") == 0)
            return std::stoi(text.substr(at + 5, digits - at - 5));
    }
    return std::nullopt;
}

// Waits until the screen shows how many answers were left for the shell; `text` keeps the
// screen last read, for the failure's message.
inline std::optional<int> awaitUnreadQueriesLeft(const TermEngine::TerminalEngine& engine,
                                                 std::string& text) {
    eventually(
        [&] {
            text = screenText(engine);
            return unreadQueriesLeft(text).has_value();
        },
        60s);
    return unreadQueriesLeft(text);
}

}  // namespace TermSession::Testing
