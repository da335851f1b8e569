// Fix Last Command's name search: reading a PATH of 20,000 names and finding the nearest one to
// a mistyped command, beside bash's own `compgen -c` listing the same PATH in the same run (the
// goal: no slower than bash).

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

}  // namespace
