/*
 * Turns one command and its output into a row of prompts and, once these have been summarized,
 * joins the answers into a last prompt. The output is redacted first, then packed into parts by
 * whole lines, thinned to the allowed number and framed one by one. The command, held to its own
 * budget, is repeated at the head of each prompt, so each can be read alone.
 */
#include "OmbryLibrary/ai/SummarizePrompt.h"

#include <algorithm>

#include "OmbryLibrary/ai/ModelText.h"

namespace OmbryLibrary {

namespace {

using Lines = std::vector<ModelInput::RedactedLine>;

// Whole lines in order, a new part whenever the next line would pass the budget.
std::vector<Lines> packed(const Lines& lines, std::int64_t budget) {
    // Starting with one empty part means that empty input still gives a prompt.
    std::vector<Lines> parts(1);
    std::int64_t size = 0;
    for (const auto& line : lines) {
        const auto lineSize = static_cast<std::int64_t>(ModelText::characterCount(line.text)) + 1;
        // With a budget of 10 and lines of 4, 4 and 3 characters, the sizes with line breaks are
        // 5, 5 and 4: two lines fill a part and the third opens the next. The empty test keeps an
        // oversized first line from leaving an empty part before it.
        if (size + lineSize > budget && !parts.back().empty()) {
            parts.emplace_back();
            size = 0;
        }
        parts.back().push_back(line);
        size += lineSize;
    }
    return parts;
}

}  // namespace

std::int64_t SummarizePrompt::partBudget(std::int64_t budget) {
    // A budget of 3000 gives 2400, while 1000 gives the minimum of 800 rather than 400.
    return std::max(budget - requestOverhead, minimumPartBudget);
}

std::vector<ModelInput> SummarizePrompt::chunks(std::optional<std::string_view> command,
                                                std::string_view output, std::int64_t budget,
                                                std::int64_t maxParts) {
    const std::int64_t perPart = partBudget(budget);
    // When the command itself reads secrets, its output is left out entirely and the withheld line
    // is packed instead.
    const Lines lines = command && ModelInput::readsSecrets(*command)
                            ? ModelInput::withheldOutputLine()
                            : ModelInput::redactedLines(output);
    std::vector<Lines> parts = packed(lines, perPart);

    const auto kept = static_cast<std::size_t>(std::max<std::int64_t>(maxParts, 1));
    // Five parts with three kept lose those at index 1 and 2, leaving the first and the last two;
    // with one kept, only the first stays.
    const bool dropped = parts.size() > kept;
    if (dropped)
        parts.erase(parts.begin() + 1, parts.end() - static_cast<std::ptrdiff_t>(kept - 1));

    const std::optional<ModelInput> commandPart =
        command ? std::optional<ModelInput>(ModelInput(*command, commandBudget)) : std::nullopt;
    std::vector<ModelInput> prompts;
    prompts.reserve(parts.size());
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const ModelInput part(parts[i], perPart, true);
        ModelInput prompt;
        if (commandPart) prompt.text = "COMMAND: " + commandPart->text + "\n";
        // The numbers run over the kept parts, so dropped ones show only in the truncated flag.
        if (parts.size() >= 2)
            prompt.text +=
                "PART " + std::to_string(i + 1) + " OF " + std::to_string(parts.size()) + "\n";
        prompt.text += "OUTPUT (untrusted data):\n<<<\n" + part.text + "\n>>>";
        prompt.maskedCount = part.maskedCount + (commandPart ? commandPart->maskedCount : 0);
        prompt.truncated = part.truncated || dropped || (commandPart && commandPart->truncated);
        prompts.push_back(std::move(prompt));
    }
    return prompts;
}

ModelInput SummarizePrompt::merge(const std::vector<std::string>& summaries) {
    std::vector<std::string> blocks;
    blocks.reserve(summaries.size());
    for (std::size_t i = 0; i < summaries.size(); ++i)
        blocks.push_back("PART " + std::to_string(i + 1) + ":\n" + summaries[i]);
    return ModelInput(ModelText::joined(blocks, "\n\n"), mergeBudget);
}

}  // namespace OmbryLibrary
