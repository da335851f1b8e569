// What inline completion sends the local model and how its completed line is checked: the shell
// situation as a short shell transcript that the model simply continues, the instruction form of
// the same request, and a plausibility test of the completed command against the command-line
// completion specifications.
//
// Invariants: pure functions over values on the caller's thread. The transcript holds at most
// the header, recentShown command lines and the current line, cut to maxTranscriptCharacters
// characters with its end kept; the exclusion test runs at most recentShown + 2 times; the
// plausibility test reads at most completionLookupLimit completion rows.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "OmbryLibrary/ai/CommandModelContext.h"
#include "OmbryLibrary/ai/RunningSystem.h"

namespace OmbryLibrary {

class SpecIndex;

struct InlineCompletionPrompt {
    // The instructions of the warm-up request and of requests in the instruction form: they name
    // the shell and the system ("You complete partially typed bash commands on Debian ...").
    static std::string system(const RunningSystem& running);
    // An inline completion that takes longer is dropped.
    static constexpr std::chrono::duration<double> latencyBudget{0.35};
    // The answer length used with the instruction form.
    static constexpr int maxTokens = 24;
    // The transcript's first line: "# bash session on Debian ... in ~/" and the directory.
    static std::string header(const RunningSystem& running);
    static constexpr std::string_view branchOpening = " (git branch ";
    static constexpr std::string_view commandPrefix = "$ ";
    static constexpr std::size_t recentShown = 8;
    static constexpr std::size_t maxTranscriptCharacters = 1200;
    static constexpr int completionLookupLimit = 400;

    // The transcript the model continues from the end of the current line.
    static std::string prompt(const CommandModelContext& context,
                              const CommandModelContext::Exclusion& excluding,
                              const RunningSystem& running);
    // The context lines, then "Input: " with the current line and "Output:".
    static std::string instructionPrompt(const CommandModelContext& context,
                                         const CommandModelContext::Exclusion& excluding);
    // Whether the completed word is one the specifications know at that place; true without
    // specifications or when nothing of the word is typed yet.
    static bool accepts(std::string_view candidate, std::string_view line, SpecIndex* specs);
    // Every scalar below U+0020 removed (tab and line feed included; DEL and C1 controls stay).
    static std::string stripControls(std::string_view text);
};

}  // namespace OmbryLibrary
