// The input files of the benchmarks: read whole into memory (never mapped, so a file cut short
// during the run cannot kill the process), and only when they are regular files (a FIFO would
// block the benchmark for good).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Ombry::BenchInputFile {

// The file's bytes. Throws std::runtime_error with the path and the reason when it cannot be
// opened or read or is not a regular file. Opening never waits for a writer.
std::vector<std::uint8_t> readWhole(const std::string& path);

// What the path names without opening it: none when it cannot be examined (the size then counts
// as 0), else whether it is a regular file and its size.
struct Attributes {
    bool regular = false;
    std::int64_t size = 0;
};
std::optional<Attributes> attributes(const std::string& path);

}  // namespace Ombry::BenchInputFile
