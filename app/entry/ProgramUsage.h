// The program's command line as a person reads it: every switch Ombry takes, grouped (the
// application, the benchmark modes, the snapshot mode), with its value and what it does. The
// --help text and the manual page Ombry(1) are both written from this one table, and the entry
// checks the command line against it: --help and --version answer without a window, an unknown
// switch is refused with the usage. Qt-free, so the manual page's generator links it alone.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Ombry::ProgramUsage {

struct Switch {
    std::string_view name;   // "--bench-pty"
    std::string_view value;  // "FILE"; empty for a switch that takes none
    std::string_view what;   // one sentence
};

struct Section {
    std::string_view title;  // "Benchmark modes"
    std::string_view lead;   // a sentence before the switches; may be empty
    std::vector<Switch> switches;
};

struct ExitStatus {
    int status;
    std::string_view when;
};

inline constexpr std::string_view programName = "Ombry";
inline constexpr std::string_view synopsis = "[OPTION]... [ombry://URL]...";
inline constexpr std::string_view summary = "a GPU-drawn terminal for Linux";
// What the program is, before the switches.
inline constexpr std::string_view description =
    "Ombry opens a terminal window with the user's login shell. A hand-off URL "
    "(ombry://run?command=...) goes to the Ombry already running, or to this one once it has "
    "started.";
// Qt's own switches (-platform, -display, -style, -reverse, ...) are passed on to Qt.
inline constexpr std::string_view qtOptions =
    "Qt's own options (-platform NAME, -display DISPLAY, -style STYLE, -reverse and the others "
    "Qt documents) are passed on to Qt.";

inline constexpr int unknownSwitchStatus = 2;

const std::vector<Section>& sections();
const std::vector<ExitStatus>& exitStatuses();

// "Ombry 0.1.0"; with a commit, "Ombry 0.1.0 (commit 1a2b3c4d5e6f)".
std::string versionLine(std::string_view commit = {});
// The --help text: the synopsis, the description, each section with its switches, the exit
// statuses. Ends in a line feed.
std::string usage();
// The first argument past the program's name that looks like a switch and is none of the
// table's (nor one of Qt's); none when there is none. A switch's value is skipped whatever it
// looks like; nothing after "--" is looked at (the snapshot's command).
std::optional<std::string> unknownSwitch(const std::vector<std::string>& arguments);
// "--help" or "-h", "--version" anywhere before "--".
bool asksForHelp(const std::vector<std::string>& arguments);
bool asksForVersion(const std::vector<std::string>& arguments);

}  // namespace Ombry::ProgramUsage
