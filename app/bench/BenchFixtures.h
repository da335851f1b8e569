// The synthetic terminal output the benchmarks feed: a full screen of 256-colour text for a
// 200 x 60 terminal, and one text per frame for each render workload.
#pragma once

#include <cstdint>
#include <string>

namespace Ombry::BenchFixtures {

// 60 rows of 200 cells, cell (r, c) in colour (c + 7r) mod 256 showing the character
// 33 + (r + c) mod 90; rows joined by CR LF.
std::string styledScreenCells();
// Cursor home, the styled cells, then the attribute reset.
std::string colourScreenText();
// "one line (progress bar)": rewrites row 30 in place.
std::string progressLine(std::int64_t frame);
// "typing at prompt": one letter on the bottom row, columns 1 to 190 in turn.
std::string cursorLine(std::int64_t frame);
// "scrolling output": scrolls by one line and writes a new bottom line.
std::string loremLine(std::int64_t frame);

}  // namespace Ombry::BenchFixtures
