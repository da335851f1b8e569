// Fix Last Command's name search: reading a PATH of 20,000 names and finding the nearest one to
// a mistyped command, beside bash's own `compgen -c` listing the same PATH in the same run (the
// goal: no slower than bash); and the whole rule search on hostile typed lines against those
// names (the goal: a 64 KB line answered in milliseconds, linear in its length).

#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>

#include "OmbryLibrary/ai/FixLastCommand.h"
#include "OmbryLibrary/ai/SearchPathNames.h"
#include "bench/BenchFolder.h"

namespace {

constexpr std::size_t pathFolders = 20;
constexpr std::size_t namesPerFolder = OmbryLibrary::maximumCommandNames / pathFolders;

// 20 folders of 1,000 executable files each; the PATH names them all.
struct NamedPath {
    BenchFolder folder{"fix-last-command"};
    std::string path;

    NamedPath() {
        for (std::size_t f = 0; f < pathFolders; ++f) {
            const auto bin = folder.path / ("bin" + std::to_string(f));
            std::filesystem::create_directories(bin);
            for (std::size_t n = 0; n < namesPerFolder; ++n) {
                const auto file = bin / ("tool-" + std::to_string(f) + "-" + std::to_string(n));
                std::ofstream(file) << "";
                ::chmod(file.c_str(), 0755);
            }
            path += (path.empty() ? "" : ":") + bin.string();
        }
    }
};

const NamedPath& namedPath() {
    static const NamedPath shared;
    return shared;
}

void BM_FixCommandNamesAndClosest(benchmark::State& state) {
    const auto& named = namedPath();
    std::size_t found = 0;
    for (auto _ : state) {
        const auto names = OmbryLibrary::commandNames(named.path);
        const auto closest = OmbryLibrary::FixLastCommand::closestName("tool-7-99x", names);
        found = names.size() + (closest ? 1 : 0);
        benchmark::DoNotOptimize(found);
    }
    state.counters["names"] = static_cast<double>(found);
}
BENCHMARK(BM_FixCommandNamesAndClosest)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FixBashCompgen(benchmark::State& state) {
    const auto& named = namedPath();
    const std::string command =
        "env -i PATH='" + named.path + "' /bin/bash --norc --noprofile -c 'compgen -c' | wc -l";
    std::string lines;
    for (auto _ : state) {
        FILE* pipe = ::popen(command.c_str(), "r");
        if (pipe == nullptr) throw std::runtime_error("cannot run bash");
        char buffer[64] = {};
        lines = std::fgets(buffer, sizeof buffer, pipe) ? buffer : "";
        ::pclose(pipe);
    }
    state.SetLabel("bash compgen -c, " + lines.substr(0, lines.find('\n')) + " names");
}
BENCHMARK(BM_FixBashCompgen)->Unit(benchmark::kMillisecond)->UseRealTime();

// The typed lines: 64 KB of `gti` words and of `gti;` commands, 8 KB of `g"t"i` words and
// commands, and the longest line the name search still runs on (every command near a name).
std::string hostileLine(std::int64_t which) {
    const auto repeated = [](std::string_view piece, std::size_t bytes) {
        std::string line;
        while (line.size() < bytes) line += piece;
        return line;
    };
    switch (which) {
        case 0: return repeated("gti ", 64 * 1024);
        case 1: return repeated("gti;", 64 * 1024);
        case 2: return repeated("g\"t\"i ", 8 * 1024);
        case 3: return repeated("g\"t\"i;", 8 * 1024);
        default:
            return repeated("g\"t\"i;", OmbryLibrary::FixLastCommand::longestFixableCharacters -
                                              6);
    }
}

void BM_FixHostileLine(benchmark::State& state) {
    auto names = OmbryLibrary::commandNames(namedPath().path);
    names.insert("git");
    const std::string line = hostileLine(state.range(0));
    // Counted from the answers themselves: a bool flag handed to DoNotOptimize read back as
    // true here while no proposal was made.
    std::size_t proposals = 0;
    for (auto _ : state) {
        auto proposal = OmbryLibrary::FixLastCommand::proposal(
            line, 127, "bash: gti: command not found", names, {});
        benchmark::DoNotOptimize(proposal);
        proposals += proposal.has_value() ? 1 : 0;
    }
    state.SetLabel(std::to_string(line.size()) + " bytes" +
                   (proposals > 0 ? ", proposed" : ", nothing proposed"));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * line.size()));
}
BENCHMARK(BM_FixHostileLine)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
