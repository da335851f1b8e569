// The switch table, the option readers and the failure line.
#include "app/bench/BenchMode.h"

#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "app/bench/BenchGL.h"

namespace Ombry {
namespace {

using Arguments = BenchMode::Arguments;
using Mode = BenchMode::Mode;

// The position of the first argument equal to name, past the program path.
Arguments::const_iterator firstOccurrence(std::string_view name, const Arguments& arguments) {
    // An empty list has no program path to step over, and begin() + 1 would be past its end.
    if (arguments.empty()) return arguments.end();
    return std::find(arguments.begin() + 1, arguments.end(), name);
}

// The number text with a leading "+" dropped (from_chars takes a leading "-" only); none when
// nothing or another sign follows the "+".
std::optional<std::string_view> unsignedPlus(std::string_view text) {
    // "+7" becomes "7". "+-7" is refused here because, with the plus dropped, from_chars would
    // accept the remaining "-7".
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
    }
    if (text.empty()) return std::nullopt;
    return text;
}

}  // namespace

// A switch that takes a path applies only when an argument follows it; as the last argument it is
// passed over and the later tests still run.
std::optional<BenchMode::Choice> BenchMode::choose(const Arguments& arguments) {
    // Tested in this order; the first that applies runs, alone.
    if (auto path = argumentValue("--bench-pty", arguments)) return Choice{Mode::pipeline, *path};
    constexpr std::pair<std::string_view, Mode> presentSwitches[] = {
        {"--bench-memory", Mode::memory},     {"--bench-history", Mode::history},
        {"--bench-mlx", Mode::inlineModel},   {"--bench-predict", Mode::predict},
        {"--bench-render", Mode::render},
    };
    // The table's order decides, not the command line's: "--bench-engine file --bench-memory" runs
    // the memory benchmark, since the engine switch is tested after this loop.
    for (const auto& [name, mode] : presentSwitches)
        if (flag(name, arguments)) return Choice{mode, {}};
    if (auto path = argumentValue("--bench-engine", arguments)) return Choice{Mode::engine, *path};
    return std::nullopt;
}

std::optional<int> BenchMode::run(const Arguments& arguments) {
    const auto choice = choose(arguments);
    if (!choice) return std::nullopt;
    // Stays 0 for every benchmark but the memory one, the only one that returns a status.
    int status = 0;
    // The run's Qt application, when a benchmark makes one: it goes with the run.
    BenchApplication application;
    switch (choice->mode) {
        case Mode::pipeline: runPipeline(choice->path, arguments, application); break;
        case Mode::memory: status = runMemory(arguments, application); break;
        case Mode::history: runHistory(arguments); break;
        case Mode::inlineModel: runInlineModel(arguments); break;
        case Mode::predict: runPredict(arguments); break;
        case Mode::render: runRender(arguments, application); break;
        case Mode::engine: runEngine(choice->path, arguments, application); break;
    }
    std::fflush(stdout);
    return status;
}

std::optional<std::string> BenchMode::argumentValue(std::string_view name,
                                                    const Arguments& arguments) {
    const auto found = firstOccurrence(name, arguments);
    // The following argument is taken as it stands, even when it looks like a switch itself.
    if (found == arguments.end() || found + 1 == arguments.end()) return std::nullopt;
    return *(found + 1);
}

std::int64_t BenchMode::intOption(std::string_view name, const Arguments& arguments,
                                  std::int64_t fallback) {
    const auto value = argumentValue(name, arguments);
    if (!value || value->empty()) return fallback;
    const auto text = unsignedPlus(*value);
    if (!text) return fallback;
    std::int64_t parsed = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), parsed, 10);
    // from_chars stops without an error at the first character that does not fit, so "12x" is
    // caught only by the end check. A number beyond 64 bits sets the error and also gives the
    // fallback.
    if (error != std::errc{} || end != text->data() + text->size()) return fallback;
    return parsed;
}

double BenchMode::doubleOption(std::string_view name, const Arguments& arguments,
                               double fallback) {
    const auto value = argumentValue(name, arguments);
    if (!value || value->empty()) return fallback;
    const auto text = unsignedPlus(*value);
    if (!text) return fallback;
    double parsed = 0;
    // The default format takes exponents, so "1e3" gives 1000; it also accepts "inf" and "nan", so
    // a caller that needs a finite number has to test for that.
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), parsed);
    if (error != std::errc{} || end != text->data() + text->size()) return fallback;
    return parsed;
}

bool BenchMode::flag(std::string_view name, const Arguments& arguments) {
    return firstOccurrence(name, arguments) != arguments.end();
}

void BenchMode::writeFailure(std::string_view description) {
    std::fflush(stdout);  // result lines printed so far come first
    const std::string line = fmt::format("bench failed: {}\n", description);
    std::size_t written = 0;
    while (written < line.size()) {
        // Writes past the stdio buffers. A partial write continues at the first unsent byte, and
        // an error or a zero count ends the loop so that it cannot spin.
        const auto count = ::write(STDERR_FILENO, line.data() + written, line.size() - written);
        if (count <= 0) break;
        written += static_cast<std::size_t>(count);
    }
}

std::optional<std::int64_t> BenchMode::countOption(std::string_view name,
                                                   const Arguments& arguments,
                                                   std::int64_t fallback, std::int64_t minimum) {
    // Text that is not a number has already become the fallback here, and the fallback is held to
    // the minimum as well. With fallback 5 and minimum 1, "abc" gives 5, while "0" writes the
    // failure line and gives none.
    const std::int64_t value = intOption(name, arguments, fallback);
    if (value >= minimum) return value;
    writeFailure(fmt::format("{} must be at least {}, not {}", name, minimum, value));
    return std::nullopt;
}

// The clock's starting point is arbitrary, so only the difference of two calls means anything; it
// does not jump when the wall clock is set.
double BenchMode::now() {
    timespec time{};
    ::clock_gettime(CLOCK_MONOTONIC, &time);
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) * 1e-9;
}

// Both readings of an interval must come from the same thread. Time spent sleeping or in other
// threads is not counted.
double BenchMode::threadCPUTime() {
    timespec time{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) * 1e-9;
}

void BenchMode::printLine(std::string_view line) {
    // The length is passed because a string_view need not end in a null character. The line may
    // stay buffered until run() or writeFailure() flushes.
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
}

// median() and minimum() index the list without a check, so it must not be empty. For 4, 1, 3, 2
// the sorted list is 1, 2, 3, 4 and the median is element 2, which is 3: the upper middle, not an
// average.
RunDurations::RunDurations(std::vector<double> durations) : sorted(std::move(durations)) {
    std::sort(sorted.begin(), sorted.end());
}

}  // namespace Ombry
