/*
 * Decides whether a known command may be offered as a continuation of what is typed, and cuts the
 * next word from such text. make runs a chain of refusals, first on the input and cursor, then on
 * the command, then on the remainder, and only a remainder that passes them all becomes a
 * candidate. nextWord works on any text and keeps no state.
 */
#include "OmbryLibrary/prediction/GhostTextCandidate.h"

#include <algorithm>

#include "ai-core/base/UnicodeText.h"
#include "privacy/redaction/Redactor.h"

namespace OmbryLibrary {
namespace {

bool isHiddenOrControl(char32_t scalar) {
    return scalar <= 0x1F || (scalar >= 0x7F && scalar <= 0x9F) || scalar == 0x200E ||
           scalar == 0x200F || (scalar >= 0x2028 && scalar <= 0x202E) ||
           (scalar >= 0x2066 && scalar <= 0x2069) || scalar == 0x061C;
}

}  // namespace

std::optional<GhostTextCandidate> GhostTextCandidate::make(std::string_view input,
                                                           std::int64_t cursorUTF8Offset,
                                                           std::string_view command) {
    if (input.empty()) return std::nullopt;
    // The cursor must stand at the very end of the input. This also rules out a negative offset,
    // which the cast to size_t further down relies on.
    if (cursorUTF8Offset != static_cast<std::int64_t>(input.size())) return std::nullopt;
    if (input.front() == ' ' || input.front() == '\t') return std::nullopt;
    // Typed text that is not clean UTF-8, or holds controls (beyond a tab and the line feeds of a
    // multi-line command) or bidirectional formatting, gets no proposal.
    if (!VarekAICore::isValidUTF8(input)) return std::nullopt;
    bool unsafeInput = false;
    VarekAICore::forEachScalar(input, [&](char32_t scalar) {
        unsafeInput =
            unsafeInput || (scalar != '\t' && scalar != '\n' && isHiddenOrControl(scalar));
    });
    if (unsafeInput) return std::nullopt;
    if (command.size() > maximumCommandBytes) return std::nullopt;
    // The match is byte for byte, so case and differing Unicode compositions count.
    if (!command.starts_with(input)) return std::nullopt;
    // The whole command is searched, since a secret may begin in the typed part and end in the
    // remainder.
    if (TermPrivacy::Redactor::containsSecrets(command)) return std::nullopt;
    const auto offset = static_cast<std::size_t>(cursorUTF8Offset);
    if (offset >= command.size()) return std::nullopt;
    const auto boundaries = VarekAICore::graphemeBoundaries(command);
    // The remainder must not begin inside a user-perceived character: if "e" is typed and the
    // command goes on with a combining accent, offset 1 is no boundary and nothing is offered.
    if (!std::binary_search(boundaries.begin(), boundaries.end(), offset)) return std::nullopt;
    const std::string_view rest = command.substr(offset);
    // Stricter than for the input: a tab or line feed in the remainder refuses it, and so does a
    // remainder of white space alone.
    bool hidden = false;
    bool visible = false;
    VarekAICore::forEachScalar(rest, [&](char32_t scalar) {
        hidden = hidden || isHiddenOrControl(scalar);
        visible = visible || !VarekAICore::isWhitespaceScalar(scalar);
    });
    if (hidden || !visible) return std::nullopt;
    return GhostTextCandidate{std::string(rest)};
}

// Leading white space stays with the word: " status --short" gives " status". Text of white space
// alone comes back whole.
std::string GhostTextCandidate::nextWord(std::string_view text) {
    std::size_t at = 0;
    // Decodes from a copy of the position, so at moves on only once the scalar has passed the
    // loop's test.
    const auto scalarAt = [&](std::size_t index, std::size_t& next) {
        next = index;
        return VarekAICore::decodeScalar(text, next);
    };
    std::size_t next = 0;
    while (at < text.size() && VarekAICore::isWhitespaceScalar(scalarAt(at, next))) at = next;
    while (at < text.size() && !VarekAICore::isWhitespaceScalar(scalarAt(at, next))) at = next;
    return std::string(text.substr(0, at));
}

}  // namespace OmbryLibrary
