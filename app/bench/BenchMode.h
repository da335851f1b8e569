// The benchmark command line: recognises the benchmark switches in a fixed order, runs exactly
// one benchmark and reports whether the command line was handled. Results go to standard output
// one line each; failures to standard error as the failure line. Also the option readers the
// benchmarks and the snapshot mode share.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Ombry {

class BenchApplication;

class BenchMode {
  public:
    using Arguments = std::vector<std::string>;

    enum class Mode { pipeline, memory, history, inlineModel, predict, render, engine };
    struct Choice {
        Mode mode;
        std::string path;  // the file of the pipeline and engine benchmarks
        bool operator==(const Choice&) const = default;
    };

    // Scrollback limit of the benchmarks' engines (64 MiB).
    static constexpr std::int64_t scrollbackBytes = 67'108'864;

    // The benchmark the arguments ask for (the program path first), none for the ordinary start.
    static std::optional<Choice> choose(const Arguments& arguments);
    // Runs the chosen benchmark: the exit status (0; the memory benchmark's own status), or none
    // when no benchmark switch applies.
    static std::optional<int> run(const Arguments& arguments);

    // The argument after the first one equal to name; none when absent or last.
    static std::optional<std::string> argumentValue(std::string_view name,
                                                    const Arguments& arguments);
    // The value after the first occurrence of name as a signed 64-bit decimal integer (optional
    // sign, digits only); the fallback when absent, last or not such a number.
    static std::int64_t intOption(std::string_view name, const Arguments& arguments,
                                  std::int64_t fallback);
    // The same with a decimal floating-point value (the whole argument must parse).
    static double doubleOption(std::string_view name, const Arguments& arguments, double fallback);
    static bool flag(std::string_view name, const Arguments& arguments);

    // "bench failed: " + description + "\n", written in one piece to the standard-error handle.
    static void writeFailure(std::string_view description);
    // A count option that must be at least minimum: the value, or none after the failure line.
    static std::optional<std::int64_t> countOption(std::string_view name,
                                                   const Arguments& arguments,
                                                   std::int64_t fallback,
                                                   std::int64_t minimum = 1);
    // Seconds on the monotonic clock.
    static double now();
    // Seconds of CPU time of the calling thread.
    static double threadCPUTime();
    static double mebibytes(double bytes) { return bytes / 1'048'576.0; }
    // One result line on standard output.
    static void printLine(std::string_view line);

    // The benchmarks, each given the whole argument list; the drawing ones make the run's Qt
    // application when they need it.
    static void runEngine(const std::string& path, const Arguments& arguments,
                          BenchApplication& application);
    static void runPipeline(const std::string& path, const Arguments& arguments,
                            BenchApplication& application);
    static void runRender(const Arguments& arguments, BenchApplication& application);
    static int runMemory(const Arguments& arguments, BenchApplication& application);
    static void runHistory(const Arguments& arguments);
    static void runPredict(const Arguments& arguments);
    static void runInlineModel(const Arguments& arguments);
};

// Durations in seconds: the element at floor(n / 2) of the ascending list, and the first.
struct RunDurations {
    std::vector<double> sorted;
    explicit RunDurations(std::vector<double> durations);
    double median() const { return sorted[sorted.size() / 2]; }
    double minimum() const { return sorted.front(); }
};

}  // namespace Ombry
