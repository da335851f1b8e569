/*
 * Times in-process prediction, completion and git badges beside command-line tools doing
 * comparable work. The test data is built on first use in function-local statics and then shared:
 * one generated history feeds both the ranker and the sorted file that look searches, and one
 * temporary folder holds that file and the git repository. The first caller pays for building,
 * which is why most benchmarks fetch their data before the timed loop. A fixed random seed and a
 * fixed present time keep the history the same from run to run.
 */
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "OmbryLibrary/completion/SpecIndex.h"
#include "OmbryLibrary/git/GitStatusBadges.h"
#include "OmbryLibrary/prediction/PredictionRanker.h"
#include "bench/BenchFolder.h"
#include "common/InstalledData.h"

// Command prediction over 200,000 history entries: predictions (limit 4) for a short, a long and
// an unmatched prefix with their p99 in microseconds (the budget is 300), beside look(1) finding
// the same prefix in the same commands sorted in a file; single records and a bulk rebuild of
// 200,000. Completion of fixed sample lines with a cold and a warm index. Git badges of a
// 10,000-file repository beside a plain git status --porcelain=v2.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::size_t historySize = 200'000;
// A fixed present, used both for the entries' start times and for the prediction context, so ages
// do not depend on the day of the run.
constexpr double now = 1'800'000'000;
constexpr int samplesPerPrefix = 2000;
constexpr std::size_t repositoryFiles = 10'000;

const std::vector<OmbryLibrary::HistoryEntry>& entries() {
    static const auto made = [] {
        std::mt19937 random(7);
        const std::vector<std::string> shapes = {"git commit -m 'change ",
                                                 "git checkout feature/topic-",
                                                 "cd ~/src/project-",
                                                 "make -j8 target-",
                                                 "ssh build-host-",
                                                 "grep -rn needle-",
                                                 "docker run --rm image-",
                                                 "kubectl logs pod-",
                                                 "vim notes-"};
        std::vector<OmbryLibrary::HistoryEntry> out;
        out.reserve(historySize);
        for (std::size_t index = 0; index < historySize; ++index) {
            OmbryLibrary::HistoryEntry entry;
            const auto& shape = shapes[random() % shapes.size()];
            // Nine shapes with 20,000 numbers each allow at most 180,000 distinct commands, so
            // 200,000 entries must contain repeats.
            entry.command = shape + std::to_string(random() % 20'000);
            // Closes the quote that the shape opened, as in git commit -m 'change 1234'.
            if (shape.starts_with("git commit")) entry.command += "'";
            entry.cwd = "/home/u/src/project-" + std::to_string(random() % 50);
            // A new session every 100 entries, 2,000 in all.
            entry.session = "session-" + std::to_string(index / 100);
            entry.exitCode = random() % 10 == 0 ? 1 : 0;
            // Oldest first, 30 s apart: entry 0 lies 6,000,000 s (about 69 days) before now and
            // the last one 30 s before it.
            entry.startedAt =
                OmbryLibrary::HistoryEntry::fromUnix(now - double(historySize - index) * 30);
            out.push_back(std::move(entry));
        }
        return out;
    }();
    return made;
}

// Shared by the prediction runs only; the record and rebuild benchmarks fill rankers of their own
// and leave this one unchanged.
OmbryLibrary::PredictionRanker& ranker() {
    static OmbryLibrary::PredictionRanker shared(entries());
    return shared;
}

BenchFolder& folder() {
    static BenchFolder shared("prediction");
    return shared;
}

const fs::path& sortedCommandsFile() {
    static const fs::path file = [] {
        std::vector<std::string> commands;
        for (const auto& entry : entries()) commands.push_back(entry.command);
        // look searches by bisection and so needs sorted lines. Repeats are dropped after the
        // sort, because unique removes only neighbours.
        std::sort(commands.begin(), commands.end());
        commands.erase(std::unique(commands.begin(), commands.end()), commands.end());
        const fs::path path = folder().path / "commands.txt";
        // The stream is flushed and closed when the lambda returns, before look can open the file.
        std::ofstream out(path);
        for (const auto& command : commands) out << command << '\n';
        return path;
    }();
    return file;
}

// Runs a program directly (no shell), its output to /dev/null; answers its wait status.
int runQuietly(std::vector<std::string> arguments) {
    std::vector<char*> argv;
    // argv points into the strings of arguments, so that vector must not change until the spawn
    // has been made.
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int failed = ::posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) return -1;
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
}

struct Prefix {
    const char* name;
    const char* text;
};
// "g" matches three of the nine shapes. The long prefix can match at most 11 commands, those
// numbered 1234 and 12340 to 12349. No shape starts with "z". The DenseRange(0, 2) registrations
// index this table and must follow its length.
constexpr Prefix prefixes[] = {
    {"short", "g"}, {"long", "git commit -m 'change 1234"}, {"unmatched", "zzz-nothing"}};

void BM_Predictions(benchmark::State& state) {
    const Prefix& prefix = prefixes[state.range(0)];
    auto& shared = ranker();
    OmbryLibrary::PredictionContext context;
    // One of the 50 generated folders, so roughly 4,000 entries were run in it.
    context.cwd = "/home/u/src/project-7";
    context.now = now;
    std::vector<double> micros;
    micros.reserve(samplesPerPrefix);
    for (auto _ : state) {
        micros.clear();
        for (int sample = 0; sample < samplesPerPrefix; ++sample) {
            // Each call is timed by itself, since a percentile cannot be had from the loop's
            // total.
            const auto start = Clock::now();
            auto found = shared.predictions(prefix.text, context, 4);
            benchmark::DoNotOptimize(found);
            micros.push_back(
                std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        }
    }
    std::sort(micros.begin(), micros.end());
    state.SetLabel(prefix.name);
    state.counters["p50_us"] = micros[micros.size() / 2];
    // With 2,000 sorted samples this is index 1980, leaving 19 slower ones above it.
    state.counters["p99_us"] = micros[micros.size() * 99 / 100];
    // Shown beside the measured values for comparison; nothing here tests against it.
    state.counters["budget_us"] = 300;
}
BENCHMARK(BM_Predictions)->DenseRange(0, 2)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_LookSamePrefix(benchmark::State& state) {
    const Prefix& prefix = prefixes[state.range(0)];
    // Fetched before the loop, so sorting and writing the file are not timed. What is timed
    // includes starting look and waiting for it to end.
    const std::string file = sortedCommandsFile().string();
    for (auto _ : state) {
        benchmark::DoNotOptimize(runQuietly({"/usr/bin/look", prefix.text, file}));
    }
    state.SetLabel(prefix.name);
}
BENCHMARK(BM_LookSamePrefix)->DenseRange(0, 2)->Iterations(50)->Unit(benchmark::kMicrosecond);

void BM_RecordSingle(benchmark::State& state) {
    const auto& all = entries();
    for (auto _ : state) {
        // Starts empty in each iteration, so one iteration is 200,000 single records; the items
        // rate gives the cost of one.
        OmbryLibrary::PredictionRanker fresh;
        for (const auto& entry : all) fresh.record(entry);
        benchmark::DoNotOptimize(fresh.commandCount());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * all.size()));
}
BENCHMARK(BM_RecordSingle)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_Rebuild(benchmark::State& state) {
    OmbryLibrary::PredictionRanker fresh;
    for (auto _ : state) fresh.rebuild(entries());
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * historySize));
}
BENCHMARK(BM_Rebuild)->Iterations(3)->Unit(benchmark::kMillisecond);

const std::vector<std::string> sampleLines = {
    "git ",           "git che",        "git commit --am",       "git -C src push ",
    "ssh -o ",        "tar -xzf ",      "systemctl --user rest", "sudo apt ins",
    "apt install --", "git remote add "};

// The first data folder that has the pack wins. An empty path means none was found, and both
// completion benchmarks then skip.
fs::path shippedPack() {
    for (const auto& data : OmbryCommon::installedDataFolders()) {
        const auto pack =
            data / OmbryLibrary::SpecIndex::packFolder / OmbryLibrary::SpecIndex::packName;
        if (fs::exists(pack)) return pack;
    }
    return {};
}

void BM_CompletionCold(benchmark::State& state) {
    const auto pack = shippedPack();
    if (pack.empty()) return state.SkipWithError("no completion pack in the build tree");
    for (auto _ : state) {
        // Mapping the pack again gives each iteration an index that has answered nothing yet. One
        // iteration covers the mapping and all ten sample lines.
        auto index = OmbryLibrary::SpecIndex::mapped(pack);
        for (const auto& line : sampleLines) benchmark::DoNotOptimize(index->completions(line, 50));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * sampleLines.size()));
}
BENCHMARK(BM_CompletionCold)->Unit(benchmark::kMicrosecond);

void BM_CompletionWarm(benchmark::State& state) {
    const auto pack = shippedPack();
    if (pack.empty()) return state.SkipWithError("no completion pack in the build tree");
    auto index = OmbryLibrary::SpecIndex::mapped(pack);
    // An untimed pass over every sample line, so the loop below meets an index that has answered
    // each of them once.
    for (const auto& line : sampleLines) index->completions(line, 50);
    std::size_t at = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(index->completions(sampleLines[at], 50));
        // One line per iteration, in rotation. The cold benchmark does ten per iteration, so
        // compare the two by items per second, not by time.
        at = (at + 1) % sampleLines.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CompletionWarm)->Unit(benchmark::kMicrosecond);

const fs::path& repository() {
    static const fs::path made = [] {
        const fs::path repo = folder().path / "repo";
        for (std::size_t index = 0; index < repositoryFiles; ++index) {
            // The remainder spreads the files over 100 folders of 100 files each.
            const fs::path file = repo / ("dir-" + std::to_string(index % 100)) /
                                  ("file-" + std::to_string(index) + ".txt");
            fs::create_directories(file.parent_path());
            std::ofstream(file) << index << '\n';
        }
        // The cd takes place in the child shell and leaves this process's folder alone. The name
        // and address are given on the command line so that the commit needs no git configuration.
        const std::string git = "cd '" + repo.string() +
                                "' && git init -q . && git add -A && git -c user.name=b -c "
                                "user.email=b@example.invalid commit -qm base";
        if (std::system(git.c_str()) != 0) std::abort();
        // Changes 1,000 files. Their numbers are multiples of 10, so they fill ten folders
        // completely (dir-0, dir-10 up to dir-90) and leave the other 90 untouched: file-1230 is
        // in dir-30.
        for (std::size_t index = 0; index < repositoryFiles; index += 10) {
            std::ofstream(repo / ("dir-" + std::to_string(index % 100)) /
                              ("file-" + std::to_string(index) + ".txt"),
                          std::ios::app)
                << "changed\n";
        }
        return repo;
    }();
    return made;
}

void BM_GitBadges(benchmark::State& state) {
    const std::string repo = repository().string();
    for (auto _ : state) {
        // The timed work is both steps: reading the statuses and turning them into badges for the
        // repository's folder.
        auto found = OmbryLibrary::GitStatusBadges::local(repo);
        if (!found) return state.SkipWithError("git failed");
        benchmark::DoNotOptimize(
            OmbryLibrary::GitStatusBadges::badges(repo, found->root, found->statuses));
    }
}
BENCHMARK(BM_GitBadges)->Iterations(10)->Unit(benchmark::kMillisecond);

// The baseline: git's own run on the same repository with its output discarded, so no parsing is
// included.
void BM_PlainGitStatus(benchmark::State& state) {
    const std::string repo = repository().string();
    for (auto _ : state) {
        benchmark::DoNotOptimize(runQuietly({"/usr/bin/git", "-C", repo, "status", "--porcelain=v2",
                                             "-z", "--untracked-files=normal"}));
    }
}
BENCHMARK(BM_PlainGitStatus)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace
