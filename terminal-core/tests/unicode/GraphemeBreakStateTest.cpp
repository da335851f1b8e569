/*
 * Checks the grapheme break state machine at three levels: whole codepoint sequences, the raw
 * transition table, and the question of whether one more codepoint joins an existing cluster.
 * Sequences are compared as text, so segment() turns codepoints into a string with a separator for
 * each decision and codepointsOf() reads such a string back. The official cases make that round
 * trip, and a line that comes back changed must be on a list of accepted differences. The
 * hand-written cases pin the terminal's own rules through the same segment() helper.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "unicode/GraphemeBreakState.h"

namespace zaririrovi {
namespace {

// Writes a codepoint sequence in the fixture's form: hex codepoints joined by '|' where the
// state machine puts a boundary and '+' where it joins.
std::string segment(const std::vector<std::uint32_t>& cps) {
    std::string out;
    // Carries what the two neighbouring classes can't show. 200D followed by 1F469 joins after
    // 1F468 but breaks after 0061, though the pair is the same.
    GraphemeBreakState state = GraphemeBreakState::none;
    for (std::size_t i = 0; i < cps.size(); ++i) {
        // The first codepoint has no predecessor, so nothing is decided for it. One codepoint
        // gives bare hex, and an empty sequence gives an empty string.
        if (i > 0) {
            const GraphemeBreakResult r =
                graphemeBreak(state, codepointProperty(cps[i - 1]).breakClass(),
                              codepointProperty(cps[i]).breakClass());
            // Stored at boundaries too, because the result already holds the state in which the
            // next cluster begins.
            state = r.next;
            out += r.boundary ? '|' : '+';
        }
        char hex[16];
        // Uppercase with at least four digits, as the fixture spells it; the strings are compared
        // character by character. Eight digits and the terminator fit the buffer for any 32-bit
        // value.
        std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(cps[i]));
        out += hex;
    }
    return out;
}

// Reads the codepoints and drops the separators, so the expected breaks can't influence what
// segment() decides. "000D+000A|0061" gives 000D, 000A, 0061.
std::vector<std::uint32_t> codepointsOf(std::string_view line) {
    std::vector<std::uint32_t> cps;
    std::size_t i = 0;
    while (i < line.size()) {
        std::size_t end = line.find_first_of("|+", i);
        // The last codepoint has no separator after it. Its end becomes the line's size, and i
        // then moves one past that, which ends the loop.
        if (end == std::string_view::npos) end = line.size();
        // Base 16 is explicit because the fixture has no 0x prefix. An empty piece, as between two
        // adjacent separators, makes std::stoul throw.
        cps.push_back(std::stoul(std::string(line.substr(i, end - i)), nullptr, 16));
        i = end + 1;
    }
    return cps;
}

// The included text lands inside the braces, so it has to consist of initializers for this array,
// and the array's length follows from it.
constexpr const char* kOfficialCases[] = {
#include "GraphemeBreakTestData.inc"
};

// Each case is the official line, not the terminal's result, and has to match it exactly,
// separators included, to be found.
struct ExpectedDifference {
    const char* reason;
    std::vector<std::string_view> cases;
};

// Where the terminal's rules deliberately part from the official segmentation.
// clang-format off
const std::vector<ExpectedDifference> kExpectedDifferences = {
    {"controls never reach clustering (the parser executes them), so they are plain Other",
     {
          "0001|0300", "0001|0308+0300", "0001|0308+0900", "0001|0308+0903", "0001|0308+094D",
          "0001|0308+0A03", "0001|0308+200C", "0001|0308+200D", "0001|0308|0001",
          "0001|0308|000A", "0001|0308|000D", "0001|0308|0020", "0001|0308|0378",
          "0001|0308|0600", "0001|0308|0904", "0001|0308|0915", "0001|0308|0D4E",
          "0001|0308|1100", "0001|0308|1160", "0001|0308|11A8", "0001|0308|1F1E6",
          "0001|0308|231A", "0001|0308|AC00", "0001|0308|AC01", "0001|0900", "0001|0903",
          "0001|094D", "0001|0A03", "0001|200C", "0001|200D", "000A|0300", "000A|0308+0300",
          "000A|0308+0900", "000A|0308+0903", "000A|0308+094D", "000A|0308+0A03",
          "000A|0308+200C", "000A|0308+200D", "000A|0308|0001", "000A|0308|000A",
          "000A|0308|000D", "000A|0308|0020", "000A|0308|0378", "000A|0308|0600",
          "000A|0308|0904", "000A|0308|0915", "000A|0308|0D4E", "000A|0308|1100",
          "000A|0308|1160", "000A|0308|11A8", "000A|0308|1F1E6", "000A|0308|231A",
          "000A|0308|AC00", "000A|0308|AC01", "000A|0900", "000A|0903", "000A|094D",
          "000A|0A03", "000A|200C", "000A|200D", "000D+000A", "000D+000A|0061|000A|0308",
          "000D|0300", "000D|0308+0300", "000D|0308+0900", "000D|0308+0903", "000D|0308+094D",
          "000D|0308+0A03", "000D|0308+200C", "000D|0308+200D", "000D|0308|0001",
          "000D|0308|000A", "000D|0308|000D", "000D|0308|0020", "000D|0308|0378",
          "000D|0308|0600", "000D|0308|0904", "000D|0308|0915", "000D|0308|0D4E",
          "000D|0308|1100", "000D|0308|1160", "000D|0308|11A8", "000D|0308|1F1E6",
          "000D|0308|231A", "000D|0308|AC00", "000D|0308|AC01", "000D|0900", "000D|0903",
          "000D|094D", "000D|0A03", "000D|200C", "000D|200D", "0600|0001", "0600|000A",
          "0600|000D", "0D4E|0001", "0D4E|000A", "0D4E|000D",
     }},
    {"a conjunct linker links a following consonant without looking back for a consonant",
     {"003F+094D|0924", "0061+094D|0924", "094D+0308|0915", "094D|0915"}},
    {"an emoji modifier joins only an emoji modifier base, otherwise it stands alone",
     {"0061+1F3FF|1F476", "0061+1F3FF|1F476+200D+1F6D1"}},
    {"assigned pictographs that are not emoji (U+2701) are plain text, not emoji sequences",
     {"2701+200D+2701"}},
};
// clang-format on

TEST(GraphemeBreakState, OfficialTestData) {
    // The keys are views of string literals, which live for the whole program. A line listed twice
    // collapses into one key, so the map's size counts distinct lines.
    std::map<std::string_view, const char*> expected;
    for (const ExpectedDifference& group : kExpectedDifferences) {
        for (std::string_view line : group.cases) expected[line] = group.reason;
    }
    std::size_t differing = 0;
    for (const char* line : kOfficialCases) {
        const std::string ours = segment(codepointsOf(line));
        // For "000D+000A" segment() writes "000D|000A", since both are plain Other here. The
        // strings differ, so the line must be found in the map.
        const auto listed = expected.find(line);
        if (ours == line) {
            EXPECT_EQ(listed, expected.end()) << line << " is listed as a difference but agrees";
            continue;
        }
        ++differing;
        EXPECT_NE(listed, expected.end()) << "official " << line << ", ours " << ours;
    }
    // Catches list entries that match no official line: they enlarge the map but are never counted
    // as differing.
    EXPECT_EQ(differing, expected.size());
}

TEST(GraphemeBreakState, Clusters) {
    const std::pair<std::vector<std::uint32_t>, std::string_view> cases[] = {
        // Regional indicators pair up, two by two.
        {{0x1F1E9, 0x1F1EA, 0x1F1EB, 0x1F1F7}, "1F1E9+1F1EA|1F1EB+1F1F7"},
        {{0x1F1E6, 0x1F1E7, 0x1F1E8}, "1F1E6+1F1E7|1F1E8"},
        // Emoji modifiers join modifier bases only.
        {{0x1F44D, 0x1F3FB}, "1F44D+1F3FB"},
        {{0x1F600, 0x1F3FB}, "1F600|1F3FB"},
        {{0x1F3FB, 0x1F3FB}, "1F3FB|1F3FB"},
        // Zero width joiner sequences need a pictograph before the joiner.
        {{0x1F468, 0x200D, 0x1F469}, "1F468+200D+1F469"},
        {{0x0061, 0x200D, 0x1F469}, "0061+200D|1F469"},
        {{0x1F468, 0x1F3FB, 0x200D, 0x1F469}, "1F468+1F3FB+200D+1F469"},
        {{0x1F468, 0x0308, 0xFE0F, 0x200D, 0x1F44D}, "1F468+0308+FE0F+200D+1F44D"},
        {{0x1F468, 0x200D, 0x200D, 0x1F469}, "1F468+200D+200D|1F469"},
        {{0x2764, 0xFE0F, 0x200D, 0x1F525}, "2764+FE0F+200D+1F525"},
        // Indic conjuncts: consonant, linker (with extenders around it), consonant.
        {{0x0915, 0x094D, 0x0937}, "0915+094D+0937"},
        {{0x0915, 0x200C, 0x0937}, "0915+200C|0937"},
        {{0x0915, 0x094D, 0x200C, 0x0937}, "0915+094D+200C|0937"},
        {{0x0915, 0x093C, 0x094D, 0x200D, 0x0937}, "0915+093C+094D+200D+0937"},
        {{0x0915, 0x094D, 0x0308, 0x0937}, "0915+094D+0308+0937"},
        {{0x1B13, 0x1B44, 0x0915}, "1B13+1B44+0915"},
        // A spacing linker starts a cluster and links the next consonant.
        {{0x1CF5, 0x0915}, "1CF5+0915"},
        {{0x11A3A, 0x0308, 0x0915}, "11A3A+0308+0915"},
        {{0x1CF5, 0x0041}, "1CF5|0041"},
        // Hangul syllables.
        {{0x1100, 0x1161, 0x11A8}, "1100+1161+11A8"},
        {{0xAC00, 0x11A8, 0x11A8}, "AC00+11A8+11A8"},
        {{0xAC01, 0x1161}, "AC01|1161"},
        {{0x1100, 0xAC00, 0x1100}, "1100+AC00|1100"},
        // Prepend, spacing marks, combining marks.
        {{0x0600, 0x0041, 0x0041}, "0600+0041|0041"},
        {{0x0915, 0x093E, 0x0301}, "0915+093E+0301"},
        {{0x0065, 0x0301, 0x0065}, "0065+0301|0065"},
        {{0x4E00, 0x4E00}, "4E00|4E00"},
    };
    for (const auto& [cps, expected] : cases) EXPECT_EQ(segment(cps), expected);
}

// An index packs the state in bits 0 to 2, the previous class in bits 3 to 7 and the current class
// above. State 1, previous 2 and current 3 give 1 + 16 + 768 = 785.
TEST(GraphemeBreakState, UnusedTableEntriesAreZero) {
    for (unsigned index = 0; index < kGraphemeBreakTableSize; ++index) {
        const unsigned state = index & 7, prev = (index >> 3) & 31, cur = index >> 8;
        const std::uint8_t entry = kGraphemeBreakTable[index];
        // The bit fields can hold more values than there are states and classes, which leaves gaps
        // in the table.
        if (state > 4 || prev >= kGraphemeBreakClassCount || cur >= kGraphemeBreakClassCount) {
            EXPECT_EQ(entry, 0) << index;
        } else if (entry & 1) {
            // Bit 0 marks a boundary and the bits above it hold the next state, so a boundary
            // leading to state 0 is exactly 1.
            EXPECT_EQ(entry, 1) << index << ": a boundary starts the next cluster from state 0";
        } else {
            // A join may lead to states 0 to 4 only; entry 6, for example, joins and moves to
            // state 3. A higher state would make the next lookup land in the unused entries.
            EXPECT_LE(entry >> 1, 4) << index;
        }
    }
}

// The whole cluster is passed because its last codepoint isn't enough: 1F1E6 alone takes another
// regional indicator, while a finished pair does not.
TEST(GraphemeBreakState, JoinsCluster) {
    struct Case {
        std::vector<std::uint32_t> cluster;
        std::uint32_t cp;
        bool joins;
    };
    const Case cases[] = {
        {{0x1F468, 0x200D}, 0x1F469, true},
        {{0x0061, 0x200D}, 0x1F469, false},
        {{0x1F1E6}, 0x1F1E7, true},
        {{0x1F1E6, 0x1F1E7}, 0x1F1E8, false},
        {{0x0915, 0x094D}, 0x0937, true},
        {{0x0915, 0x200C}, 0x0937, false},
        {{0x2764}, 0xFE0F, true},
        {{0x0061}, 0xFE0F, true},  // the break rules join it; printing drops it (no base bit)
        {{0x0061}, 0x0062, false},
        {{0x1F44D}, 0x1F3FB, true},
        {{0x1F600}, 0x1F3FB, false},
    };
    for (const Case& c : cases) {
        // The failure message reads the cluster's first element, so each row needs at least one
        // codepoint.
        EXPECT_EQ(graphemeJoins(c.cluster.data(), c.cluster.size(), c.cp), c.joins)
            << std::hex << c.cluster[0] << " + " << c.cp;
    }
    // An empty cluster has nothing to join, even for a combining mark, and a null pointer is
    // accepted with length zero.
    EXPECT_FALSE(graphemeJoins(nullptr, 0, 0x0301));
}

}  // namespace
}  // namespace zaririrovi
