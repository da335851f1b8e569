/*
 * Builds an explanation from raw model text, trimming its parts and keeping the proposed command,
 * with its risk, only if every acceptance test passes; the static test also serves callers that
 * build no explanation.
 */
#include "OmbryLibrary/ai/ErrorExplanation.h"

#include <algorithm>

#include "OmbryLibrary/ai/ModelText.h"
#include "OmbryLibrary/paste/PasteRisk.h"
#include "OmbryLibrary/safety/CommandRisk.h"
#include "ai-core/base/UnicodeText.h"

namespace OmbryLibrary {

ErrorExplanation::ErrorExplanation(std::string_view rawCause, std::string_view rawFix,
                                   std::optional<std::string_view> rawCommand)
    : cause(VarekAICore::trimWhitespaceAndNewlines(rawCause)),
      fix(VarekAICore::trimWhitespaceAndNewlines(rawFix)) {
    // Both early returns leave command and risk absent together; the explanation itself still
    // stands.
    if (!rawCommand) return;
    const std::string_view trimmed = VarekAICore::trimWhitespaceAndNewlines(*rawCommand);
    if (!acceptsCommand(trimmed)) return;
    command = std::string(trimmed);
    risk = CommandRisk::assess(trimmed);
}

bool ErrorExplanation::acceptsCommand(std::string_view command) {
    if (command.empty()) return false;
    // A character count never exceeds the byte count, so only long texts are measured.
    if (command.size() > maxCommandCharacters &&
        ModelText::characterCount(command) > maxCommandCharacters)
        return false;
    if (ModelText::containsLineBreak(command) || ModelText::containsControlScalar(command))
        return false;
    // Runs last, on text already known to be short and on one line; a single malware sign refuses
    // it.
    const auto risks = PasteRisk::detect(command);
    return std::none_of(risks.begin(), risks.end(), PasteRisk::isMalwareSign);
}

}  // namespace OmbryLibrary
