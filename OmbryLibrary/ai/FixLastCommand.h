// The fixed rules Fix Last Command tries on a failed command before any model: push a branch
// without upstream the way git suggested, correct a mistyped command name or a mistyped folder
// after cd, and rerun a command with sudo after a permission error. The line is read at the
// shell's own boundaries: a mistyped name is looked for in each simple command and changed in
// place; the folder and sudo rules take only a line of one simple command; a line that cannot be
// split soundly gets no proposal. Nothing here runs anything.
//
// Invariants: pure functions of their arguments. A proposal passes the same acceptance test as
// a model's proposal (one line, no control character, at most 500 characters, no malware sign,
// not the failed command); a name taken from the disk or the search path holds no control
// character and is shell-quoted unless every byte is in [A-Za-z0-9._/+-]; git's upstream line is
// taken only as "git push --set-upstream|-u <remote> <branch>" of such plain words.
//
// Cost: linear in the length of the command and of the output. A typed line too long for any
// accepted renaming gets no name search, a folder name never corrected or under too long a
// parent no listing; names are looked up once per distinct typed name, and at most
// renameAttempts simple commands are renamed and read back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "OmbryLibrary/ai/ErrorExplanation.h"

namespace OmbryLibrary::FixLastCommand {

struct Proposal {
    std::string command;
    std::string reason;
    friend bool operator==(const Proposal&, const Proposal&) = default;
};

using NameSet = std::unordered_set<std::string>;
// The names of the sub-folders of a directory as typed (relative to the pane's folder).
using DirectoryLister = std::function<std::vector<std::string>(const std::string& directory)>;

inline constexpr std::string_view upstreamTrigger = "has no upstream branch";
inline constexpr std::string_view upstreamReason =
    "The branch has no upstream yet; git suggested this.";
inline constexpr std::string_view permissionReason =
    "The command was denied permission. Check it before running it as administrator.";
inline constexpr std::int32_t commandNotFoundStatus = 127;
// Names shorter or longer than these are never corrected.
inline constexpr std::size_t minimumNameCharacters = 2;
inline constexpr std::size_t maximumNameCharacters = 64;
// Names under shortNameCharacters characters allow one edit, longer ones two.
inline constexpr std::size_t shortNameCharacters = 4;
inline constexpr std::size_t longestEdit = 2;
// A renamed line is never shorter than the typed one less the edits and a character joined at
// either end of the name: a longer typed line can give no accepted renaming.
inline constexpr std::size_t longestFixableCharacters =
    ErrorExplanation::maxCommandCharacters + longestEdit + 2;
// Simple commands of one line whose renaming is tried (each reads the line back once).
inline constexpr std::size_t renameAttempts = 4;

std::optional<Proposal> proposal(std::string_view command, std::int32_t exitCode,
                                 std::string_view output, const NameSet& knownCommands,
                                 const DirectoryLister& listDirectory);

// The nearest candidate within the allowed distance: smallest distance, then shortest, then
// first in canonical scalar order; absent when none or the name is out of bounds.
std::optional<std::string> closestName(std::string_view name, const NameSet& candidates);

// Optimal string alignment distance over characters (grapheme clusters); limit + 1 as soon as
// a whole row exceeds the limit.
std::size_t editDistance(std::string_view first, std::string_view second, std::size_t limit);

// The word as the shell should read it back: itself when every byte is in [A-Za-z0-9._/+-],
// else in single quotes; absent when it is empty, not UTF-8 or holds a control character.
std::optional<std::string> shellWord(std::string_view name);

}  // namespace OmbryLibrary::FixLastCommand
