// What one case of the present-path benchmark measured, carried from the child process that ran
// it to the parent that prints the table as one line of `key=value` words.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "bench/present/EchoPane.h"

namespace PresentBench {

struct CaseResult {
    std::string host;
    Grid grid;
    int frames = 0;
    int missed = 0;  // frames that never swapped or never showed within the watch's limit
    double swapP50 = 0, swapP90 = 0;        // ms, update() to frameSwapped
    double visibleP50 = 0, visibleP90 = 0;  // ms, update() to the echo read from the screen
    double cpuPerFrame = 0;                 // ms of process CPU time
    double pssMiB = 0;
    double redrawnRows = 0;  // mean pixel rows a frame redrew, of paneHeight
    int paneHeight = 0;
    std::optional<bool> backBufferKept;  // only for a host that draws into the back buffer
    std::string picture;                 // the window as the screen showed it after the frames

    std::string line() const;
    // None when the line is not a result or a key is missing.
    static std::optional<CaseResult> parse(std::string_view line);
};

std::string gridName(Grid grid);
std::optional<Grid> gridNamed(std::string_view name);
// The number with a fixed count of decimals, whatever the locale.
std::string fixed(double value, int decimals);

}  // namespace PresentBench
