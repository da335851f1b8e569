/*
 * Cuts a model's raw answer down to one cleaned line, then passes it through a chain of refusals
 * that ends in the text to add after the cursor. Positions are counted in characters through
 * boundary lists that hold one entry more than the text has characters. The control and paste
 * tests read the whole joined line, while the repetition tests read just the added part, so a
 * repetition the person typed is not held against the model.
 */
#include "OmbryLibrary/ai/InlineCompletionGate.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "OmbryLibrary/ai/ModelText.h"
#include "OmbryLibrary/paste/PasteRisk.h"
#include "ai-core/base/UnicodeText.h"

namespace OmbryLibrary {

namespace {

// decodeScalar moves index past the scalar it reads, so start keeps the position of the break
// itself, which stays out of the result. An answer that opens with a line break gives an empty
// line.
std::string_view firstLine(std::string_view text) {
    std::size_t index = 0;
    while (index < text.size()) {
        const std::size_t start = index;
        if (ModelText::isLineBreak(ModelText::decodeScalar(text, index)))
            return text.substr(0, start);
    }
    return text;
}

// Without a backtick at both ends, when more than those two characters are there.
std::string_view withoutBackticks(std::string_view candidate) {
    if (!candidate.starts_with('`') || !candidate.ends_with('`')) return candidate;
    const auto starts = ModelText::characterBoundaries(candidate);
    // A lone "`" passes both tests above, and "``" has nothing inside, so both come back
    // unchanged. "`ls`" has the five boundaries 0 to 4 and gives the two bytes from 1 to 3.
    if (starts.size() - 1 <= 2) return candidate;
    return candidate.substr(starts[1], starts[starts.size() - 2] - starts[1]);
}

bool isWhiteSpaceCharacter(std::string_view character) {
    return VarekAICore::startsWithWhitespace(character);
}

// Slides a window of each length over the text and tallies equal windows, overlapping ones
// included. "abcdabcdabcd" has 12 characters, so the longest run tried is 12 / 3 = 4, and "abcd"
// at 0, 4 and 8 reaches the third count.
bool hasRepeatedRun(std::string_view text) {
    const auto starts = ModelText::characterBoundaries(text);
    const std::size_t count = starts.size() - 1;
    if (count < InlineCompletionGate::shortestCheckedText) return false;
    const std::size_t longest = std::min(count / 3, InlineCompletionGate::longestRun);
    const auto character = [&](std::size_t i) {
        return text.substr(starts[i], starts[i + 1] - starts[i]);
    };
    for (std::size_t length = InlineCompletionGate::shortestRun; length <= longest; ++length) {
        std::unordered_map<std::string_view, std::size_t> tally;
        for (std::size_t first = 0; first + length <= count; ++first) {
            const std::string_view run =
                text.substr(starts[first], starts[first + length] - starts[first]);
            if (++tally[run] < InlineCompletionGate::repeatsThatReject) continue;
            // A run that begins or ends with white space does not reject by itself, so padding
            // between columns is no sign of a loop.
            if (!isWhiteSpaceCharacter(character(first)) &&
                !isWhiteSpaceCharacter(character(first + length - 1)))
                return true;
        }
    }
    return false;
}

bool hasRepeatedWord(std::string_view text) {
    std::unordered_map<std::string_view, std::size_t> tally;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view word = text.substr(start, end - start);
        // Two spaces in a row give an empty word, which is below the minimum length and never
        // tallied. "go go go" rejects, "a a a" does not.
        if (ModelText::characterCount(word) >= InlineCompletionGate::shortestCountedWord &&
            ++tally[word] >= InlineCompletionGate::repeatsThatReject)
            return true;
        start = end + 1;
    }
    return false;
}

}  // namespace

bool InlineCompletionGate::containsControlCharacters(std::string_view text) {
    return ModelText::containsControlScalar(text);
}

bool InlineCompletionGate::looksRepetitive(std::string_view completion) {
    if (completion.find("...") != std::string_view::npos ||
        completion.find("\u2026") != std::string_view::npos)
        return true;
    return hasRepeatedRun(completion) || hasRepeatedWord(completion);
}

std::optional<std::string> InlineCompletionGate::suggestion(std::string_view answer,
                                                            std::string_view line) {
    std::string_view candidate = VarekAICore::trimWhitespaceAndNewlines(firstLine(answer));
    for (const auto label : labelPrefixes) {
        // One pass in array order: "Output: $ ls" loses both labels, while in "$ Output: ls" the
        // second one stays, its turn being over.
        if (!candidate.starts_with(label)) continue;
        candidate = VarekAICore::trimWhitespaceAndNewlines(candidate.substr(label.size()));
    }
    candidate = withoutBackticks(candidate);

    if (line.empty()) return std::nullopt;
    // Bytes bound characters: only a long candidate needs counting.
    if (candidate.size() > maxCompletionCharacters &&
        ModelText::characterCount(candidate) > maxCompletionCharacters)
        return std::nullopt;
    const std::size_t lineCharacters = ModelText::characterCount(line);
    // The candidate's first characters must be the line's characters, so a mark that joins the
    // line's last letter does not count as extending it.
    if (ModelText::firstCharacters(candidate, lineCharacters) != line) return std::nullopt;
    // The comparison above proved that the candidate begins with exactly the bytes of line, so
    // this offset cannot lie past its end.
    const std::string_view completion = candidate.substr(line.size());
    if (completion.empty()) return std::nullopt;
    if (containsControlCharacters(candidate)) return std::nullopt;
    if (!PasteRisk::detect(candidate).empty()) return std::nullopt;
    if (looksRepetitive(completion)) return std::nullopt;
    return std::string(completion);
}

}  // namespace OmbryLibrary
