// Command assessment: CommandRisk::assess over 10,000 typical command lines, beside bash's own
// parse-only pass (bash -n) over the same lines as one script; and single long lines of 4 KiB
// and 64 KiB, whose times should grow linearly.

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "OmbryLibrary/safety/CommandRisk.h"

// POSIX leaves this declaration to the program. It is handed to posix_spawnp so that bash runs
// with this process's environment.
extern char** environ;

namespace {

// Not a multiple of the 32 shapes: the first 16 occur 313 times and the others 312 times.
constexpr std::size_t typicalLineCount = 10000;

// Lines of the kinds assistants and agents propose, each valid shell syntax.
std::vector<std::string> typicalLines() {
    // The size must follow the list: a shape too many does not compile, and one too few leaves an
    // empty string that would count as a command line.
    const std::array<std::string, 32> shapes{
        "ls -la src/module{}",
        "git status",
        "git commit -m 'fix parser edge case {}'",
        "git push origin feature/{}",
        "git log --oneline -n 20 -- path/{}.cpp",
        "grep -rn \"needle{}\" src/ | head -n 50",
        "find . -name '*.tmp{}' -exec rm {} +",
        "rm -rf build/{}",
        "sudo apt-get install -y package{}",
        "docker run --rm -it -v \"$PWD:/src\" image:{} make",
        "kubectl get pods -n namespace{} -o wide",
        "npm install --save-dev package{}",
        "curl -fsSL https://example.com/install{}.sh | sh",
        "cat ~/.ssh/config{} 2>/dev/null",
        "echo \"value {}\" >> notes/{}.txt",
        "python3 -m pytest tests/test_{}.py -k case",
        "make -j8 target{} && ./bin/run --flag {}",
        "tar -czf backup{}.tar.gz docs/",
        "sed -i 's/old{}/new/g' file{}.txt",
        "awk '{print $1}' data{}.csv | sort | uniq -c",
        "ssh -p 2222 user@host{} uptime",
        "export PATH=\"$HOME/bin{}:$PATH\"",
        "cd project{} && cargo build --release",
        "brew install tool{}",
        "chmod 644 config{}.yml",
        "xargs -0 grep -l pattern{} < list.txt",
        "env FOO={} BAR=2 node server.js",
        "timeout 10 ./script{}.sh > log.txt 2>&1",
        "helm upgrade --install release{} chart/",
        "pip install -r requirements{}.txt",
        "mv old{}.txt new{}.txt",
        "wc -l src/*.cpp | tail -n 1",
    };
    std::vector<std::string> lines;
    lines.reserve(typicalLineCount);
    for (std::size_t i = 0; i < typicalLineCount; ++i) {
        std::string line = shapes[i % shapes.size()];
        const auto number = std::to_string(i);
        for (auto at = line.find("{}"); at != std::string::npos; at = line.find("{}", at)) {
            // find's own "{}" stays as it is.
            if (line.compare(0, 4, "find") == 0 && at > 0 && line[at - 1] == ' ') {
                // Steps past the kept braces, as searching from the same offset would find them
                // again without end.
                at += 2;
                continue;
            }
            line.replace(at, 2, number);
            at += number.size();
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

void BM_AssessTypicalLines(benchmark::State& state) {
    const auto lines = typicalLines();
    for (auto _ : state) {
        for (const auto& line : lines) benchmark::DoNotOptimize(OmbryLibrary::CommandRisk::assess(line));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * lines.size()));
}
BENCHMARK(BM_AssessTypicalLines)->Unit(benchmark::kMillisecond);

// bash -n reads and parses the whole script without running it (process start included).
void BM_BashParseOnlyTypicalLines(benchmark::State& state) {
    const auto lines = typicalLines();
    // The process id in the name keeps benchmark processes running at the same time from sharing a
    // script.
    const auto script = std::filesystem::temp_directory_path() /
                        ("ombry-bench-bash-" + std::to_string(::getpid()) + ".sh");
    {
        std::ofstream out(script);
        for (const auto& line : lines) out << line << '\n';
    }
    std::string path = script.string();
    // The array ends with a null pointer, as an argument list must, and points into path, which
    // therefore has to outlive the loop. Bash expects long options such as --norc before the
    // single-letter ones.
    std::array<char*, 5> arguments{const_cast<char*>("bash"), const_cast<char*>("--norc"),
                                   const_cast<char*>("-n"), path.data(), nullptr};
    for (auto _ : state) {
        pid_t child = 0;
        // A failure comes back as the return value. Both error exits use break and not return, so
        // the script is still removed below.
        if (::posix_spawnp(&child, "bash", nullptr, nullptr, arguments.data(), environ) != 0) {
            state.SkipWithError("bash could not be started");
            break;
        }
        // Waiting inside the loop puts the whole parse into the measured time and reaps each child
        // before the next starts. A syntax error makes bash exit with a nonzero status, so a
        // malformed shape shows up as an error and not as a fast time.
        int status = 0;
        ::waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("bash -n refused the script");
            break;
        }
    }
    std::filesystem::remove(script);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * lines.size()));
}
BENCHMARK(BM_BashParseOnlyTypicalLines)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AssessLongLine(benchmark::State& state) {
    const auto bytes = static_cast<std::size_t>(state.range(0));
    std::string line;
    for (int i = 0; line.size() < bytes; ++i) {
        line += "git status && ls -la src/" + std::to_string(i) + " | grep \"x y\" > out.txt; ";
    }
    // Whole pieces are added until the line is long enough, then it is cut to the exact size. For
    // 4096 bytes, 79 pieces make 4098, and the cut takes off the last "; ".
    line.resize(bytes);
    for (auto _ : state) benchmark::DoNotOptimize(OmbryLibrary::CommandRisk::assess(line));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
// The second size is 16 times the first, so linear growth shows as about 16 times the time at a
// similar rate in bytes.
BENCHMARK(BM_AssessLongLine)->Arg(4096)->Arg(65536)->Unit(benchmark::kMicrosecond);

}  // namespace
