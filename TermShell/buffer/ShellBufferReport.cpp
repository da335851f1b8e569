/*
 * Splits a payload into eight fields and judges them in a fixed order, stopping at the first check
 * that settles the verdict. The identifier is compared before version and numbers, so a report
 * with another valid identifier is dropped even when those are malformed. A stale pair is dropped
 * in the same way before its kind and text are looked at. Dropped and invalid verdicts come with
 * default values in the other fields.
 */
#include "TermShell/buffer/ShellBufferReport.h"

#include <array>
#include <optional>
#include <tuple>

#include "TermShell/buffer/ShellBufferSnapshot.h"
#include "TermShell/text/ShellText.h"

namespace TermShell {

namespace {

constexpr std::size_t fieldCount = 8;

// A decimal of 1-19 digits that fits a signed 64-bit value.
std::optional<std::int64_t> decimal(std::string_view field) {
    if (field.empty() || field.size() > ShellBufferReport::maximumDecimalDigits)
        return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : field) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');  // 19 digits fit 64 bits
    }
    // Nineteen digits can still exceed the signed range: 9223372036854775808 fits the unsigned sum
    // but is refused here, so the cast below keeps the value.
    if (value > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
    return static_cast<std::int64_t>(value);
}

ShellBufferReport verdictOnly(ShellBufferReport::Verdict verdict) {
    ShellBufferReport report;
    report.verdict = verdict;
    return report;
}

}  // namespace

ShellBufferReport ShellBufferReport::read(std::span<const std::uint8_t> payload,
                                          std::string_view id, std::uint64_t lastPrompt,
                                          std::uint64_t lastRevision) {
    const std::string_view frame(reinterpret_cast<const char*>(payload.data()), payload.size());
    std::array<std::string_view, fieldCount> fields;
    std::size_t start = 0;
    // Looks for seven separators, so semicolons in the text survive: "...;0;3;a;b" ends in the
    // field "a;b". A payload that stops right after the seventh has an empty text.
    for (std::size_t k = 0; k + 1 < fieldCount; ++k) {
        const auto semicolon = frame.find(';', start);
        if (semicolon == std::string_view::npos) return verdictOnly(Verdict::invalid);
        fields[k] = frame.substr(start, semicolon - start);
        start = semicolon + 1;
    }
    fields[fieldCount - 1] = frame.substr(start);

    if (!ShellText::isValidUTF8(fields[1])) return verdictOnly(Verdict::invalid);
    if (fields[1] != id) return verdictOnly(Verdict::dropped);
    if (fields[0] != "1") return verdictOnly(Verdict::invalid);
    const auto prompt = decimal(fields[2]);
    const auto revision = decimal(fields[3]);
    if (!prompt || !revision || *prompt == 0 || *revision == 0)
        return verdictOnly(Verdict::invalid);
    const auto pair =
        std::make_tuple(static_cast<std::uint64_t>(*prompt), static_cast<std::uint64_t>(*revision));
    // The prompt decides before the revision: after (3, 9), the pair (4, 1) is newer, while (3, 8)
    // and a repeated (3, 9) are dropped.
    if (pair <= std::make_tuple(lastPrompt, lastRevision)) return verdictOnly(Verdict::dropped);
    const auto continuation = decimal(fields[5]);
    const auto cursor = decimal(fields[6]);
    if (!continuation || !cursor) return verdictOnly(Verdict::invalid);

    ShellBufferReport report;
    report.prompt = std::get<0>(pair);
    report.revision = std::get<1>(pair);
    const std::string_view kind = fields[4];
    if (kind == "I" || kind == "U") {
        if (*continuation != 0 || *cursor != 0 || !fields[7].empty()) {
            return verdictOnly(Verdict::invalid);
        }
        report.verdict = kind == "I" ? Verdict::inactive : Verdict::unsupported;
        return report;
    }
    if (kind != "A") return verdictOnly(Verdict::invalid);

    auto text = ShellText::percentDecoded(fields[7], ShellBufferSnapshot::maximumUTF8Count);
    if (!text) return verdictOnly(Verdict::invalid);
    const auto length = static_cast<std::int64_t>(text->size());
    // The range test runs first, so both offsets lie within the text when the boundary checks use
    // them; decimal has already ruled out negative values. In the four bytes of "aéb", offset 2
    // falls inside the é and 3 does not.
    if (*cursor < *continuation || length < *cursor || !ShellText::isValidUTF8(*text) ||
        !ShellText::isCharacterBoundary(*text, static_cast<std::size_t>(*continuation)) ||
        !ShellText::isCharacterBoundary(*text, static_cast<std::size_t>(*cursor)) ||
        ShellText::holdsForbiddenControl(*text)) {
        return verdictOnly(Verdict::invalid);
    }
    report.verdict = Verdict::active;
    report.text = std::move(*text);
    report.continuationUTF8Count = *continuation;
    report.cursorUTF8Offset = *cursor;
    return report;
}

}  // namespace TermShell
