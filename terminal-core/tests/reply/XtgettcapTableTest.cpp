/*
 * Checks the table of ready-made XTGETTCAP answers from three sides: its set of names, its lookup
 * by hex name, and its values. readAnswer takes one stored reply apart and decodes it, and
 * tableAnswers collects the results by plain name for the tests to share. Some values are compared
 * with literals here, and the rest of the shared ones with the system's own xterm-256color entry,
 * which infocmp prints and terminfoBytes turns into bytes. That last test needs infocmp and its
 * terminfo entry on the machine, and a short list names the places where the table is meant to
 * differ.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "reply/XtgettcapTable.h"
#include "support/ReplyTestSupport.h"

namespace zaririrovi {
namespace {

using testing::upperHex;

// The capability names the table must hold, as the protocol documents them.
constexpr std::string_view expectedNames[] = {
    "it",      "cr",      "am",    "hs",    "km",    "rc",    "op",     "oc",     "il",
    "ht",      "sc",      "el",    "ed",    "AX",    "Tc",    "Su",     "XT",     "dl",
    "ri",      "u6",      "Co",    "u7",    "xr",    "u8",    "u9",     "fd",     "fe",
    "Ss",      "Se",      "Ms",    "E3",    "BD",    "BE",    "PS",     "PE",     "XM",
    "xm",      "RV",      "rv",    "XR",    "Cmg",   "cup",   "kbs",    "kUP",    "kIC",
    "rev",     "kDN",     "kf2",   "kf3",   "kf4",   "kDC",   "bel",    "vpa",    "kf5",
    "cbt",     "kf6",     "kf7",   "kf8",   "csr",   "cub",   "kf9",    "cud",    "tsl",
    "cuf",     "tbc",     "kf1",   "cuu",   "sgr",   "rin",   "dch",    "knp",    "dim",
    "kpp",     "dl1",     "dsl",   "ech",   "kri",   "rs1",   "el1",    "fsl",    "hpa",
    "npc",     "hts",     "ich",   "mir",   "il1",   "ind",   "ccc",    "bce",    "RGB",
    "rep",     "kDC6",    "kf34",  "mc5i",  "home",  "ich1",  "indn",   "msgr",   "dch1",
    "xenl",    "ritm",    "kind",  "rmam",  "cols",  "rmir",  "rmkx",   "rmso",   "rmul",
    "rmxx",    "kf63",    "kf62",  "kf61",  "kf60",  "cuu1",  "sgr0",   "sitm",   "acsc",
    "smam",    "kf59",    "smir",  "smkx",  "smso",  "smul",  "smxx",   "cuf1",   "cud1",
    "cub1",    "kf58",    "kf57",  "bold",  "kf56",  "kf55",  "kDC3",   "kDC4",   "kDC5",
    "kxIN",    "kDC7",    "kDN3",  "kf54",  "kDN4",  "kDN5",  "kDN6",   "kDN7",   "kEND",
    "kf53",    "kf52",    "kf51",  "kf50",  "kf49",  "kHOM",  "kf48",   "kf47",   "kf46",
    "kf45",    "kf44",    "Clmg",  "kIC3",  "kIC4",  "kIC5",  "kIC6",   "kIC7",   "kLFT",
    "kf43",    "kf42",    "kf41",  "kf40",  "Smol",  "kNXT",  "kf39",   "kf38",   "kf37",
    "kf36",    "kf35",    "kPRV",  "kf33",  "kf32",  "kf31",  "kf30",   "Rmol",   "kRIT",
    "kf29",    "kf28",    "kf27",  "kf26",  "kf25",  "Dsmg",  "kUP3",   "kUP4",   "kUP5",
    "kUP6",    "kUP7",    "Enmg",  "kcbt",  "kf24",  "kf23",  "kf22",   "kf21",   "kf20",
    "kend",    "kent",    "Sync",  "kf10",  "kf11",  "kf12",  "kf13",   "kf14",   "kf15",
    "kf16",    "kf17",    "kf18",  "kf19",  "kHOM4", "kEND5", "kcuu1",  "kcuf1",  "kcud1",
    "kcub1",   "kRIT7",   "kRIT6", "invis", "kRIT4", "kRIT3", "kPRV7",  "kPRV6",  "kPRV5",
    "kPRV4",   "kPRV3",   "kRIT5", "kNXT7", "kNXT6", "kNXT5", "kNXT4",  "kNXT3",  "kLFT7",
    "kLFT6",   "kLFT5",   "kLFT4", "kLFT3", "kHOM7", "kHOM6", "kEND7",  "kdch1",  "flash",
    "kHOM5",   "Smulx",   "kEND6", "kHOM3", "kEND4", "kEND3", "clear",  "kxOUT",  "blink",
    "civis",   "cnorm",   "smcup", "smacs", "setaf", "initc", "cvvis",  "setab",  "pairs",
    "lines",   "rmcup",   "khome", "kich1", "rmacs", "kmous", "colors", "Setulc", "fullkbd",
    "setrgbb", "setrgbf",
};

// Names whose answer carries no '=' part. Their presence alone is the value.
constexpr std::string_view expectedBooleans[] = {"am",  "hs",   "km",   "AX",   "Tc",
                                                 "Su",  "XT",   "npc",  "mir",  "ccc",
                                                 "bce", "mc5i", "msgr", "xenl", "fullkbd"};

// Turns each pair of hex digits into one byte, so 436F becomes "Co". An odd last digit is ignored,
// which is why readAnswer checks the length of a value separately.
std::string fromHex(std::string_view hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        out += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
    }
    return out;
}

// One table entry read back from its answer.
struct Answer {
    std::string name;
    // True when nothing follows the name, which keeps a boolean apart from a string that is merely
    // empty.
    bool boolean = false;
    std::string value;  // bytes
};

Answer readAnswer(const XtgettcapTable::Entry& entry) {
    std::string_view reply = entry.reply;
    EXPECT_TRUE(reply.starts_with("\x1bP1+r")) << reply;
    EXPECT_TRUE(reply.ends_with("\x1b\\")) << reply;
    // Drops the 5 bytes of the prefix and the 2 of the terminator, 7 in total.
    reply = reply.substr(5, reply.size() - 7);
    EXPECT_TRUE(reply.starts_with(entry.hexName));
    Answer a;
    a.name = fromHex(entry.hexName);
    reply.remove_prefix(entry.hexName.size());
    a.boolean = reply.empty();
    if (!a.boolean) {
        EXPECT_EQ(reply[0], '=');
        const std::string_view hexValue = reply.substr(1);
        // Hex digits in replies must be upper case, and there must be two for each byte.
        EXPECT_EQ(hexValue.find_first_not_of("0123456789ABCDEF"), std::string_view::npos);
        EXPECT_EQ(hexValue.size() % 2, 0u);
        a.value = fromHex(hexValue);
    }
    return a;
}

// Decodes the whole table into a map. Entries with the same name collapse into one, which the
// count in the next test relies on to notice duplicates.
std::map<std::string, Answer> tableAnswers() {
    std::map<std::string, Answer> answers;
    for (size_t i = 0; i < XtgettcapTable::entryCount; ++i) {
        Answer a = readAnswer(XtgettcapTable::entry(i));
        answers[a.name] = a;
    }
    return answers;
}

TEST(XtgettcapTable, HoldsTheDocumentedNamesOnce) {
    const auto answers = tableAnswers();
    std::set<std::string> expected(std::begin(expectedNames), std::end(expectedNames));
    // The expected list has as many distinct names as the table has entries. A name stored twice
    // would therefore leave the decoded set one short, and the comparison below would fail.
    ASSERT_EQ(expected.size(), XtgettcapTable::entryCount);
    std::set<std::string> names;
    for (const auto& [name, a] : answers) names.insert(name);
    EXPECT_EQ(names, expected);

    std::set<std::string> booleans;
    for (const auto& [name, a] : answers) {
        if (a.boolean) booleans.insert(name);
    }
    EXPECT_EQ(booleans,
              std::set<std::string>(std::begin(expectedBooleans), std::end(expectedBooleans)));
}

TEST(XtgettcapTable, FindsEveryEntryByItsHexNameOnly) {
    for (std::string_view name : expectedNames) {
        // Lookup takes the name as upper-case hex, the form in which the table stores it.
        const std::string hex = upperHex(name);
        const std::string_view reply = XtgettcapTable::find(hex);
        ASSERT_FALSE(reply.empty()) << name;
        EXPECT_TRUE(reply.starts_with("\x1bP1+r" + hex)) << name;
        // The answer's name part ends right after the hex name.
        const char next = reply[5 + hex.size()];
        // Without this check a longer name could pass for a shorter one: "kf10" in hex begins with
        // the hex of "kf1". An '=' opens a value, and ESC starts the terminator of a boolean.
        EXPECT_TRUE(next == '=' || next == '\x1b') << name;
    }
    // Near misses: the empty name, an odd number of digits, lower-case hex, a known name followed
    // by a zero byte, "colors" cut in its last byte, and "kf64", one past the last function key. A
    // lookup by prefix or without regard to case would fail here.
    for (std::string_view miss : {"", "41", "4142", "436", "436f", "436F00", "636F6C6F727",
                                  "636F6C6F727300", "6B663634", "7A7A7A7A7A7A7A7A"}) {
        EXPECT_TRUE(XtgettcapTable::find(miss).empty()) << miss;
    }
}

TEST(XtgettcapTable, DocumentedAnswers) {
    const auto answers = tableAnswers();
    // Parameterized strings such as "il" keep terminfo notation as plain characters, while "cud1"
    // and the keys hold real bytes. The "rc" literal is split so that the 8 is not read as part of
    // the hex escape. Function keys run in blocks of 12 for each modifier: kf17 is F5 with
    // modifier 2, hence 15;2~, and kf60 is F12 with modifier 3, hence 24;3~.
    const std::pair<const char*, std::string> cases[] = {
        {"Co", "256"},
        {"colors", "256"},
        {"pairs", "32767"},
        {"cols", "80"},
        {"lines", "24"},
        {"it", "8"},
        {"RGB", "8"},
        {"il", "\\E[%p1%dL"},
        {"rc",
         "\x1b"
         "8"},
        {"cr", "\\r"},
        {"ind", "\\n"},
        {"cud1", "\n"},
        {"kf1", "\x1bOP"},
        {"kf5", "\x1b[15~"},
        {"kf12", "\x1b[24~"},
        {"kf13", "\x1b[1;2P"},
        {"kf17", "\x1b[15;2~"},
        {"kf25", "\x1b[1;5P"},
        {"kf37", "\x1b[1;6P"},
        {"kf49", "\x1b[1;3P"},
        {"kf60", "\x1b[24;3~"},
        {"kf63", "\x1b[1;4R"},
        {"kUP", "\x1b[1;2A"},
        {"kUP5", "\x1b[1;5A"},
        {"kEND7", "\x1b[1;7F"},
        {"kDC", "\x1b[3;2~"},
        {"kDC5", "\x1b[3;5~"},
        {"kNXT3", "\x1b[6;3~"},
        {"kPRV", "\x1b[5;2~"},
        {"kIC7", "\x1b[2;7~"},
    };
    for (const auto& [name, value] : cases) {
        // Stops the test on a missing name, because at() below would throw.
        ASSERT_TRUE(answers.count(name)) << name;
        EXPECT_EQ(answers.at(name).value, value) << name;
    }
}

// ---- the reference: ncurses' xterm-256color entry -------------------------------------------

// Reads terminfo's escape notation: \E \e ^X \n \l \r \t \b \f \s \^ \\ \, \: \0 and octal.
std::string terminfoBytes(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Needs a character after the caret; a lone '^' at the end is copied as it is.
        if (c == '^' && i + 1 < text.size()) {
            const char n = text[++i];
            // Keeping the low five bits gives the control character: 'G' is 0x47, so ^G becomes 7.
            // The form ^? stands apart and means DEL.
            out += n == '?' ? '\x7f' : static_cast<char>(n & 0x1F);
        } else if (c == '\\' && i + 1 < text.size()) {
            const char n = text[++i];
            switch (n) {
                case 'E':
                case 'e':
                    out += '\x1b';
                    break;
                case 'n':
                case 'l':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 's':
                    out += ' ';
                    break;
                default:
                    if (n >= '0' && n <= '7') {
                        int value = 0;
                        size_t digits = 0;
                        // Steps back so that the loop below reads the first digit again along with
                        // the others.
                        --i;
                        // Takes at most three octal digits, so \033 gives 27 and a digit after it
                        // stays ordinary text.
                        while (digits < 3 && i + 1 < text.size() && text[i + 1] >= '0' &&
                               text[i + 1] <= '7') {
                            value = value * 8 + (text[++i] - '0');
                            ++digits;
                        }
                        // Terminfo strings end at a zero byte, so a written zero stands for 0x80
                        // instead.
                        out += value == 0 ? '\x80' : static_cast<char>(value);
                    } else {
                        out += n;  // \^ \\ \, \: and anything else: the character itself
                    }
            }
        } else {
            out += c;
        }
    }
    return out;
}

// One capability as infocmp prints it. With both flags false it is a string, and only value
// counts.
struct Reference {
    bool boolean = false;
    bool numeric = false;
    long number = 0;
    std::string value;  // bytes
};

// Runs `infocmp -x -1 xterm-256color`: one capability per line, booleans, numbers and strings.
std::map<std::string, Reference> infocmpXterm256() {
    std::map<std::string, Reference> caps;
    FILE* pipe = popen("infocmp -x -1 xterm-256color 2>/dev/null", "r");
    // Failures return an empty map, which the caller's size check turns into a clear test failure.
    if (pipe == nullptr) return caps;
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
    // A nonzero exit status, as when the tool or the entry does not exist, discards whatever was
    // read.
    if (pclose(pipe) != 0) return {};
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        // The last line may lack a newline; taking the end of the text still lets the loop advance
        // past it and stop.
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + pos, end - pos);
        pos = end + 1;
        if (line.empty() || line[0] != '\t') continue;  // comments and the name line
        line.remove_prefix(1);
        if (line.ends_with(',')) line.remove_suffix(1);
        // The first mark ends the name and decides the type. Later '=', '#' or '@' characters
        // belong to the value.
        const size_t mark = line.find_first_of("=#@");
        Reference r;
        std::string name(line.substr(0, mark));
        if (mark == std::string_view::npos) {
            r.boolean = true;
        } else if (line[mark] == '#') {
            r.numeric = true;
            // Base 0 accepts both decimal and 0x notation, so 256 and 0x100 give the same number.
            r.number = std::strtol(std::string(line.substr(mark + 1)).c_str(), nullptr, 0);
        } else if (line[mark] == '=') {
            r.value = terminfoBytes(line.substr(mark + 1));
        } else {
            continue;  // cancelled
        }
        caps[name] = r;
    }
    return caps;
}

// Where the table deliberately answers something other than xterm-256color.
const std::map<std::string, std::string> deliberateDifferences = {
    {"pairs", "32767: the largest count a signed 16-bit terminfo number holds"},
    {"acsc", "also maps the arrows and block characters (+ , - . 0)"},
    {"smcup", "no title-stack push: the alternate screen keeps the title"},
    {"rmcup", "no title-stack pop, matching smcup"},
    {"rs1", "closes an open OSC with ST, then RIS, which restores the palette without OSC 104"},
    {"Se", "resets the cursor to the user's configured style (0), not to a steady block"},
};

// Compares each capability that both sides know, and requires the set of differences to match
// deliberateDifferences exactly, with none extra and none out of date.
TEST(XtgettcapTable, AgreesWithInfocmpXterm256Color) {
    const auto reference = infocmpXterm256();
    // Stops here if infocmp gave little or nothing, since the loop would then compare next to
    // nothing.
    ASSERT_GT(reference.size(), 100u) << "infocmp -x xterm-256color gave no entry";
    const auto answers = tableAnswers();
    size_t shared = 0;
    std::set<std::string> differing;
    for (const auto& [name, ours] : answers) {
        auto it = reference.find(name);
        // The table also holds names that the reference entry may not have; those cannot be judged
        // here.
        if (it == reference.end()) continue;
        ++shared;
        const Reference& ref = it->second;
        bool same;
        // A boolean agrees only with a boolean, never with a number or a string.
        if (ours.boolean || ref.boolean) {
            same = ours.boolean && ref.boolean;
        } else if (ref.numeric) {
            // The table holds numbers as decimal text, so the reference number is printed before
            // comparing.
            same = ours.value == std::to_string(ref.number);
        } else {
            // Some table values keep terminfo notation as plain characters: read both sides
            // through it.
            same = terminfoBytes(ours.value) == ref.value;
        }
        if (!same) differing.insert(name);
        if (deliberateDifferences.count(name)) {
            // A listed difference that has disappeared is a failure too, so the list cannot go
            // stale unnoticed.
            EXPECT_FALSE(same) << name << " is listed as different but agrees with infocmp";
        } else {
            EXPECT_TRUE(same) << name << ": ours " << ::testing::PrintToString(ours.value)
                              << " infocmp " << ::testing::PrintToString(ref.value);
        }
    }
    // Makes sure the comparison covered most of the table, and not just a few common names.
    EXPECT_GT(shared, 200u);
    std::set<std::string> listed;
    for (const auto& [name, reason] : deliberateDifferences) listed.insert(name);
    // A listed name that is absent from either side never reaches the checks in the loop;
    // comparing the two sets catches it.
    EXPECT_EQ(differing, listed);
}

}  // namespace
}  // namespace zaririrovi
