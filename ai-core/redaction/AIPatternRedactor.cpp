/*
 * Replaces personal data in a text by placeholders, running the rules one after another over the
 * result of the previous ones. Matching and validation use a normalised copy, while the replaced
 * span and the recorded original come from the text itself, so both must line up UTF-16 unit by
 * unit. Each replacement goes through the caller's map, which hands out the placeholder. Brackets
 * already in the input are neutralised before any rule runs, so a placeholder typed by a user
 * cannot pass for an issued one.
 */
#include "ai-core/redaction/AIPatternRedactor.h"

#include "ai-core/redaction/AIPlaceholder.h"
#include "ai-core/redaction/MatchingText.h"

namespace VarekAICore {

namespace {

std::string utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

bool isASCIIAlphanumeric(char16_t unit) {
    return (unit >= u'0' && unit <= u'9') || (unit >= u'A' && unit <= u'Z') ||
           (unit >= u'a' && unit <= u'z');
}

}  // namespace

const std::vector<AIRedactionRule>& AIPatternRedactor::defaultRules() {
    // Order decides overlaps: a 15-digit number can fit both CARD and NIR, and CARD takes it when
    // the Luhn check passes.
    static const std::vector<AIRedactionRule> rules{
        AIRedactionRule::email(), AIRedactionRule::iban(),  AIRedactionRule::card(),
        AIRedactionRule::nir(),   AIRedactionRule::phone(), AIRedactionRule::ipv4()};
    return rules;
}

std::string AIPatternRedactor::neutralizePlaceholderBrackets(std::string_view text) {
    std::string out;
    // Each bracket takes three bytes in UTF-8 and its replacement one, so the output never
    // outgrows this reservation.
    out.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        std::string_view rest = text.substr(at);
        if (rest.starts_with(AIPlaceholder::opening)) {
            out += '[';
            at += AIPlaceholder::opening.size();
        } else if (rest.starts_with(AIPlaceholder::closing)) {
            out += ']';
            at += AIPlaceholder::closing.size();
        } else {
            out += text[at++];
        }
    }
    return out;
}

std::string AIPatternRedactor::redact(std::string_view text, AIReidentificationMap& map) const {
    std::string neutral = neutralizePlaceholderBrackets(text);
    // Invalid UTF-8 reads as U+FFFD from here on; ranges are UTF-16 ranges.
    icu::UnicodeString current = icu::UnicodeString::fromUTF8(
        icu::StringPiece(neutral.data(), static_cast<int32_t>(neutral.size())));
    // The normalised text stays valid until a rule changes the text.
    std::optional<icu::UnicodeString> normalized;
    for (const AIRedactionRule& rule : rules_) {
        if (!normalized) normalized = normalizedForMatching(current);
        if (const auto& required = rule.requiredCharacter()) {
            // Looked up in the normalised copy, because that is what the pattern will run on.
            if (normalized->indexOf(static_cast<UChar32>(*required)) < 0) continue;
        }
        if (auto changed = apply(rule, current, *normalized, map)) {
            current = std::move(*changed);
            // The old copy's positions no longer fit the changed text. Rules that change nothing
            // leave it in place for the next one.
            normalized.reset();
        }
    }
    return utf8(current);
}

std::optional<icu::UnicodeString> AIPatternRedactor::apply(const AIRedactionRule& rule,
                                                           const icu::UnicodeString& text,
                                                           const icu::UnicodeString& normalized,
                                                           AIReidentificationMap& map) {
    const std::vector<AICompiledPattern::Match> matches = rule.pattern()->matches(normalized);
    if (matches.empty()) return std::nullopt;
    // Room for the text and a long placeholder per match, so appending never reallocates.
    constexpr std::int32_t placeholderRoom = 64;
    icu::UnicodeString out(
        text.length() + placeholderRoom * static_cast<std::int32_t>(matches.size()), 0, 0);
    std::int32_t cursor = 0;
    for (const auto& [start, length] : matches) {
        // An empty match holds no data.
        if (length == 0) continue;
        std::int32_t accepted = 0;
        if (!rule.validator() || rule.validator()(utf8(normalized.tempSubString(start, length)))) {
            accepted = length;
        } else {
            // Shorter candidates that end at an ASCII word end, longest first.
            for (std::int32_t candidate = length - 1; candidate >= minimumRetryLength;
                 --candidate) {
                if (!isASCIIAlphanumeric(normalized[start + candidate - 1]) ||
                    isASCIIAlphanumeric(normalized[start + candidate]))
                    continue;
                if (rule.validator()(utf8(normalized.tempSubString(start, candidate)))) {
                    accepted = candidate;
                    break;
                }
            }
        }
        // The cursor stays put, so a refused match is copied unchanged with the next gap or the
        // tail.
        if (accepted == 0) continue;
        out.append(text, cursor, start - cursor);
        std::string placeholder =
            map.placeholder(utf8(text.tempSubString(start, accepted)), rule.label());
        out.append(icu::UnicodeString::fromUTF8(placeholder));
        cursor = start + accepted;
    }
    // Every accepted span has a positive length, so the cursor is at least 1 after a replacement,
    // even one at position 0.
    if (cursor == 0) return std::nullopt;
    out.append(text, cursor, text.length() - cursor);
    return out;
}

}  // namespace VarekAICore
