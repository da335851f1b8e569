// The placeholder diacritics: the list of marks and its two lookups (a direct table for the
// marks up to U+2DFF, a binary search for the 52 above).
#include "render-state/PlaceholderDiacritics.h"

#include <algorithm>
#include <array>

namespace zaririrovi::PlaceholderDiacritics {

namespace {

// Expands a compact range list into one flat, ascending array at compile time, so that a mark's
// index is its value. A second compile-time array inverts the lower part of it. Both lookups read
// these constants and change nothing, so no setup call is needed. Order is the contract: inserting
// or moving a range renumbers the marks after it.
struct MarkRange {
    uint32_t first;
    uint32_t last;
};

// The list as ranges of consecutive marks, in list order (which is codepoint order).
constexpr MarkRange ranges[] = {
    {0x0305, 0x0305},   {0x030D, 0x030E},   {0x0310, 0x0310},   {0x0312, 0x0312},
    {0x033D, 0x033F},   {0x0346, 0x0346},   {0x034A, 0x034C},   {0x0350, 0x0352},
    {0x0357, 0x0357},   {0x035B, 0x035B},   {0x0363, 0x036F},   {0x0483, 0x0487},
    {0x0592, 0x0595},   {0x0597, 0x0599},   {0x059C, 0x05A1},   {0x05A8, 0x05A9},
    {0x05AB, 0x05AC},   {0x05AF, 0x05AF},   {0x05C4, 0x05C4},   {0x0610, 0x0617},
    {0x0657, 0x065B},   {0x065D, 0x065E},   {0x06D6, 0x06DC},   {0x06DF, 0x06E2},
    {0x06E4, 0x06E4},   {0x06E7, 0x06E8},   {0x06EB, 0x06EC},   {0x0730, 0x0730},
    {0x0732, 0x0733},   {0x0735, 0x0736},   {0x073A, 0x073A},   {0x073D, 0x073D},
    {0x073F, 0x0741},   {0x0743, 0x0743},   {0x0745, 0x0745},   {0x0747, 0x0747},
    {0x0749, 0x074A},   {0x07EB, 0x07F1},   {0x07F3, 0x07F3},   {0x0816, 0x0819},
    {0x081B, 0x0823},   {0x0825, 0x0827},   {0x0829, 0x082D},   {0x0951, 0x0951},
    {0x0953, 0x0954},   {0x0F82, 0x0F83},   {0x0F86, 0x0F87},   {0x135D, 0x135F},
    {0x17DD, 0x17DD},   {0x193A, 0x193A},   {0x1A17, 0x1A17},   {0x1A75, 0x1A7C},
    {0x1B6B, 0x1B6B},   {0x1B6D, 0x1B73},   {0x1CD0, 0x1CD2},   {0x1CDA, 0x1CDB},
    {0x1CE0, 0x1CE0},   {0x1DC0, 0x1DC1},   {0x1DC3, 0x1DC9},   {0x1DCB, 0x1DCC},
    {0x1DD1, 0x1DE6},   {0x1DFE, 0x1DFE},   {0x20D0, 0x20D1},   {0x20D4, 0x20D7},
    {0x20DB, 0x20DC},   {0x20E1, 0x20E1},   {0x20E7, 0x20E7},   {0x20E9, 0x20E9},
    {0x20F0, 0x20F0},   {0x2CEF, 0x2CF1},   {0x2DE0, 0x2DFF},   {0xA66F, 0xA66F},
    {0xA67C, 0xA67D},   {0xA6F0, 0xA6F1},   {0xA8E0, 0xA8F1},   {0xAAB0, 0xAAB0},
    {0xAAB2, 0xAAB3},   {0xAAB7, 0xAAB8},   {0xAABE, 0xAABF},   {0xAAC1, 0xAAC1},
    {0xFE20, 0xFE26},   {0x10A0F, 0x10A0F}, {0x10A38, 0x10A38}, {0x1D185, 0x1D189},
    {0x1D1AA, 0x1D1AD}, {0x1D242, 0x1D244},
};

constexpr uint32_t tableFirst = 0x0305;
constexpr uint32_t tableLast = 0x2DFF;
// Values of the marks above the direct table start here.
constexpr uint32_t highFirstValue = 245;
// Marks table slots that hold no mark. It lies far above the largest value, 296, so it cannot
// collide with one.
constexpr uint16_t notAMark = 0xFFFF;

// Walks the ranges in order and numbers the marks from 0: U+0305 gets 0, U+030D and U+030E get 1
// and 2, U+0310 gets 3.
constexpr std::array<uint32_t, count> buildMarks() {
    std::array<uint32_t, count> marks{};
    uint32_t n = 0;
    for (const MarkRange& range : ranges) {
        for (uint32_t cp = range.first; cp <= range.last; ++cp) marks[n++] = cp;
    }
    return marks;
}

constexpr std::array<uint32_t, count> marks = buildMarks();
// Too few marks would leave a zero in the last slot and fail here; too many would write past the
// array, which constant evaluation rejects.
static_assert(marks[count - 1] == 0x1D244, "the list holds exactly 297 marks");
// Pins the split between the two lookups: value 244 is U+2DFF and value 245 the first mark above
// it.
static_assert(marks[highFirstValue - 1] == tableLast && marks[highFirstValue] > tableLast);

constexpr std::array<uint16_t, tableLast - tableFirst + 1> buildTable() {
    std::array<uint16_t, tableLast - tableFirst + 1> table{};
    // Zero is the value of U+0305, so gaps must be filled explicitly or they would read as that
    // mark.
    for (uint16_t& entry : table) entry = notAMark;
    for (uint32_t v = 0; v < highFirstValue; ++v)
        table[marks[v] - tableFirst] = static_cast<uint16_t>(v);
    return table;
}

constexpr auto lowTable = buildTable();

}  // namespace

std::optional<uint32_t> value(uint32_t codepoint) noexcept {
    // Tested first because the unsigned subtraction below would wrap for smaller codepoints.
    if (codepoint < tableFirst) return std::nullopt;
    if (codepoint <= tableLast) {
        const uint16_t v = lowTable[codepoint - tableFirst];
        return v == notAMark ? std::nullopt : std::optional<uint32_t>(v);
    }
    const auto high = marks.begin() + highFirstValue;
    const auto found = std::lower_bound(high, marks.end(), codepoint);
    // lower_bound gives the first mark not below the codepoint, so a gap yields its neighbour and
    // must be told apart here.
    if (found == marks.end() || *found != codepoint) return std::nullopt;
    // Counted from the start of the whole array, not from high: U+A66F gives 245.
    return static_cast<uint32_t>(found - marks.begin());
}

uint32_t mark(uint32_t v) noexcept {
    // 0 is not in the list, so it clearly signals a value out of range.
    return v < count ? marks[v] : 0;
}

}  // namespace zaririrovi::PlaceholderDiacritics
