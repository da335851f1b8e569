// The benchmark texts.
#include "app/bench/BenchFixtures.h"

#include <fmt/format.h>

namespace Ombry::BenchFixtures {

namespace {
// Builds escape-sequence text by fixed arithmetic, so the same frame number always gives the same
// bytes.
constexpr int screenRows = 60;
constexpr int screenColumns = 200;
}  // namespace

std::string styledScreenCells() {
    std::string text;
    // A cell takes at most 12 bytes, an 11-byte colour sequence and one character; the thirteenth
    // leaves room for the line breaks.
    text.reserve(screenRows * screenColumns * 13);
    for (int row = 0; row < screenRows; ++row) {
        if (row > 0) text += "\r\n";
        for (int column = 0; column < screenColumns; ++column) {
            // Cell (10, 199) gets colour 269 mod 256 = 13 and character 33 + 29 = 62, ">".
            fmt::format_to(std::back_inserter(text), "\x1b[38;5;{}m", (column + 7 * row) % 256);
            text += static_cast<char>(33 + (row + column) % 90);
        }
    }
    return text;
}

std::string colourScreenText() { return "\x1b[H" + styledScreenCells() + "\x1b[0m"; }

std::string progressLine(std::int64_t frame) {
    // Frame 125 shows 25% and 5 marks; the frame must not be negative, since the bar length is
    // cast to unsigned.
    return fmt::format("\x1b[30;1H\x1b[2K\x1b[32mprogress {}% [{}]\x1b[0m", frame % 100,
                       std::string(static_cast<std::size_t>(frame % 60), '#'));
}

std::string cursorLine(std::int64_t frame) {
    return fmt::format("\x1b[60;{}H{}", frame % 190 + 1, static_cast<char>(97 + frame % 26));
}

std::string loremLine(std::int64_t frame) {
    std::string text = fmt::format("\x1b[60;1H\r\nline {} ", frame);
    for (int repeat = 0; repeat < 15; ++repeat) text += "lorem ipsum ";
    return text;
}

}  // namespace Ombry::BenchFixtures
