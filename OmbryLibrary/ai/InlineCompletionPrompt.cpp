/*
 * Writes the two request texts for inline completion and judges the word that a completed line
 * puts at the cursor. Branch, recent commands and current line go through the caller's exclusion
 * test before they enter a text. Both texts end where the model has to go on, so the current line
 * comes last in each. The word check walks characters, not bytes, and lets a word pass when the
 * specifications have nothing to compare it with, except for the command name itself.
 */
#include "OmbryLibrary/ai/InlineCompletionPrompt.h"

#include <algorithm>
#include <vector>

#include "OmbryLibrary/ai/ModelText.h"
#include "OmbryLibrary/completion/SpecIndex.h"

namespace OmbryLibrary {

namespace {

// The character position just after the line's last space character (0 without one).
std::size_t afterLastSpace(std::string_view text, const std::vector<std::size_t>& starts) {
    // The result is an index into starts: "git sta" gives 4, and "git " also gives 4, which is
    // then the last entry and leaves an empty word.
    for (std::size_t i = starts.size() - 1; i > 0; --i)
        if (text.substr(starts[i - 1], starts[i] - starts[i - 1]) == " ") return i;
    return 0;
}

// From character `first` up to the next space character (or the end).
std::string_view wordFrom(std::string_view text, const std::vector<std::size_t>& starts,
                          std::size_t first) {
    // first may be the last index of starts; the loop then stops at once and the word is empty.
    std::size_t i = first;
    while (i + 1 < starts.size() && text.substr(starts[i], starts[i + 1] - starts[i]) != " ") ++i;
    return text.substr(starts[first], starts[i] - starts[first]);
}

bool anyRowNamed(const std::vector<SpecCompletion>& rows, std::string_view name) {
    return std::any_of(rows.begin(), rows.end(),
                       [&](const SpecCompletion& row) { return row.name == name; });
}

}  // namespace

// With line feeds gone, a directory, branch or command stays on its own single line of the
// transcript.
std::string InlineCompletionPrompt::stripControls(std::string_view text) {
    return ModelText::removingScalars(text, [](char32_t scalar) { return scalar < 0x20; });
}

// The examples use the same "Input:" and "Output:" labels that instructionPrompt ends with, so the
// two must change together.
std::string InlineCompletionPrompt::system(const RunningSystem& running) {
    return "You complete partially typed " + running.shell + " commands on " + running.system +
           ". Reply with the most likely complete command on one line, starting exactly with the "
           "input. No explanation, no labels, no markdown.\nInput: git sta\nOutput: git "
           "status\nInput: docker ps -\nOutput: docker ps -a\nInput: tar -xz\nOutput: tar -xzf "
           "archive.tar.gz\nInput: systemctl sta\nOutput: systemctl status";
}

std::string InlineCompletionPrompt::header(const RunningSystem& running) {
    return "# " + running.shell + " session on " + running.system + " in ~/";
}

std::string InlineCompletionPrompt::prompt(const CommandModelContext& context,
                                           const CommandModelContext::Exclusion& excluding,
                                           const RunningSystem& running) {
    std::vector<std::string> lines;
    std::string first = header(running) + stripControls(context.directoryName);
    if (context.gitBranch && !excluding(*context.gitBranch))
        first += std::string(branchOpening) + stripControls(*context.gitBranch) + ")";
    lines.push_back(std::move(first));

    for (const auto* entry : context.recentToShow(recentShown, excluding))
        lines.push_back(std::string(commandPrefix) + stripControls(entry->command));
    // An excluded line still leaves the bare prompt sign, so the transcript keeps its form.
    lines.push_back(std::string(commandPrefix) +
                    (excluding(context.line) ? std::string() : stripControls(context.line)));
    const std::string transcript = ModelText::joined(lines, "\n");
    // The cut falls on the oldest part, the header first, because the model continues from the
    // very end.
    return std::string(ModelText::lastCharacters(transcript, maxTranscriptCharacters));
}

std::string InlineCompletionPrompt::instructionPrompt(
    const CommandModelContext& context, const CommandModelContext::Exclusion& excluding) {
    // The line is cleared in a copy so that promptText does not print it; it is added once below,
    // after "Input: ". The loop then takes out the heading for the current line wherever it is
    // still found.
    CommandModelContext withoutLine = context;
    withoutLine.line.clear();
    std::string text = withoutLine.promptText(excluding);
    constexpr std::string_view currentLine = "\n\nCurrent line: ";
    for (std::size_t at = text.find(currentLine); at != std::string::npos;
         at = text.find(currentLine, at))
        text.erase(at, currentLine.size());
    text += "\n\nInput: ";
    if (!excluding(context.line)) text += context.line;
    text += "\nOutput:";
    return text;
}

// Checks the word at the cursor and nothing after it. For "git sta" and "git status -s" the word
// starts at character 4, "sta" is typed, "status" is completed, and "status" must be among the
// rows offered for "git sta".
bool InlineCompletionPrompt::accepts(std::string_view candidate, std::string_view line,
                                     SpecIndex* specs) {
    if (!specs) return true;
    const auto lineStarts = ModelText::characterBoundaries(line);
    const std::size_t wordStart = afterLastSpace(line, lineStarts);
    const std::string_view typedWord = line.substr(lineStarts[wordStart]);
    if (typedWord.empty()) return true;

    const auto candidateStarts = ModelText::characterBoundaries(candidate);
    // wordFrom reads starts at wordStart, so a candidate with fewer characters has to leave here.
    if (candidateStarts.size() - 1 < wordStart) return false;
    const std::string_view completedWord = wordFrom(candidate, candidateStarts, wordStart);
    // The first word is a command name and is looked up directly: one without a specification is
    // refused.
    if (wordStart == 0) return specs->node(completedWord) != nullptr;

    const auto rows = specs->completions(line, completionLookupLimit);
    if (typedWord.starts_with('-')) {
        std::vector<SpecCompletion> options;
        std::copy_if(
            rows.begin(), rows.end(), std::back_inserter(options),
            [](const SpecCompletion& row) { return row.kind == SpecCompletion::Kind::option; });
        // No listed option means that the specification cannot judge this one, so it passes.
        return options.empty() || anyRowNamed(options, completedWord);
    }
    if (rows.empty()) return true;
    const bool offersPaths = std::any_of(rows.begin(), rows.end(), [](const SpecCompletion& row) {
        return row.kind == SpecCompletion::Kind::files || row.kind == SpecCompletion::Kind::folders;
    });
    // Where a path may stand, the word can be a name on the disk that no row carries, so it is
    // accepted unseen.
    return offersPaths || anyRowNamed(rows, completedWord);
}

}  // namespace OmbryLibrary
