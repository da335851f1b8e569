// The fill and scrollback texts.
#include "app/bench/MemoryBenchmarkTexts.h"

#include <fmt/format.h>

namespace Ombry::MemoryBenchmarkTexts {

// Both texts depend on their arguments alone, so equal arguments give equal bytes; paneFill takes
// each row's colour from its row number and resets it at the row's end.
std::vector<std::string> paneFill(std::int64_t label) {
    std::vector<std::string> lines;
    for (int row = 0; row < 70; ++row) {
        std::string line = fmt::format("\x1b[38;5;{}mrow {} pane {} ", row, row, label);
        for (int repeat = 0; repeat < 16; ++repeat) line += "lorem ipsum ";
        lines.push_back(line + "\x1b[0m\r\n");
    }
    lines.emplace_back("┌──────┐ 漢字かな交じり 😀🚀 → ≠ == != -> ▁▂▃▄▅▆▇█ \xEE\x82\xB0");
    return lines;
}

std::string compilerWarningLine(std::int64_t i) {
    std::string line = fmt::format(
        "{} Sources/Module{}/File{}.swift:{}:{}: warning: value '{}' was never used; consider "
        "replacing with '_' [-Wunused]",
        i, i % 37, i % 97, i % 400, i % 80, i % 13);
    // resize() also cuts, so a longer text loses its tail and the line stays 120 bytes with CR LF.
    line.resize(118, ' ');
    return line + "\r\n";
}

}  // namespace Ombry::MemoryBenchmarkTexts
