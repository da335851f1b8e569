// The switch table, the usage text written from it and the check of a command line against it.
#include "app/entry/ProgramUsage.h"

#include <algorithm>
#include <array>

#ifndef OMBRY_VERSION
// Used only when the build defines no version, so that versionLine still has one to print.
#define OMBRY_VERSION "0.0.0"
#endif

namespace Ombry::ProgramUsage {
namespace {

// Qt's own switches, written with one dash or two; those that take a value (also as
// "-name=value").
constexpr std::array<std::string_view, 12> qtValueSwitches = {
    "platform",    "platformpluginpath", "platformtheme", "plugin",  "qwindowgeometry",
    "qwindowicon", "qwindowtitle",       "session",       "display", "style",
    "stylesheet",  "qmljsdebugger"};
constexpr std::array<std::string_view, 5> qtFlagSwitches = {"reverse", "widgetcount", "nograb",
                                                            "dograb", "sync"};
// Where the switches end and the snapshot's command begins.
constexpr std::string_view endOfSwitches = "--";
// Where the text of a switch's sentence starts in the usage, and the usage's width.
constexpr std::size_t usageColumn = 26;
constexpr std::size_t usageWidth = 79;

// The argument must start with a dash, as one character is removed even when there is none;
// unknownSwitch makes sure with looksLikeSwitch. "-platform" and "--platform" both give
// "platform".
std::string_view withoutDashes(std::string_view argument) {
    argument.remove_prefix(argument.starts_with("--") ? 2 : 1);
    return argument;
}

// Whether one of Qt's switches takes the argument's next argument as its value; none when the
// argument is none of Qt's.
std::optional<bool> qtSwitchTakesValue(std::string_view argument) {
    std::string_view name = withoutDashes(argument);
    const auto equals = name.find('=');
    // With "-platform=xcb" the name is "platform" and the value is already inside the argument, so
    // the next argument is not taken. Without an equals sign, substr up to npos keeps the whole
    // name.
    const bool inline_ = equals != std::string_view::npos;
    name = name.substr(0, equals);
    if (std::find(qtValueSwitches.begin(), qtValueSwitches.end(), name) != qtValueSwitches.end())
        return !inline_;
    // A flag has no value form: "-sync" is Qt's, while "-sync=1" falls through and counts as
    // unknown.
    if (!inline_ &&
        std::find(qtFlagSwitches.begin(), qtFlagSwitches.end(), name) != qtFlagSwitches.end())
        return false;
    return std::nullopt;
}

// The match is exact, dashes included, so "--fps 30" is found and "--fps=30" is not: the program's
// own switches take their value as a separate argument. The pointer stays good because the table
// is built once and kept.
const Switch* tableSwitch(std::string_view argument) {
    for (const auto& section : sections())
        for (const auto& each : section.switches)
            if (each.name == argument) return &each;
    return nullptr;
}

// A lone "-" is an ordinary argument. A value such as "-5" would pass for a switch, so callers
// must step over values before they ask.
bool looksLikeSwitch(std::string_view argument) {
    return argument.size() > 1 && argument.front() == '-';
}

// The arguments before "--", past the program's name.
std::vector<std::string_view> switchPart(const std::vector<std::string>& arguments) {
    std::vector<std::string_view> part;
    // The views point into the arguments, which must outlive the result. Starting at 1 also leaves
    // an empty argument list with an empty part.
    for (std::size_t index = 1; index < arguments.size() && arguments[index] != endOfSwitches;
         ++index)
        part.emplace_back(arguments[index]);
    return part;
}

bool hasSwitch(const std::vector<std::string>& arguments,
               std::initializer_list<std::string_view> names) {
    // Only the part before "--" is searched, so in "--snapshot out.png -- ls --help" the last word
    // belongs to the command that is run and does not ask for this program's usage.
    const auto part = switchPart(arguments);
    // A value that happens to read "--help" (a file named so) is a value, not the switch.
    for (std::size_t index = 0; index < part.size(); ++index) {
        if (std::find(names.begin(), names.end(), part[index]) != names.end()) return true;
        if (const Switch* known = tableSwitch(part[index]); known && !known->value.empty()) ++index;
    }
    return false;
}

// The words of a text in lines of at most usageWidth columns, each after indent spaces (the
// first after firstIndent).
std::string wrapped(std::string_view words, std::size_t indent, std::size_t firstIndent) {
    // Words are placed greedily: the line being filled is held back until the next word does not
    // fit, then moved to the text.
    std::string text;
    std::string line(firstIndent, ' ');
    bool lineHasWord = false;
    while (!words.empty()) {
        const auto space = words.find(' ');
        const std::string_view word = words.substr(0, space);
        words = space == std::string_view::npos ? std::string_view() : words.substr(space + 1);
        // Two spaces in a row give an empty word, which is dropped, so runs of spaces shrink to
        // one.
        if (word.empty()) continue;
        // The 1 is the space between the words: a line of 70 columns takes a word of 8 (79 in all)
        // but not one of 9. A line that holds only its indent is never broken, so a word wider
        // than the room left stands whole on its own line and runs over the width.
        if (lineHasWord && line.size() + 1 + word.size() > usageWidth) {
            text += line + "\n";
            line.assign(indent, ' ');
            lineHasWord = false;
        }
        if (lineHasWord) line += ' ';
        line += word;
        lineHasWord = true;
    }
    // The last line is still held back here; an empty text therefore gives one line of the first
    // indent alone.
    return text + line + "\n";
}

// "  --switch VALUE" and its sentence from usageColumn on, wrapped under itself; a switch too
// long for its column has the sentence on the next line.
void appendLine(std::string& text, std::string_view left, std::string_view right) {
    std::string line = "  " + std::string(left);
    // At least two spaces must separate the switch from its sentence, which leaves 22 characters
    // for the switch and its value. "--redact-words WORD,..." has 23, so 2 + 23 + 2 = 27 exceeds
    // 26 and the sentence starts on the next line.
    if (line.size() + 2 > usageColumn) {
        text += line + "\n";
        line.clear();
    }
    line.resize(usageColumn, ' ');
    // The first indent makes the wrapping count the columns the switch already fills; those blanks
    // are then cut off, as the line holds them itself.
    text += line + wrapped(right, usageColumn, usageColumn).substr(usageColumn);
}

}  // namespace

const std::vector<Section>& sections() {
    // The usage, the manual page and the command line check all read this table, so a switch
    // without a row here is refused as unknown unless it is one of Qt's. A non-empty second field
    // does more than document: it makes the check skip the argument that follows. The "--" row is
    // there for the printed texts, since the check stops before that argument.
    static const std::vector<Section> table = {
        {"Application",
         "",
         {
             {"--help", "", "Prints this text and exits."},
             {"-h", "", "The same as --help."},
             {"--version", "", "Prints the version and exits."},
             {"--isolated-validation", "",
              "Starts inside the isolated QA profile that OMBRY_VALIDATION_ROOT names (validation "
              "builds only); an invalid profile is refused with status 64."},
         }},
        {"Benchmark modes",
         "Each runs one benchmark without a window, prints its results one line each and "
         "exits; the first switch present, in this order, is the one that runs.",
         {
             {"--bench-pty", "FILE",
              "Sends FILE through cat on a pseudo-terminal into a terminal, drawing frames on a "
              "timer."},
             {"--bench-memory", "",
              "Measures the memory of panes in each of their states; exits with 1 over the "
              "--budget, 2 when the budget cannot be read."},
             {"--bench-history", "", "Times the command history on a private SQLite file."},
             {"--bench-mlx", "", "Times inline completions of the local model."},
             {"--bench-predict", "", "Times the prediction of the next command."},
             {"--bench-render", "", "Times drawing the frames of several panes."},
             {"--bench-engine", "FILE",
              "Times parsing FILE in a terminal and building a styled full frame."},
             {"--runs", "N",
              "Runs of the pipeline (3), engine (5) and local model (20) benchmarks."},
             {"--fps", "N", "Frames a second the pipeline benchmark draws (120)."},
             {"--no-render", "", "The pipeline benchmark parses without drawing."},
             {"--no-sticky", "", "The pipeline benchmark draws no sticky command header."},
             {"--frames", "N", "Frames the render benchmark draws (600)."},
             {"--panes", "N", "Panes of the render and memory benchmarks (4)."},
             {"--accessibility", "", "The render benchmark also builds the accessible text."},
             {"--cpu-energy", "", "The render benchmark reports CPU energy (unavailable here)."},
             {"--json", "FILE", "The memory benchmark writes its figures to FILE as JSON."},
             {"--budget", "FILE", "The memory benchmark compares its figures with FILE."},
             {"--entries", "N", "Commands in the history and prediction benchmarks (200000)."},
             {"--distinct", "N", "Distinct commands among them (50000)."},
             {"--queries", "N", "Queries of the prediction benchmark (20000)."},
             {"--root", "FOLDER", "The models folder of the local model benchmark."},
             {"--install", "", "The local model benchmark installs the model first."},
             {"--verbose", "", "The local model benchmark prints every run."},
         }},
        {"Snapshot mode",
         "Draws a command's output into a PNG file without a window and exits.",
         {
             {"--snapshot", "FILE", "The PNG file to write."},
             {"--cols", "N", "Columns of the terminal (100)."},
             {"--rows", "N", "Rows of the terminal (30)."},
             {"--no-bidi", "", "Lays right-to-left text out as it is stored."},
             {"--select", "C1,R1,C2,R2", "Draws a selection between two cells."},
             {"--fold-all", "", "Folds every command's output."},
             {"--hover", "C,R", "Draws the pointer over a cell."},
             {"--screenshot-mode", "", "Draws the terminal as screenshot mode exports it."},
             {"--redact-all", "", "Hides every secret, name and address screenshot mode finds."},
             {"--redact-words", "WORD,...", "Hides these words too."},
             {"--hide-matching", "TEXT", "Hides the commands whose text holds TEXT."},
             {"--style", "NAME,...", "Adds a frame, a shadow or a background such as ocean."},
             {"--text", "FILE", "Also writes the drawn text to FILE."},
             {"--", "COMMAND...", "The command to run, last (echo hello)."},
         }},
    };
    return table;
}

const std::vector<ExitStatus>& exitStatuses() {
    // These rows only describe the statuses; the code that returns them, such as decideEntry, does
    // not read them here, so a change to one needs a change to the other.
    static const std::vector<ExitStatus> table = {
        {0, "the application ended, or a mode, --help or --version finished"},
        {1, "over the memory benchmark's budget, or a hand-off URL was not taken"},
        {2, "an unknown switch, or an unreadable memory budget"},
        {64, "an invalid isolated QA profile"},
    };
    return table;
}

std::string versionLine(std::string_view commit) {
    std::string line = std::string(programName) + " " + OMBRY_VERSION;
    // An empty commit leaves the parenthesis out; with commit 1a2b3c4 the line ends in "(commit
    // 1a2b3c4)".
    if (!commit.empty()) line += " (commit " + std::string(commit) + ")";
    return line;
}

std::string usage() {
    std::string text = "Usage: " + std::string(programName) + " " + std::string(synopsis) + "\n";
    // The joined string is a temporary that lives until the call has returned, and wrapped gives
    // back a string of its own, so no view is left pointing at it.
    text += wrapped(
        std::string(programName) + ", " + std::string(summary) + ". " + std::string(description), 0,
        0);
    for (const auto& section : sections()) {
        text += "\n" + std::string(section.title) + ":\n";
        if (!section.lead.empty()) text += wrapped(section.lead, 2, 2);
        for (const auto& each : section.switches) {
            std::string left(each.name);
            // The space is added only with a value, so that a switch without one does not lose a
            // column to it in appendLine.
            if (!each.value.empty()) left += " " + std::string(each.value);
            appendLine(text, left, each.what);
        }
    }
    text += "\n" + wrapped(qtOptions, 0, 0) + "\nExit status:\n";
    for (const auto& each : exitStatuses())
        appendLine(text, std::to_string(each.status), each.when);
    return text;
}

// Gives the first unknown switch only. For "--runs -5 --bogus", --runs is in the table and takes a
// value, so -5 is stepped over and --bogus is returned.
std::optional<std::string> unknownSwitch(const std::vector<std::string>& arguments) {
    const auto part = switchPart(arguments);
    for (std::size_t index = 0; index < part.size(); ++index) {
        const std::string_view argument = part[index];
        // Plain words, such as a hand-off URL, are let through here.
        if (!looksLikeSwitch(argument)) continue;
        if (const Switch* known = tableSwitch(argument)) {
            // When the switch comes last, the index only moves past the end and the loop stops; a
            // missing value is not reported here.
            if (!known->value.empty()) ++index;
            continue;
        }
        // The program's table is asked first, so "--style" is the snapshot's switch, while
        // "-style" with one dash is not in the table and is taken as Qt's.
        if (const auto takesValue = qtSwitchTakesValue(argument)) {
            if (*takesValue) ++index;
            continue;
        }
        return std::string(argument);
    }
    return std::nullopt;
}

// decideEntry asks this before the version and before the unknown switch check, so the usage is
// printed even beside a misspelt switch.
bool asksForHelp(const std::vector<std::string>& arguments) {
    return hasSwitch(arguments, {"--help", "-h"});
}

bool asksForVersion(const std::vector<std::string>& arguments) {
    return hasSwitch(arguments, {"--version"});
}

}  // namespace Ombry::ProgramUsage
