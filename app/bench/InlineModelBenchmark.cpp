// The inline model benchmark's body.
#include "app/bench/InlineModelBenchmark.h"

#include <fmt/format.h>

#include <mutex>
#include <optional>

#include "OmbryLibrary/ai/CommandModelContext.h"
#include "OmbryLibrary/ai/InlineCompletionGate.h"
#include "OmbryLibrary/ai/InlineCompletionPrompt.h"
#include "OmbryLibrary/ai/LatencyStats.h"
#include "OmbryLibrary/ai/StructuredAnswerRequest.h"
#include "OmbryLibrary/ai/localmodel/LocalModelSpec.h"
#include "OmbryLibrary/ai/localmodel/MLXCommandModel.h"
#include "OmbryLibrary/ai/localmodel/RawTextContinuing.h"
#include "OmbryLibrary/ai/localmodel/URLSessionModelFetcher.h"
#include "OmbryLibrary/completion/SpecIndex.h"
#include "app/bench/BenchMode.h"
#include "platform/async/ManualRunLoop.h"

namespace Ombry {
namespace {

using OmbryLibrary::CommandModelContext;

// Runs a command completion model through load, one cold request and a series of warm ones, then
// prints percentiles and a verdict against the budget. The coroutine that measures gets its model
// source, clock and printer from outside, so it depends on neither the real installer nor the
// console. Each request uses the same made-up directory, branch and recent commands, and only the
// typed line changes, which keeps the timings comparable. A failure at any stage prints one line
// and ends the run without the summary.
CommandModelContext fixedContext(const std::string& line) {
    CommandModelContext context;
    context.directoryName = "project";
    context.gitBranch = "main";
    context.recent = {{"git status", 0}, {"swift build", 1}};
    context.line = line;
    return context;
}

// Given to the prompt builder as its predicate. It answers false for whatever text it gets, so the
// fixed context is treated the same way in each run.
bool keepEvery(std::string_view) {
    return false;
}

// Serves the cold request and also the warm ones of a model that cannot continue raw text, so both
// go through the same system text and token limit.
VarekAICore::AIGenerationRequest requestFor(const std::string& line) {
    return OmbryLibrary::userTextRequest(
        OmbryLibrary::constantFeature(InlineModelBenchmark::featureName),
        OmbryLibrary::InlineCompletionPrompt::system(OmbryLibrary::RunningSystem::current()),
        OmbryLibrary::InlineCompletionPrompt::instructionPrompt(fixedContext(line), &keepEvery),
        OmbryLibrary::InlineCompletionPrompt::maxTokens, 0.0);
}

double milliseconds(std::chrono::nanoseconds duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

// Enclosed in double quotes with quotes, backslashes and control characters escaped, cut to its
// first 120 characters.
std::string quotedAnswer(std::string_view text) {
    std::string out = "\"";
    std::size_t characters = 0;
    // Counts UTF-8 characters, not bytes: the lead byte gives the length, so "é" (C3 A9) advances
    // two bytes but counts once. The cut at 120 therefore never splits a well-formed character. A
    // sequence that ends early is clamped by substr, and the index then lies past the end and
    // stops the loop.
    for (std::size_t at = 0; at < text.size() && characters < 120; ++characters) {
        const auto byte = static_cast<unsigned char>(text[at]);
        std::size_t length = 1;
        if (byte >= 0xF0)
            length = 4;
        else if (byte >= 0xE0)
            length = 3;
        else if (byte >= 0xC0)
            length = 2;
        if (byte == '"' || byte == '\\')
            out += {'\\', static_cast<char>(byte)};
        else if (byte == '\n')
            out += "\\n";
        else if (byte == '\r')
            out += "\\r";
        else if (byte == '\t')
            out += "\\t";
        else if (byte < 0x20 || byte == 0x7F)
            out += fmt::format("\\u{{{:x}}}", byte);
        else
            out += text.substr(at, length);
        at += length;
    }
    return out + "\"";
}

class InstalledModelSource final : public InlineModelBenchmark::Source {
  public:
    // An empty root selects the installer's default folder; this is what an absent --root option
    // turns into.
    explicit InstalledModelSource(std::filesystem::path root)
        : installer_(
              OmbryLibrary::LocalModelSpec::pinned(),
              root.empty() ? OmbryLibrary::LocalModelInstaller::defaultRoot() : std::move(root),
              std::make_shared<OmbryLibrary::URLSessionModelFetcher>()) {}
    std::filesystem::path root() const override { return installer_.root(); }
    bool isInstalled() const override { return installer_.isInstalled(); }
    OmbryAsync::Awaitable<void> install(
        std::function<void(const OmbryLibrary::LocalModelInstaller::Progress&)> progress) override {
        return installer_.install(std::move(progress));
    }
    std::shared_ptr<VarekAICore::AITextModel> makeModel() override {
        return std::make_shared<OmbryLibrary::MLXCommandModel>(installer_);
    }

  private:
    OmbryLibrary::LocalModelInstaller installer_;
};

}  // namespace

const std::vector<std::string>& InlineModelBenchmark::typedLines() {
    // Built once, on first use. There are twenty lines, equal to the default number of runs, so a
    // default run times each of them once.
    static const std::vector<std::string> lines = {
        "git com",   "docker run -", "kubectl get po", "brew inst", "find . -na",
        "tar -x",    "npm run",      "ssh -",          "grep -r",   "python3 -m",
        "swift tes", "rsync -a",     "curl -s",        "ls -l",     "git log --",
        "make -j",   "cd ..",        "du -sh",         "ps au",     "open -a"};
    return lines;
}

std::optional<InlineModelBenchmark::Options> InlineModelBenchmark::options(
    const std::vector<std::string>& arguments) {
    Options options;
    // A relative folder is resolved against the current directory here, so the path printed later
    // is unambiguous.
    if (const auto root = BenchMode::argumentValue("--root", arguments))
        options.root = std::filesystem::absolute(*root);
    // The last argument lets zero through: such a run times the load and the cold request and
    // skips the warm loop.
    const auto runs = BenchMode::countOption("--runs", arguments, 20, 0);
    if (!runs) return std::nullopt;
    options.runs = *runs;
    options.install = BenchMode::flag("--install", arguments);
    options.verbose = BenchMode::flag("--verbose", arguments);
    return options;
}

namespace {

// Prints each tenth of an installation reached, once.
std::function<void(const OmbryLibrary::LocalModelInstaller::Progress&)> progressPrinter(
    InlineModelBenchmark::Print print) {
    // The step sits behind a shared pointer because std::function must be copyable and a mutex is
    // not; copies of the printer thus share one step and one lock.
    auto lastStep = std::make_shared<std::pair<std::mutex, std::int64_t>>();
    // Starts below the first step so that 0% is printed too.
    lastStep->second = -1;
    return [lastStep, print](const OmbryLibrary::LocalModelInstaller::Progress& progress) {
        // The cast truncates: a fraction of 0.37 gives step 3 and prints "install 30%", and 0.39
        // after it prints nothing.
        const auto step = static_cast<std::int64_t>(progress.fraction() * 10);
        // Held while printing as well, so reports from different threads cannot come out in the
        // wrong order.
        const std::lock_guard lock(lastStep->first);
        if (step == lastStep->second) return;
        lastStep->second = step;
        print(fmt::format("install {}%", step * 10));
    };
}

// Installs the model, printing its progress and then the time; false (with the reason printed)
// when the installation failed. Its own coroutine, holding no shared state itself and never
// returning from inside a handler: g++ 12 destroyed such a local twice.
OmbryAsync::Awaitable<bool> installWithProgress(InlineModelBenchmark::Source& source,
                                                InlineModelBenchmark::Clock clock,
                                                InlineModelBenchmark::Print print) {
    const auto start = clock();
    std::optional<std::string> failure;
    try {
        co_await source.install(progressPrinter(print));
    } catch (const std::exception& error) {
        failure = error.what();
    }
    if (failure) {
        print("bench-mlx: " + *failure);
        co_return false;
    }
    print(fmt::format("install: {:.0f} ms (verified)", milliseconds(clock() - start)));
    co_return true;
}

}  // namespace

OmbryAsync::Awaitable<void> InlineModelBenchmark::measure(Options options, Source& source,
                                                          Clock clock, Print print) {
    // An installed model is left alone even when --install is given, so the install time appears
    // only when an installation really ran.
    if (options.install && !source.isInstalled()) {
        const bool installed = co_await installWithProgress(source, clock, print);
        if (!installed) co_return;
    }
    std::shared_ptr<VarekAICore::AITextModel> model;
    // Asked again because the installation above may just have changed the answer. A model that is
    // installed but cannot be made ends in the same message as a missing one.
    if (source.isInstalled()) {
        try {
            model = source.makeModel();
        } catch (const std::exception&) {
            model.reset();
        }
    }
    if (!model) {
        print("bench-mlx: model not installed under " + source.root().string());
        co_return;
    }

    auto start = clock();
    co_await model->prewarm(std::nullopt, icu::Locale::getDefault());
    print(fmt::format("load: {:.0f} ms", milliseconds(clock() - start)));

    start = clock();
    std::optional<std::string> failure;
    try {
        (void)co_await model->generate(requestFor(coldLine));
    } catch (const std::exception& error) {
        failure = error.what();
    }
    if (failure) {
        print("bench-mlx: " + *failure);
        co_return;
    }
    print(fmt::format("first request (cold): {:.0f} ms", milliseconds(clock() - start)));

    // Null when the model does not offer raw continuation; the loop then falls back to whole
    // requests. The pointer does not own anything and stays valid because model lives until the
    // coroutine ends.
    auto* continuing = dynamic_cast<OmbryLibrary::RawTextContinuing*>(model.get());
    const auto specs = OmbryLibrary::SpecIndex::shared();
    OmbryLibrary::LatencyStats latencies;
    std::int64_t accepted = 0;
    for (std::int64_t run = 0; run < options.runs; ++run) {
        // The lines are reused in a circle: run 23 takes index 3, "brew inst".
        const std::string& line = typedLines()[static_cast<std::size_t>(run) % typedLines().size()];
        start = clock();
        std::string answer;
        try {
            if (continuing) {
                const std::string prompt = OmbryLibrary::InlineCompletionPrompt::prompt(
                    fixedContext(line), &keepEvery, OmbryLibrary::RunningSystem::current());
                // The raw call yields only what follows the prompt, so the typed line is put in
                // front to give the checks below a whole command.
                answer = line + co_await continuing->continueRaw(prompt, rawTokens);
            } else {
                answer = (co_await model->generate(requestFor(line))).text;
            }
        } catch (const std::exception& error) {
            failure = error.what();
        }
        if (failure) break;
        // Recorded before the checks, so rejected answers count towards the latency while the time
        // spent checking does not.
        latencies.record(std::chrono::duration<double>(clock() - start).count());
        std::optional<std::string> suffix;
        // A run counts as accepted only if the answer passes the prompt's check and the gate also
        // finds a suggestion in it; failing either leaves the suffix empty.
        if (OmbryLibrary::InlineCompletionPrompt::accepts(answer, line, specs.get()))
            suffix = OmbryLibrary::InlineCompletionGate::suggestion(answer, line);
        if (suffix) ++accepted;
        if (options.verbose)
            print(suffix ? fmt::format("ok \"{}\" → \"{}{}\"", line, line, *suffix)
                         : fmt::format("rejected for \"{}\": {}", line, quotedAnswer(answer)));
    }
    if (failure) {
        print("bench-mlx: " + *failure);
        co_return;
    }
    const auto p95 = latencies.percentile(95);
    // Missing percentiles print as 0 ms.
    const auto inMilliseconds = [](std::optional<double> seconds) {
        return seconds ? *seconds * 1000 : 0.0;
    };
    const double budgetSeconds = std::chrono::duration<double>(budget).count();
    // The verdict rests on the 95th percentile alone: exactly 350 ms is still "within", 360 ms is
    // "OVER", and so is having no percentile at all. The accepted count has no influence on it.
    print(fmt::format(
        "warm ({}): p50 {:.0f} ms · p95 {:.0f} ms · max {:.0f} ms · budget {:.0f} ms → {} · gate "
        "accepted {}/{}",
        options.runs, inMilliseconds(latencies.percentile(50)), inMilliseconds(p95),
        inMilliseconds(latencies.percentile(100)), milliseconds(budget),
        p95 && *p95 <= budgetSeconds ? "within" : "OVER", accepted, options.runs));
}

void InlineModelBenchmark::run(const std::vector<std::string>& arguments) {
    const auto chosen = options(arguments);
    if (!chosen) return;
    // The coroutine keeps only a reference to the source, so the source must outlive the blocking
    // wait below.
    InstalledModelSource source(chosen->root);
    OmbryAsync::ManualRunLoop loop;
    const auto clock = [] {
        // A steady clock, so a change of the system time cannot distort a duration.
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
            std::chrono::steady_clock::now().time_since_epoch());
    };
    try {
        // A download may take long; the loop waits for the model's and the download's threads.
        loop.startAndWait(measure(*chosen, source, clock,
                                  [](const std::string& line) {
                                      BenchMode::printLine(line);
                                      // Flushed after each line so that progress shows at once
                                      // even when the output goes to a pipe or a file.
                                      std::fflush(stdout);
                                  }),
                          std::chrono::hours(24));
    } catch (const std::exception& error) {
        BenchMode::writeFailure(error.what());
    }
}

void BenchMode::runInlineModel(const Arguments& arguments) {
    InlineModelBenchmark::run(arguments);
}

}  // namespace Ombry
