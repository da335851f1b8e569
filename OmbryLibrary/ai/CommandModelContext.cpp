/*
 * Builds the prompt from labelled parts in a fixed order, from the directory to the current line,
 * joined by blank lines. Optional parts with nothing left to show are dropped together with their
 * label. The exclusion test runs on the raw text first, and printable cleans what passed.
 */
#include "OmbryLibrary/ai/CommandModelContext.h"

#include <algorithm>

#include "OmbryLibrary/ai/ModelText.h"

namespace OmbryLibrary {

namespace {

// The non-empty pieces between line feeds; a line feed after a carriage return belongs to that
// one character and does not split.
std::vector<std::string_view> nonEmptyLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        const bool end = i == text.size();
        // "a\r\nb\n\nc" gives two pieces, "a\r\nb" and "c": the first line feed follows a carriage
        // return, and the empty piece is dropped. The end of the text closes the last piece.
        if (!end && (text[i] != '\n' || (i > 0 && text[i - 1] == '\r'))) continue;
        if (i > start) lines.push_back(text.substr(start, i - start));
        start = i + 1;
    }
    return lines;
}

}  // namespace

std::string CommandModelContext::printable(std::string_view text) {
    return ModelText::removingScalars(
        text, [](char32_t scalar) { return scalar < 0x20 && scalar != '\n'; });
}

std::vector<const CommandModelContext::Recent*> CommandModelContext::recentToShow(
    std::size_t count, const Exclusion& excluding) const {
    std::vector<const Recent*> shown;
    // With 7 entries and a count of 5 this starts at index 2; the size test keeps the unsigned
    // subtraction from wrapping.
    const std::size_t first = recent.size() > count ? recent.size() - count : 0;
    for (std::size_t i = first; i < recent.size(); ++i) {
        const std::string& command = recent[i].command;
        // A leading space asks the shell not to remember the command: the test never sees it.
        if (command.starts_with(' ') || excluding(command)) continue;
        // The pointers refer into recent and hold only while that vector is left unchanged.
        shown.push_back(&recent[i]);
    }
    return shown;
}

std::string CommandModelContext::promptText(const Exclusion& excluding) const {
    std::vector<std::string> parts;
    parts.push_back("Directory: " + printable(directoryName));
    if (gitBranch && !excluding(*gitBranch))
        parts.push_back("Git branch: " + printable(*gitBranch));

    std::vector<std::string> commands;
    for (const Recent* shownEntry : recentToShow(recentShown, excluding)) {
        const Recent& entry = *shownEntry;
        std::string shown = "$ " + printable(entry.command);
        if (entry.exitCode && *entry.exitCode != 0)
            shown += "  (exit " + std::to_string(*entry.exitCode) + ")";
        commands.push_back(std::move(shown));
    }
    if (!commands.empty())
        parts.push_back("Recent commands:\n" + ModelText::joined(commands, "\n"));

    if (errorOutput) {
        auto lines = nonEmptyLines(*errorOutput);
        // The minimum matters: resize with a larger number would append empty lines.
        lines.resize(std::min(lines.size(), errorLinesShown));
        std::vector<std::string> kept;
        for (const auto errorLine : lines)
            if (!excluding(errorLine)) kept.push_back(printable(errorLine));
        if (!kept.empty()) parts.push_back("Last error output:\n" + ModelText::joined(kept, "\n"));
    }

    // The label stays even when the line is excluded, with nothing after it.
    parts.push_back("Current line: " + (excluding(line) ? std::string() : printable(line)));
    const std::string text = ModelText::joined(parts, "\n\n");
    // Cutting from the front sacrifices the directory and older parts first and keeps the current
    // line.
    return std::string(ModelText::lastCharacters(text, maxPromptCharacters));
}

}  // namespace OmbryLibrary
