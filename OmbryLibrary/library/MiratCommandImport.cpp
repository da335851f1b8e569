// Reading a Mirat command export: size and encoding, the envelope and its one row, the plain-line
// tests, the template test and the secret test, in that order.
#include "OmbryLibrary/library/MiratCommandImport.h"

#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "OmbryLibrary/library/CommandTemplate.h"
#include "OmbryLibrary/library/LibraryText.h"
#include "ai-core/base/UnicodeText.h"
#include "privacy/redaction/Redactor.h"

namespace OmbryLibrary {
namespace {

using Json = nlohmann::json;
using Failure = MiratCommandImport::Failure;
using Case = MiratCommandImport::FailureCase;

// Mirat fill-ins the library cannot represent.
constexpr std::u16string_view otherFillInPattern =
    u"\\{(?:date|time|year|clipboard|cursor|app|username|fullname|uuid|snippet|ai|datefield|toggle|"
    u"if|else|endif)"
    u"(?=[:}])";
// The two fill-ins it can: {field:NAME} and {choice:NAME|OPTION...}.
constexpr std::u16string_view fillInPattern = u"\\{(field|choice):([^{}\\r\\n]{1,400})\\}";

// Compiles one of the fixed patterns above. The pattern is deliberately not freed: callers keep
// the reference in a static for the life of the program. A failure can only come from the pattern
// text or the library, not from an imported file, so it stops the program.
const icu::RegexPattern& compiled(std::u16string_view source) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError where{};
    // The false flag makes the string refer to the constant's characters without copying; they are
    // not null-terminated as far as the library is told.
    const icu::UnicodeString text(false, source.data(), static_cast<std::int32_t>(source.size()));
    icu::RegexPattern* pattern = icu::RegexPattern::compile(text, 0, where, status);
    if (U_FAILURE(status)) {
        std::fputs("A snippet import pattern does not compile.\n", stderr);
        std::abort();
    }
    return *pattern;
}

const icu::RegexPattern& otherFillIns() {
    // Compiled on first use only; the language guarantees that simultaneous first calls initialize
    // it once.
    static const icu::RegexPattern& pattern = compiled(otherFillInPattern);
    return pattern;
}

const icu::RegexPattern& fillIns() {
    static const icu::RegexPattern& pattern = compiled(fillInPattern);
    return pattern;
}

// The decoded envelope: absent members are nothing; wrong types threw invalidFile.
struct Row {
    std::string id, name, content, kind;
};
struct Envelope {
    std::optional<std::string> schema;
    std::optional<std::int64_t> version;
    std::optional<std::string> templateSyntax;
    std::optional<std::vector<Row>> commands;
};

// An explicit null counts as absent, so {"version": null} and {} read the same. The result points
// into the object and is valid only while that lives.
const Json* present(const Json& object, const char* key) {
    const auto found = object.find(key);
    return found == object.end() || found->is_null() ? nullptr : &*found;
}

std::optional<std::string> optionalText(const Json& object, const char* key) {
    const Json* value = present(object, key);
    if (!value) return std::nullopt;
    if (!value->is_string()) throw Failure(Case::invalidFile);
    return value->get<std::string>();
}

// Absent, null and non-string members all end in invalidFile.
std::string requiredText(const Json& object, const char* key) {
    auto value = optionalText(object, key);
    if (!value) throw Failure(Case::invalidFile);
    return std::move(*value);
}

// Checks shape and types only. A wrong type is thrown from here as invalidFile, before the
// constructor compares the schema or counts the rows.
Envelope decode(std::string_view data) {
    // With exceptions turned off, malformed text comes back as a discarded value, which the next
    // test turns into the importer's own failure.
    const Json json = Json::parse(data, nullptr, false);
    if (json.is_discarded() || !json.is_object()) throw Failure(Case::invalidFile);
    Envelope envelope;
    envelope.schema = optionalText(json, "schema");
    if (const Json* version = present(json, "version")) {
        // A number written as 1.0 is a floating value and is refused.
        if (!version->is_number_integer()) throw Failure(Case::invalidFile);
        // A larger unsigned value, such as 9223372036854775808, would turn negative in the signed
        // conversion below.
        if (version->is_number_unsigned() && version->get<std::uint64_t>() > INT64_MAX)
            throw Failure(Case::invalidFile);
        envelope.version = version->get<std::int64_t>();
    }
    envelope.templateSyntax = optionalText(json, "templateSyntax");
    if (const Json* commands = present(json, "commands")) {
        if (!commands->is_array()) throw Failure(Case::invalidFile);
        // An empty array still yields a present list, so it is refused later for its row count and
        // not as a missing member.
        std::vector<Row> rows;
        for (const Json& row : *commands) {
            if (!row.is_object()) throw Failure(Case::invalidFile);
            rows.push_back({requiredText(row, "id"), requiredText(row, "name"),
                            requiredText(row, "content"), requiredText(row, "kind")});
        }
        envelope.commands = std::move(rows);
    }
    return envelope;
}

// White space and line breaks a plain line may carry at its ends: class Z, U+0009 to U+000D,
// U+0085.
bool isTrimmable(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x85 || (U_GET_GC_MASK(c) & U_GC_Z_MASK) != 0;
}

bool isLineBreak(char32_t c) {
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// Accepts a single line with some visible content. The limit counts UTF-8 bytes, so "é" in
// composed form uses two.
bool isPlainLine(std::string_view text, std::size_t limit) {
    bool hasContent = false;
    VarekAICore::forEachScalar(text,
                               [&](char32_t c) { hasContent = hasContent || !isTrimmable(c); });
    if (!hasContent || text.size() > limit) return false;
    std::size_t index = 0;
    while (index < text.size()) {
        const char32_t c = VarekAICore::decodeScalar(text, index);
        const auto category = u_charType(static_cast<UChar32>(c));
        // A tab is a control character, so it is refused anywhere in the line. U+2028 and U+2029
        // belong to neither category and need the line-break test.
        if (category == U_CONTROL_CHAR || category == U_FORMAT_CHAR || isLineBreak(c)) return false;
    }
    return true;
}

// A piece equal to itself without spaces and tabs (class Zs and U+0009) at its ends.
bool isTrimmed(const icu::UnicodeString& piece) {
    // The piece must not be empty. Stepping back by a code point reads a final surrogate pair as
    // one scalar instead of half of it.
    return !isBlank(static_cast<char32_t>(piece.char32At(0))) &&
           !isBlank(static_cast<char32_t>(piece.char32At(piece.moveIndex32(piece.length(), -1))));
}

// Counts without overlap, as each search resumes after the previous hit.
std::size_t occurrences(const icu::UnicodeString& text, std::u16string_view needle) {
    std::size_t count = 0;
    const icu::UnicodeString wanted(false, needle.data(), static_cast<std::int32_t>(needle.size()));
    for (std::int32_t at = text.indexOf(wanted); at >= 0;
         at = text.indexOf(wanted, at + wanted.length()))
        ++count;
    return count;
}

std::string utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// What a NAME stands for: a text field (no options) or a choice with its options.
struct Recorded {
    bool choice = false;
    std::vector<std::string> options;
    bool operator==(const Recorded&) const = default;
};

// Accepts content only if each fill-in is understood in full. Unsupported keywords are looked for
// first, then each field or choice is parsed and recorded by name, and last the library's own
// template parser has to arrive at the same fields. A disagreement at any stage gives the same
// failure.
void checkTemplate(std::string_view content) {
    const auto refuse = [] { return Failure(Case::unsupportedTemplate); };
    if (content.find("{{") != std::string_view::npos) throw refuse();
    const icu::UnicodeString text = icu::UnicodeString::fromUTF8(
        icu::StringPiece(content.data(), static_cast<std::int32_t>(content.size())));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> other(otherFillIns().matcher(text, status));
    // A search that fails counts as a refusal, not as finding nothing.
    if (U_FAILURE(status) || other->find(status)) throw refuse();

    status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(fillIns().matcher(text, status));
    if (U_FAILURE(status)) throw refuse();
    std::map<std::string, Recorded> recorded;
    std::size_t matches = 0;
    while (matcher->find(status) && U_SUCCESS(status)) {
        // Counted before the comparison, so exactly the maximum number is still accepted; repeats
        // of a name count too.
        if (++matches > MiratCommandImport::maximumPlaceholders) throw refuse();
        const icu::UnicodeString keyword = matcher->group(1, status);
        const icu::UnicodeString body = matcher->group(2, status);
        // The pattern counts code points; the limit counts UTF-16 units.
        if (static_cast<std::size_t>(body.length()) > MiratCommandImport::maximumBodyUnits)
            throw refuse();
        std::vector<icu::UnicodeString> pieces;
        std::int32_t start = 0;
        // Splits at each bar, with the last piece added after the loop: "env|dev|prod" gives the
        // name "env" and the options "dev" and "prod". Two bars in a row give an empty piece,
        // which is refused below.
        for (std::int32_t bar = body.indexOf(u'|'); bar >= 0; bar = body.indexOf(u'|', start)) {
            pieces.push_back(body.tempSubStringBetween(start, bar));
            start = bar + 1;
        }
        pieces.push_back(body.tempSubStringBetween(start));
        if (static_cast<std::size_t>(pieces.front().length()) >
            MiratCommandImport::maximumNameUnits)
            throw refuse();
        for (const auto& piece : pieces)
            if (piece.isEmpty() || !isTrimmed(piece)) throw refuse();
        Recorded meaning{keyword == u"choice", {}};
        for (std::size_t index = 1; index < pieces.size(); ++index)
            meaning.options.push_back(utf8(pieces[index]));
        // A choice needs at least one option and a field must have none, so both {choice:env} and
        // {field:env|dev} are refused.
        if (meaning.choice == meaning.options.empty()) throw refuse();
        // A name may return only with the same meaning. {field:host} twice is one field, but
        // {field:env} beside {choice:env|dev} is refused, as are the same options in another
        // order.
        const auto [entry, added] = recorded.emplace(utf8(pieces.front()), meaning);
        if (!added && entry->second != meaning) throw refuse();
    }
    // find also returns false on an error, which must not pass for the end of the matches.
    if (U_FAILURE(status)) throw refuse();
    // Catches openings the pattern could not match. "{field:}" counts as one opening and no match,
    // so it is refused instead of passing through as plain text.
    if (occurrences(text, u"{field:") + occurrences(text, u"{choice:") != matches) throw refuse();

    const auto fields = CommandTemplate::fields(content);
    // Equal counts come first, because the loop below starts from the library's fields and would
    // not notice a recorded name they lack.
    if (fields.size() != recorded.size()) throw refuse();
    for (const auto& field : fields) {
        const auto entry = recorded.find(field.name);
        // For a text field the recorded options are empty, so the library must report no choices
        // for it either.
        if (entry == recorded.end() || field.choices() != entry->second.options) throw refuse();
    }
}

}  // namespace

const char* MiratCommandImport::Failure::what() const noexcept {
    switch (failureCase()) {
        case Case::invalidFile:
            return "The selected file is not a valid Mirat command export.";
        case Case::unsupportedFormat:
            return "Choose a file produced by Mirat\u2019s Export as Terminal Command action.";
        case Case::unsupportedTemplate:
            return "The command contains a fill-in that Ombry cannot import.";
        case Case::secretLiteral:
            return "The command appears to contain a saved secret.";
    }
    return "";
}

// Runs the checks from cheapest to most detailed and fills the members only after the last one has
// passed. A throw leaves no object behind, so a caller holds either a complete command or a
// failure with its case.
MiratCommandImport::MiratCommandImport(std::string_view data) {
    // The size is tested first, which bounds the work of the encoding check and the parser.
    if (data.empty() || data.size() > maximumFileBytes) throw Failure(Case::invalidFile);
    // A raw NUL is never JSON; the parser would take it for the end of the text.
    if (!VarekAICore::isValidUTF8(data) || data.find('\0') != std::string_view::npos)
        throw Failure(Case::invalidFile);
    const Envelope envelope = decode(data);
    // An absent member never equals its expected constant, so a missing schema, version or syntax
    // is an unsupported format, not an invalid file. The presence and size tests must precede
    // front(), which needs a row to exist.
    if (envelope.schema != schema || envelope.version != version ||
        envelope.templateSyntax != templateSyntax || !envelope.commands ||
        envelope.commands->size() != 1 || envelope.commands->front().kind != rowKind)
        throw Failure(Case::unsupportedFormat);
    const Row& row = envelope.commands->front();
    const auto parsedID = VarekAICore::UUID::parse(row.id);
    if (!parsedID) throw Failure(Case::invalidFile);
    if (!isPlainLine(row.name, maximumNameBytes)) throw Failure(Case::invalidFile);
    if (!isPlainLine(row.content, maximumContentBytes)) throw Failure(Case::invalidFile);
    // Runs on content already known to be a single line without control characters.
    checkTemplate(row.content);
    // Name and content are searched in one text, so a secret in the title is refused too; the line
    // break keeps the end of one from running into the start of the other.
    if (TermPrivacy::Redactor::containsSecrets(row.name + "\n" + row.content))
        throw Failure(Case::secretLiteral);
    id = *parsedID;
    title = row.name;
    commandTemplate = row.content;
}

}  // namespace OmbryLibrary
