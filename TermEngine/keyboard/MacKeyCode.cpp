// The fixed table from reference-layout key codes to core key values, built once.
#include "TermEngine/keyboard/MacKeyCode.h"

#include <unordered_map>
#include <utility>

namespace TermEngine::MacKeyCode {
namespace {

// Each row pairs a key code with its core key value. Code 0 is a real key here (it gives 20), so a
// zero code cannot stand for "no key". No row has 0 as its value, which keeps the 0 of a failed
// lookup unambiguous. Row order has no effect on lookups.
constexpr std::pair<std::uint16_t, std::uint32_t> kTable[] = {
    // Letters.
    {0, 20},
    {11, 21},
    {8, 22},
    {2, 23},
    {14, 24},
    {3, 25},
    {5, 26},
    {4, 27},
    {34, 28},
    {38, 29},
    {40, 30},
    {37, 31},
    {46, 32},
    {45, 33},
    {31, 34},
    {35, 35},
    {12, 36},
    {15, 37},
    {1, 38},
    {17, 39},
    {32, 40},
    {9, 41},
    {13, 42},
    {7, 43},
    {16, 44},
    {6, 45},
    // Digits.
    {29, 6},
    {18, 7},
    {19, 8},
    {20, 9},
    {21, 10},
    {23, 11},
    {22, 12},
    {26, 13},
    {28, 14},
    {25, 15},
    // Punctuation.
    {50, 1},
    {42, 2},
    {33, 3},
    {30, 4},
    {43, 5},
    {24, 16},
    {27, 46},
    {47, 47},
    {39, 48},
    {41, 49},
    {44, 50},
    {10, 17},
    {93, 19},
    {94, 18},
    // Editing and navigation.
    {51, 53},
    {36, 58},
    {49, 63},
    {48, 64},
    {53, 120},
    {117, 68},
    {115, 71},
    {119, 69},
    {116, 74},
    {121, 73},
    {114, 72},
    {123, 76},
    {124, 77},
    {125, 75},
    {126, 78},
    // Function keys.
    {122, 121},
    {120, 122},
    {99, 123},
    {118, 124},
    {96, 125},
    {97, 126},
    {98, 127},
    {100, 128},
    {101, 129},
    {109, 130},
    {103, 131},
    {111, 132},
    {105, 133},
    {107, 134},
    {113, 135},
    {106, 136},
    {64, 137},
    {79, 138},
    {80, 139},
    {90, 140},
    // Keypad.
    {82, 80},
    {83, 81},
    {84, 82},
    {85, 83},
    {86, 84},
    {87, 85},
    {88, 86},
    {89, 87},
    {91, 88},
    {92, 89},
    {65, 95},
    {67, 104},
    {69, 90},
    {71, 92},
    {75, 96},
    {76, 97},
    {78, 107},
    {81, 98},
    // Modifier keys.
    {56, 61},
    {60, 62},
    {59, 56},
    {62, 57},
    {58, 51},
    {61, 52},
    {55, 59},
    {54, 60},
    {57, 54},
    {63, 146},
};
// Catches a row lost or added by accident; the number must change together with the table. It does
// not catch a code listed twice: the map built from the rows keeps one entry per code and drops
// the other silently.
static_assert(std::size(kTable) == 113);

}  // namespace

std::uint32_t tesseltKey(std::uint16_t code) {
    // Function-local static: built once, thread-safely, on first use.
    static const std::unordered_map<std::uint16_t, std::uint32_t> table(std::begin(kTable),
                                                                        std::end(kTable));
    // Uses find rather than operator[], which would insert an entry for an unknown code and so
    // change a table that threads share without a lock.
    const auto found = table.find(code);
    // Code 36 gives 58, the value of TesseltKeyRaw::enter, while code 52 has no row and gives 0,
    // the value of TesseltKeyRaw::unidentified.
    return found == table.end() ? 0 : found->second;
}

}  // namespace TermEngine::MacKeyCode
