// The benchmark programs' main: Google Benchmark's own run, whose exit status is non-zero when a
// benchmark reported an error (SkipWithError) or the filter matched none, so a run that did not
// measure everything cannot pass for one that did.
#include <benchmark/benchmark.h>

#include <iostream>
#include <string>
#include <vector>

namespace {

// Passes every report on to the display reporter the flags chose, and keeps the failed names.
class FailureCountingReporter final : public benchmark::BenchmarkReporter {
  public:
    explicit FailureCountingReporter(benchmark::BenchmarkReporter& shown) : shown_(shown) {}

    bool ReportContext(const Context& context) override {
        shown_.SetOutputStream(&GetOutputStream());
        shown_.SetErrorStream(&GetErrorStream());
        return shown_.ReportContext(context);
    }

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.error_occurred) failed_.push_back(run.benchmark_name() + ": " + run.error_message);
        shown_.ReportRuns(runs);
    }

    void Finalize() override { shown_.Finalize(); }

    const std::vector<std::string>& failed() const { return failed_; }

  private:
    benchmark::BenchmarkReporter& shown_;
    std::vector<std::string> failed_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // The library owns its default display reporter for the program's life.
    FailureCountingReporter reporter(*benchmark::CreateDefaultDisplayReporter());
    const std::size_t ran = benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (ran == 0) {
        std::cerr << "benchmark run failed: no benchmark matched the filter\n";
        return 1;
    }
    if (!reporter.failed().empty()) {
        std::cerr << "benchmark run failed: of " << ran << " benchmarks, these reported an error:\n";
        for (const std::string& failure : reporter.failed()) std::cerr << "  " << failure << "\n";
        return 1;
    }
    return 0;
}
