// Deterministic, realistic terminal output for codec tests and benchmarks: shell sessions
// (prompts, build logs, git, process tables, kernel logs), coloured long listings, and source
// code; plus the same text laid out as page-sized blocks of packed 64-bit cell words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zaririrovi::testsupport {

class ScrollbackCorpus {
  public:
    // Bytes of one standard page block.
    static constexpr std::size_t pageBytes = 397'312;

    // Exactly `lines` newline-terminated lines of each kind, the same for the same seed.
    static std::string shellOutput(std::size_t lines, std::uint64_t seed);
    static std::string colouredListing(std::size_t lines, std::uint64_t seed);
    static std::string sourceCode(std::size_t lines, std::uint64_t seed);
    // A session mixing all three kinds, command after command.
    static std::string scrollback(std::size_t lines, std::uint64_t seed);

    // Lays `text` out on a grid of `columns` (wrapping long lines, SGR sequences turned into
    // style ids, other escapes dropped) and packs it into page blocks of `pageBytes` each: row
    // words, then one 64-bit word per cell (zero where empty), then the style table, zeros after.
    static std::vector<std::vector<std::uint8_t>> packPages(std::string_view text,
                                                            std::uint16_t columns);
};

}  // namespace zaririrovi::testsupport
