// Reading a 128 KiB ombry.toml with every check of the settings reader (size, nesting pre-scan,
// TOML decoding, schema, bindings, values) against toml++'s bare parse of the same file, in the
// same run. Goal: at most twice the bare parse.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <toml++/toml.h>

#include <filesystem>
#include <fstream>

#include "OmbryLibrary/config/ConfigurationFile.h"

namespace {

// The first-run file, key bindings, then unknown tables, arrays and comments up to 128 KiB.
const std::filesystem::path& largeSettingsFile() {
    static const std::filesystem::path file = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "ombry-bench-XXXXXX").string();
        const std::filesystem::path folder = ::mkdtemp(pattern.data());
        std::string text = OmbryLibrary::ConfigurationFile::initialText({});
        text += "[[keybind]]\nkeys = \"cmd+shift+d\"\naction = \"split.down\"\n";
        for (int table = 0; text.size() < OmbryLibrary::ConfigurationValues::maximumBytes - 200; ++table) {
            text += "\n# notes for section " + std::to_string(table) + "\n[extra" + std::to_string(table) + "]\n";
            text += "name = \"value with some text in it\"\nnumbers = [1, 2, 3, 4.5, 6.25]\nflag = true\n";
            text += "nested = { a = 1, b = \"two\", c = [3] }\n";
        }
        const auto path = folder / "ombry.toml";
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }();
    return file;
}

void BM_ConfigurationLoadWithChecks(benchmark::State& state) {
    const OmbryLibrary::ConfigurationFile file(largeSettingsFile());
    for (auto _ : state) benchmark::DoNotOptimize(file.load());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(std::filesystem::file_size(file.url())));
}
BENCHMARK(BM_ConfigurationLoadWithChecks)->Unit(benchmark::kMicrosecond);

void BM_TomlBareParse(benchmark::State& state) {
    const auto path = largeSettingsFile().string();
    for (auto _ : state) benchmark::DoNotOptimize(toml::parse_file(path));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(std::filesystem::file_size(path)));
}
BENCHMARK(BM_TomlBareParse)->Unit(benchmark::kMicrosecond);

}  // namespace
