// Runs a pane program on a real pseudo-terminal until it exits; its output and wait status.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>

#include "TermMux/launch/PaneLaunch.h"
#include "pty/process/PTYProcess.h"

namespace TermMux::Testing {

// The status is a raw wait status and stays empty when no exit was reported in time, so callers
// test it before they read it.
struct Ran {
    std::string output;
    std::optional<int> status;
};

inline Ran runInPTY(const TermMux::PaneProgram& program, const std::string& input = {},
                    std::chrono::seconds limit = std::chrono::seconds(20)) {
    std::mutex mutex;
    std::condition_variable changed;
    Ran ran;
    bool ended = false;
    auto process = TermPTY::PTYProcess::create(
        program.executable, program.arguments, {100, 30, 0, 0}, program.directory,
        program.environment, program.requiresWorkingDirectory);
    // The callbacks and the waiting function share ran and ended, so both sides take the mutex.
    process->onOutput = [&](TermPTY::SessionTransport::Bytes bytes) {
        std::lock_guard lock(mutex);
        ran.output.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    };
    process->onExit = [&](std::int32_t status) {
        std::lock_guard lock(mutex);
        ran.status = status;
        ended = true;
        changed.notify_all();
    };
    // Started after both callbacks are set, so no early output or exit is missed.
    process->start();
    if (!input.empty()) process->write(std::string_view(input));
    std::unique_lock lock(mutex);
    // The predicate also covers an exit reported before this wait began.
    changed.wait_for(lock, limit, [&] { return ended; });
    // Past the limit the program is terminated and gets five more seconds to report its exit. If
    // it had ended, the second wait returns at once.
    if (!ended) process->terminate();
    changed.wait_for(lock, std::chrono::seconds(5), [&] { return ended; });
    return ran;
}

}  // namespace TermMux::Testing
