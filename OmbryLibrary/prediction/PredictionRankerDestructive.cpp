// Which segments of a command line are destructive (recursive deletes, force pushes, disk
// erasure): a proposal must never add such text.
#include <algorithm>
#include <array>

#include "OmbryLibrary/prediction/CommandWord.h"
#include "OmbryLibrary/prediction/PredictionRanker.h"
#include "OmbryLibrary/ssh/AsciiLowered.h"

namespace OmbryLibrary {
namespace {

using Words = std::vector<std::string_view>;

bool isSeparator(char c) {
    return c == ';' || c == '&' || c == '|' || c == '\n';
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// The words are views into the segment and are valid only as long as the text of the command.
Words wordsOf(std::string_view segment) {
    Words words;
    std::size_t at = 0;
    while (at < segment.size()) {
        while (at < segment.size() && isBlank(segment[at])) ++at;
        const std::size_t start = at;
        while (at < segment.size() && !isBlank(segment[at])) ++at;
        if (at > start) words.push_back(segment.substr(start, at - start));
    }
    return words;
}

bool isOneOf(std::string_view word, std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), word) != names.end();
}

// True for bundled letters such as "-rf", false for long options such as "--force", whose letters
// must not be read as flags.
bool isShortFlag(std::string_view word) {
    return word.starts_with('-') && !word.starts_with("--");
}

bool anyOf(const Words& words, auto&& test) {
    return std::any_of(words.begin(), words.end(), test);
}

// Expects the words after "git", with the subcommand first.
bool destructiveGit(const Words& arguments) {
    if (arguments.empty()) return false;
    const std::string_view subcommand = arguments.front();
    const Words rest(arguments.begin() + 1, arguments.end());
    const auto has = [&](std::string_view name) {
        return anyOf(rest, [&](std::string_view word) { return word == name; });
    };
    if (subcommand == "push") {
        // Besides the plain flags this catches "--force-with-lease" by its beginning, a bundle
        // such as "-uf" by its letter, and a refspec such as "+main", which forces the update of
        // that one branch.
        return anyOf(rest, [](std::string_view word) {
            return isOneOf(word, {"-f", "--delete", "-d", "--mirror"}) ||
                   word.starts_with("--force") || (word.starts_with('+') && word.size() > 1) ||
                   (isShortFlag(word) && word.find('f') != std::string_view::npos);
        });
    }
    if (subcommand == "reset") return has("--hard");
    if (subcommand == "clean") {
        return anyOf(rest, [](std::string_view word) {
            return (isShortFlag(word) && word.find('f') != std::string_view::npos) ||
                   word == "--force";
        });
    }
    // Git treats "-d" together with "--force" as "-D", which deletes a branch even when it is not
    // merged.
    if (subcommand == "branch") return has("-D") || (has("-d") && has("--force"));
    // The path "." covers the whole current folder, so local changes in all its tracked files
    // would be overwritten.
    if (subcommand == "checkout" || subcommand == "restore") return has(".");
    return subcommand == "filter-branch" || subcommand == "filter-repo";
}

// Finds the program behind any assignments and wrapper words, then judges it by its name and
// arguments.
bool isDestructive(std::string_view segment) {
    Words words = wordsOf(segment);
    std::size_t first = 0;
    // In "sudo -n FOO=1 rm -rf x" the loop passes "sudo", its option "-n" and the assignment
    // "FOO=1", and stops at "rm". Words starting with a dash are never taken for assignments, even
    // with an equals sign.
    while (first < words.size()) {
        const std::string_view word = words[first];
        const bool assignment = word.find('=') != std::string_view::npos && !word.starts_with('-');
        if (!assignment &&
            !isOneOf(word, {"sudo", "doas", "command", "builtin", "exec", "nohup", "time", "env"}))
            break;
        ++first;
        if (word == "sudo" || word == "doas") {
            while (first < words.size() && words[first].starts_with('-')) ++first;
        }
    }
    if (first >= words.size()) return false;
    const std::string_view program = lastPathComponent(words[first]);
    const Words arguments(words.begin() + static_cast<std::ptrdiff_t>(first) + 1, words.end());
    // Joining the short flags makes "-r -f" and "-rf" look alike to the letter test: the first
    // becomes "-r-f".
    std::string shortFlags;
    for (const auto word : arguments)
        if (isShortFlag(word)) shortFlags += word;
    const auto flag = [&](char c) { return shortFlags.find(c) != std::string::npos; };

    if (program == "rm") {
        return flag('r') || flag('R') || flag('f') || anyOf(arguments, [](std::string_view word) {
                   return word == "--recursive" || word == "--force";
               });
    }
    if (isOneOf(program, {"dd", "shred", "wipefs", "fdisk", "sfdisk", "gdisk", "parted"}))
        return true;
    if (program == "diskutil") {
        return anyOf(arguments, [](std::string_view word) {
            // The verbs are compared in lower case, so "eraseDisk" and "erasedisk" both match. The
            // lowered text must stay alive during the comparison, which only views it.
            const std::string lowered = asciiLowered(word);
            return isOneOf(lowered, {"erasedisk", "erasevolume", "reformat", "partitiondisk",
                                     "zerodisk", "randomdisk", "secureerase"});
        });
    }
    if (isOneOf(program, {"chmod", "chown", "chgrp"})) return flag('R');
    if (program == "git") return destructiveGit(arguments);
    // Matching the beginning also covers the variants per file system, such as "mkfs.ext4".
    return program.starts_with("mkfs") || program.starts_with("newfs");
}

}  // namespace

// Cuts the command at separators and keeps the end of the last destructive segment, as a later one
// overwrites an earlier one. For "ls; rm -rf a ; echo b" the result is 12, just past the "a".
std::optional<std::int32_t> PredictionRanker::destructiveEnd(std::string_view command) {
    std::optional<std::int32_t> end;
    std::size_t at = 0;
    while (at < command.size()) {
        while (at < command.size() && isSeparator(command[at])) ++at;
        const std::size_t start = at;
        while (at < command.size() && !isSeparator(command[at])) ++at;
        // Blanks before the separator are left out of the end, so the user need not type them
        // before a continuation can be proposed.
        std::size_t stop = at;
        while (stop > start && isBlank(command[stop - 1])) --stop;
        if (stop > start && isDestructive(command.substr(start, stop - start)))
            end = static_cast<std::int32_t>(stop);
    }
    return end;
}

}  // namespace OmbryLibrary
