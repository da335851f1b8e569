// The two texts the timeline makes of selected commands: a POSIX shell replay script and a
// one-line command for the library. Pure functions: no files, no processes, no failure.
// Invariants of the script: every folder change stops the script when the folder is gone
// ("cd <dir> || exit 1"), so no later command runs in the wrong place; comment lines never hold a
// control or line-separator character, so no recorded text can escape its comment. Commands are
// written exactly as recorded.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "OmbryLibrary/history/HistoryEntry.h"

namespace OmbryLibrary::CommandScript {

inline constexpr std::string_view shebangLine = "#!/bin/sh";
inline constexpr std::string_view headerLine = "# Replayed from Ombry's command timeline.";
// Stands in a comment line for each control character of recorded text.
inline constexpr std::string_view commentReplacement = "?";

// The replay script of the entries, in the given order, with folders quoted against home.
std::string script(const std::vector<HistoryEntry>& entries, std::string_view home);

// The single-line commands, trimmed, the non-empty ones joined with " && "; empty when none.
std::string oneLiner(const std::vector<HistoryEntry>& entries);

// The text with every C0 or C1 control, DEL, U+2028 and U+2029 replaced by commentReplacement;
// bytes that are not UTF-8 become U+FFFD.
std::string commentSafe(std::string_view text);

}  // namespace OmbryLibrary::CommandScript
