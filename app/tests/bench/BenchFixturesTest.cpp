#include "app/bench/BenchFixtures.h"

#include <gtest/gtest.h>

#include "app/bench/SplitMix64.h"

using namespace Ombry;

namespace {

std::size_t occurrences(const std::string& text, const std::string& piece) {
    std::size_t count = 0;
    for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        ++count;
    return count;
}

}  // namespace

TEST(BenchFixturesTest, ColourScreen) {
    const std::string screen = BenchFixtures::colourScreenText();
    const std::string start = "\x1b[H\x1b[38;5;0m!\x1b[38;5;1m\"";
    EXPECT_EQ(screen.substr(0, start.size()), start);
    EXPECT_EQ(screen.substr(screen.size() - 4), "\x1b[0m");
    EXPECT_EQ(occurrences(screen, "\x1b[38;5;"), 12'000u);
    EXPECT_EQ(occurrences(screen, "\r\n"), 59u);
    // Row 1 starts with colour 7 and the double quote.
    const auto secondRow = screen.find("\r\n") + 2;
    EXPECT_EQ(screen.substr(secondRow, 10), "\x1b[38;5;7m\"");
    // The last cell: colour (199 + 7 * 59) mod 256 = 100, character 33 + (59 + 199) mod 90 = 'o'.
    EXPECT_EQ(screen.substr(screen.size() - 4 - 12, 12), "\x1b[38;5;100mo");
}

TEST(BenchFixturesTest, StyledCellsOfTheFrameBuildHaveNoHomeOrReset) {
    const std::string cells = BenchFixtures::styledScreenCells();
    EXPECT_EQ(BenchFixtures::colourScreenText(), "\x1b[H" + cells + "\x1b[0m");
    // The last cell of the second row: colour 206, character '5'.
    const auto thirdRow = cells.find("\r\n", cells.find("\r\n") + 2);
    EXPECT_EQ(cells.substr(thirdRow - 12, 12), "\x1b[38;5;206m5");
}

TEST(BenchFixturesTest, WorkloadLines) {
    const std::string lorem15 = [] {
        std::string text;
        for (int i = 0; i < 15; ++i) text += "lorem ipsum ";
        return text;
    }();
    const std::pair<std::string, std::string> cases[] = {
        {BenchFixtures::progressLine(0), "\x1b[30;1H\x1b[2K\x1b[32mprogress 0% []\x1b[0m"},
        {BenchFixtures::progressLine(159),
         "\x1b[30;1H\x1b[2K\x1b[32mprogress 59% [" + std::string(39, '#') + "]\x1b[0m"},
        {BenchFixtures::cursorLine(0), "\x1b[60;1Ha"},
        {BenchFixtures::cursorLine(189), "\x1b[60;190Hh"},
        {BenchFixtures::cursorLine(190), "\x1b[60;1Hi"},
        {BenchFixtures::loremLine(0), "\x1b[60;1H\r\nline 0 " + lorem15},
        {BenchFixtures::loremLine(1234), "\x1b[60;1H\r\nline 1234 " + lorem15},
    };
    for (const auto& [actual, expected] : cases) EXPECT_EQ(actual, expected);
}

TEST(SplitMix64Test, FirstDrawsOfTheBenchmarkSeeds) {
    SplitMix64 reference(0);
    EXPECT_EQ(reference.next(), 0xE220A8397B1DCDAFULL);
    SplitMix64 history(42);
    EXPECT_EQ(history.next(), 0xBDD732262FEB6E95ULL);
    EXPECT_EQ(history.next(), 0x28EFE333B266F103ULL);
    EXPECT_EQ(history.next(), 0x47526757130F9F52ULL);
    SplitMix64 queries(7);
    EXPECT_EQ(queries.next(), 0x63CBE1E459320DD7ULL);
    EXPECT_EQ(queries.next(), 0x044C3CD7F43C661CULL);
    EXPECT_EQ(queries.next(), 0xE6984080BAB12A02ULL);
    SplitMix64 fraction(42);
    EXPECT_EQ(fraction.nextFraction(), static_cast<double>(0xBDD732262FEB6E95ULL >> 11) * 0x1.0p-53);
    SplitMix64 modulo(7);
    EXPECT_EQ(modulo.below(18), 0x63CBE1E459320DD7ULL % 18);
}
