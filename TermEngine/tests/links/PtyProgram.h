#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "TermEngine/engine/TerminalEngine.h"
#include "pty/process/PTYProcess.h"

namespace TermEngine::Testing {

// Runs a program on a real pseudo-terminal of 80x24 cells in the folder, feeding all it writes
// into the engine; the exit status once its output ended, none when it did not end in time.
inline std::optional<std::int32_t> runOnPty(
    const std::shared_ptr<TermEngine::TerminalEngine>& engine,
    const std::vector<std::string>& arguments, const std::filesystem::path& folder,
    const TermPTY::PTYProcess::Environment& extra = {}) {
    TermPTY::PTYProcess::Environment environment{{"HOME", folder.string()},
                                                 {"PATH", "/usr/bin:/bin"},
                                                 {"LANG", "C.UTF-8"},
                                                 {"TERM", "xterm-256color"}};
    for (const auto& [name, value] : extra) environment[name] = value;
    auto process = TermPTY::PTYProcess::create(arguments.front(), arguments,
                                               TermPTY::SessionTransportSize{80, 24, 640, 384},
                                               folder.string(), environment);
    // Shared with the process's queue, which may outlive a wait that timed out.
    struct Exit {
        std::mutex mutex;
        std::condition_variable ended;
        std::optional<std::int32_t> status;
    };
    auto exit = std::make_shared<Exit>();
    std::weak_ptr<TermEngine::TerminalEngine> weakEngine = engine;
    process->onOutput = [weakEngine](TermPTY::SessionTransport::Bytes bytes) {
        if (auto strong = weakEngine.lock()) strong->feedOutput(bytes);
    };
    process->onExit = [exit](std::int32_t code) {
        std::lock_guard guard(exit->mutex);
        exit->status = code;
        exit->ended.notify_all();
    };
    process->start();
    std::unique_lock lock(exit->mutex);
    exit->ended.wait_for(lock, std::chrono::seconds(20), [&] { return exit->status.has_value(); });
    const std::optional<std::int32_t> status = exit->status;
    lock.unlock();
    process->terminate();
    return status;
}

// A private folder removed with everything in it.
struct TemporaryTree {
    std::filesystem::path path;
    TemporaryTree() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "ombry-links-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    ~TemporaryTree() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

}  // namespace TermEngine::Testing
