// The placeholder language: finding placeholders, reading fields, filling and masking.
#include "OmbryLibrary/library/CommandTemplate.h"

#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#include "OmbryLibrary/library/LibraryText.h"
#include "OmbryLibrary/ssh/HashCombine.h"
#include "TermShell/quote/ShellQuote.h"
#include "ai-core/base/UnicodeText.h"

namespace OmbryLibrary::CommandTemplate {
namespace {

// Capture groups of placeholderPattern.
enum Group : std::int32_t {
    // These numbers must follow the order of the groups in placeholderPattern. Groups 1 to 4
    // belong to the double-brace form, 5 to 7 to the other form; parse tells the two apart by
    // whether nameGroup took part.
    sigilGroup = 1,
    nameGroup = 2,
    defaultGroup = 3,
    optionsGroup = 4,
    kindWordGroup = 5,
    braceNameGroup = 6,
    braceOptionsGroup = 7,
};

// One placeholder occurrence: where it stands and the field it asks for.
struct Match {
    // Offsets count UTF-16 units of the searched text, not UTF-8 bytes, and the end is exclusive.
    std::int32_t start = 0;
    std::int32_t end = 0;
    Field field;
    // The next two flags keep what the field loses: parse clears the default of a secret, so they
    // are the only remaining sign that one was written.
    bool hasDefaultPart = false;  // a double-brace placeholder with a ":" part
    bool secretSigil = false;
};

// Compiled on first use and shared afterwards; initialisation of a local static is thread-safe.
// The pattern is a constant, so a failure to compile is a programming error and ends the program.
const icu::RegexPattern& compiledPattern() {
    static const std::unique_ptr<icu::RegexPattern> pattern = [] {
        UErrorCode status = U_ZERO_ERROR;
        UParseError where{};
        // Wraps the constant's characters without copying them; false says that they need not end
        // in a NUL.
        const icu::UnicodeString text(false, placeholderPattern.data(),
                                      static_cast<std::int32_t>(placeholderPattern.size()));
        std::unique_ptr<icu::RegexPattern> compiled(
            icu::RegexPattern::compile(text, 0, where, status));
        if (U_FAILURE(status)) {
            std::fputs("The placeholder pattern does not compile.\n", stderr);
            std::abort();
        }
        return compiled;
    }();
    return *pattern;
}

std::string utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// The text without spaces and tabs at its ends (the UTF-16 form of trimmedBlanks).
icu::UnicodeString trimmedUnits(const icu::UnicodeString& text) {
    std::int32_t start = 0;
    std::int32_t end = text.length();
    while (start < end && isBlank(static_cast<char32_t>(text.char32At(start))))
        start = text.moveIndex32(start, 1);
    while (end > start && isBlank(static_cast<char32_t>(text.char32At(text.moveIndex32(end, -1)))))
        end = text.moveIndex32(end, -1);
    // The result may point into the storage of the given text, so that text must outlive it. The
    // callers convert it to UTF-8 while the source still exists.
    return text.tempSubStringBetween(start, end);
}

// The options of "|a|b": the pieces after each "|", trimmed, empty ones dropped.
std::vector<std::string> optionsOf(const icu::UnicodeString& list) {
    // Example: "|dev| |prod " gives "dev" and "prod"; the blank piece between them is dropped.
    // After the last piece the search returns -1, which ends the loop.
    std::vector<std::string> options;
    std::int32_t at = list.indexOf(u'|');
    while (at >= 0) {
        const std::int32_t next = list.indexOf(u'|', at + 1);
        const std::int32_t end = next < 0 ? list.length() : next;
        const icu::UnicodeString piece = trimmedUnits(list.tempSubStringBetween(at + 1, end));
        if (!piece.isEmpty()) options.push_back(utf8(piece));
        at = next;
    }
    return options;
}

std::optional<icu::UnicodeString> group(icu::RegexMatcher& matcher, std::int32_t number) {
    UErrorCode status = U_ZERO_ERROR;
    // A start of -1 means that the group took no part in the match. That is kept apart from a
    // group that matched empty text, which comes back as an empty string.
    if (matcher.start(number, status) < 0 || U_FAILURE(status)) return std::nullopt;
    icu::UnicodeString text = matcher.group(number, status);
    if (U_FAILURE(status)) return std::nullopt;
    return text;
}

Match parse(icu::RegexMatcher& matcher) {
    UErrorCode status = U_ZERO_ERROR;
    Match match;
    match.start = matcher.start(status);
    match.end = matcher.end(status);
    if (const auto name = group(matcher, nameGroup)) {
        const icu::UnicodeString sigil = group(matcher, sigilGroup).value_or(icu::UnicodeString());
        const auto defaultPart = group(matcher, defaultGroup);
        match.field.name = utf8(*name);
        match.field.defaultValue = defaultPart ? utf8(*defaultPart) : std::string();
        match.hasDefaultPart = defaultPart && !defaultPart->isEmpty();
        // The sigil is tested before the options, so a path or secret placeholder ignores an
        // option list.
        if (sigil == u"@") {
            match.field.kind = Kind::path();
        } else if (sigil == u"!") {
            match.secretSigil = true;
            match.field.defaultValue.clear();
            match.field.kind = Kind::secret();
        } else if (const auto list = group(matcher, optionsGroup)) {
            if (auto options = optionsOf(*list); !options.empty()) {
                // For a choice the first option replaces any default written in the placeholder.
                // When every option is blank, the field keeps its written default and its initial
                // kind.
                match.field.defaultValue = options.front();
                match.field.kind = Kind::choice(std::move(options));
            }
        }
        return match;
    }
    const icu::UnicodeString word = group(matcher, kindWordGroup).value_or(icu::UnicodeString());
    match.field.name =
        utf8(trimmedUnits(group(matcher, braceNameGroup).value_or(icu::UnicodeString())));
    // Any other kind word leaves the field with its initial kind and an empty default.
    if (word == u"choice") {
        if (const auto list = group(matcher, braceOptionsGroup)) {
            if (auto options = optionsOf(*list); !options.empty()) {
                match.field.defaultValue = options.front();
                match.field.kind = Kind::choice(std::move(options));
            }
        }
    }
    return match;
}

// Matches come in text order and don't overlap, which fill and maskSecrets rely on for their
// offsets. A matcher that can't be created gives an empty list; an error during the search ends it
// with the matches found so far.
std::vector<Match> matches(const icu::UnicodeString& text) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(compiledPattern().matcher(text, status));
    std::vector<Match> found;
    if (U_FAILURE(status)) return found;
    while (matcher->find(status) && U_SUCCESS(status)) found.push_back(parse(*matcher));
    return found;
}

// Malformed UTF-8 becomes U+FFFD here instead of failing.
icu::UnicodeString unicode(std::string_view text) {
    return icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
}

// The first field of each name, in order of first appearance.
std::vector<Field> uniqueFields(const std::vector<Match>& found) {
    // The first occurrence of a name decides its kind and default for the form. Composed and
    // decomposed spellings of one name count as the same.
    std::vector<Field> fields;
    std::vector<std::string> seen;  // canonical compositions of the names so far
    for (const Match& match : found) {
        std::string key = VarekAICore::canonicalComposition(match.field.name);
        if (std::find(seen.begin(), seen.end(), key) != seen.end()) continue;
        seen.push_back(std::move(key));
        fields.push_back(match.field);
    }
    return fields;
}

// The value without scalars below U+0020 and without U+007F.
std::string withoutControls(std::string_view value) {
    std::string clean;
    clean.reserve(value.size());
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        // Working on bytes is enough: in UTF-8 the bytes of a multi-byte character are all 0x80 or
        // above, so none is cut. Tabs and line breaks go too, so "a\tb" becomes "ab".
        if (byte >= 0x20 && byte != 0x7F) clean.push_back(c);
    }
    return clean;
}

// A shell expands a leading tilde only when it stands unquoted, so "~/My Files" keeps "~/" bare
// and only "My Files" is quoted. Any other value, "~name/x" included, is quoted whole.
std::string quotedPath(const std::string& value) {
    if (value == "~") return value;
    if (value.starts_with("~/"))
        return "~/" + TermShell::ShellQuote::quote(std::string_view(value).substr(2));
    return TermShell::ShellQuote::quote(value);
}

}  // namespace

// Text is compared by canonical equivalence, so the hashes at the end of the file use
// canonicalHash; the two must change together.
bool operator==(const Kind& a, const Kind& b) {
    return a.kindCase == b.kindCase && canonicallyEqual(a.options, b.options);
}

bool operator==(const Field& a, const Field& b) {
    return canonicallyEqual(a.name, b.name) && canonicallyEqual(a.defaultValue, b.defaultValue) &&
           a.kind == b.kind;
}

std::vector<Field> fields(std::string_view templateText) {
    return uniqueFields(matches(unicode(templateText)));
}

// Works in one pass over the original template: the text between matches is copied, and each match
// is replaced by its value. Inserted values are not searched again, so a value that looks like a
// placeholder stays as it is.
std::string fill(std::string_view templateText, const Values& values, bool redactSecrets) {
    const icu::UnicodeString text = unicode(templateText);
    const std::vector<Match> found = matches(text);
    // Kinds and values by the canonical composition of the name.
    std::map<std::string, Kind, std::less<>> kindOfName;
    // The first occurrence sets the kind for all others of that name. If the first one is secret,
    // a later plain one is redacted as well.
    for (const Field& field : uniqueFields(found))
        kindOfName.emplace(VarekAICore::canonicalComposition(field.name), field.kind);
    std::map<std::string, std::string, std::less<>> valueOfName;
    // If two given names have the same composition, emplace keeps the first in map order.
    for (const auto& [name, value] : values)
        valueOfName.emplace(VarekAICore::canonicalComposition(name), value);

    icu::UnicodeString result;
    std::int32_t cursor = 0;
    for (const Match& match : found) {
        result.append(text, cursor, match.start - cursor);
        const std::string key = VarekAICore::canonicalComposition(match.field.name);
        const auto given = valueOfName.find(key);
        // An empty value counts as not given and falls back to the default of this occurrence,
        // which may differ from that of the first one. Defaults lose their control characters too.
        std::string value = withoutControls(given != valueOfName.end() && !given->second.empty()
                                                ? given->second
                                                : match.field.defaultValue);
        // The lookup can't fail, because the map was built from the same matches and the same
        // keys.
        switch (kindOfName.at(key).kindCase) {
            case Kind::Case::secret:
                // An empty secret stays empty, so a redacted text still shows that no value was
                // given.
                if (redactSecrets && !value.empty()) value = redactedSecret;
                break;
            case Kind::Case::path:
                // An empty path is left out rather than turned into a quoted empty argument.
                if (!value.empty()) value = quotedPath(value);
                break;
            case Kind::Case::text:
            case Kind::Case::choice:
                break;
        }
        result.append(unicode(value));
        cursor = match.end;
    }
    result.append(text, cursor, text.length() - cursor);
    return utf8(result);
}

std::string maskSecrets(std::string_view templateText) {
    icu::UnicodeString text = unicode(templateText);
    const std::vector<Match> found = matches(text);
    const icu::UnicodeString mask = unicode(maskedSecret);
    // Goes from last to first because the mask may differ in length from the placeholder:
    // replacing units 20 to 30 first leaves a match at 5 to 12 where it was.
    for (auto match = found.rbegin(); match != found.rend(); ++match)
        if (match->field.kind.kindCase == Kind::Case::secret)
            text.replace(match->start, match->end - match->start, mask);
    return utf8(text);
}

// Looks at the flags kept by parse, since the field's own default is already cleared for a secret.
bool hasSecretDefault(std::string_view templateText) {
    for (const Match& match : matches(unicode(templateText)))
        if (match.secretSigil && match.hasDefaultPart) return true;
    return false;
}

}  // namespace OmbryLibrary::CommandTemplate

std::size_t std::hash<OmbryLibrary::CommandTemplate::Kind>::operator()(
    const OmbryLibrary::CommandTemplate::Kind& kind) const noexcept {
    std::size_t seed = std::hash<int>{}(static_cast<int>(kind.kindCase));
    // Options are hashed only for a choice. Equality compares them for every kind, but equal kinds
    // still get equal hashes, which is all a hash has to ensure.
    if (kind.kindCase != OmbryLibrary::CommandTemplate::Kind::Case::choice) return seed;
    OmbryLibrary::hashCombine(seed, kind.options.size());
    for (const auto& option : kind.options)
        OmbryLibrary::hashCombine(seed, OmbryLibrary::canonicalHash(option));
    return seed;
}

std::size_t std::hash<OmbryLibrary::CommandTemplate::Field>::operator()(
    const OmbryLibrary::CommandTemplate::Field& field) const noexcept {
    // Combines the same three parts that equality compares; canonicalHash gives equivalent
    // spellings of a name or default the same value.
    std::size_t seed = OmbryLibrary::canonicalHash(field.name);
    OmbryLibrary::hashCombine(seed, OmbryLibrary::canonicalHash(field.defaultValue));
    OmbryLibrary::hashCombine(seed, std::hash<OmbryLibrary::CommandTemplate::Kind>{}(field.kind));
    return seed;
}
