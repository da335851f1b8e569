// The cleaning steps, each one pass over the output of the one before, over UTF-16 text.
#include "OmbryLibrary/paste/PasteCleaner.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string>

namespace OmbryLibrary::PasteCleaner {
namespace {

using icu::UnicodeString;

// A missing neighbour, at the start or end of the text, counts as ASCII, so a joiner at either
// edge is judged by its other neighbour alone.
bool isAscii(std::optional<UChar32> scalar) {
    return !scalar || *scalar < 0x80;
}

// What step 2 makes of a scalar: nothing, a space, or itself.
std::optional<UChar32> withoutInvisibleSpace(UChar32 scalar, std::optional<UChar32> before,
                                             std::optional<UChar32> after) {
    switch (scalar) {
        // Zero-width space, word joiner, byte order mark and soft hyphen are dropped whatever
        // stands beside them.
        case 0x200B:
        case 0x2060:
        case 0xFEFF:
        case 0x00AD:
            return std::nullopt;
        // The zero-width joiners shape letters in some scripts and hold emoji sequences together,
        // so they go only when both neighbours are ASCII. Between "l" and "s" the joiner is
        // removed and "ls" remains; between two emoji it stays.
        case 0x200C:
        case 0x200D:
            if (isAscii(before) && isAscii(after)) return std::nullopt;
            return scalar;
        // These spaces have a width the user can see, so they become a plain space instead of
        // vanishing; dropping them would join two words of a command.
        case 0x00A0:
        case 0x2007:
        case 0x2009:
        case 0x200A:
        case 0x202F:
        case 0x3000:
            return U' ';
        default:
            return scalar;
    }
}

// Double marks, the double prime and guillemets become a straight double quote; single marks and
// the prime become a straight single quote. U+2019 also serves as an apostrophe, so that turns
// straight too. One scalar gives exactly one scalar.
UChar32 withoutSmartQuote(UChar32 scalar) {
    switch (scalar) {
        case 0x201C:
        case 0x201D:
        case 0x201E:
        case 0x201F:
        case 0x2033:
        case 0x00AB:
        case 0x00BB:
            return U'"';
        case 0x2018:
        case 0x2019:
        case 0x201A:
        case 0x201B:
        case 0x2032:
            return U'\'';
        default:
            return scalar;
    }
}

// CR LF, then a lone CR, becomes LF, in one pass.
UnicodeString normalizedLineEndings(const UnicodeString& text) {
    const char16_t* units = text.getBuffer();
    const int32_t length = text.length();
    // Text without a CR comes back unchanged, which clean() takes to mean that this step had
    // nothing to fix.
    if (std::find(units, units + length, u'\r') == units + length) return text;
    std::u16string out;
    out.reserve(static_cast<std::size_t>(length));
    for (int32_t i = 0; i < length; ++i) {
        if (units[i] != u'\r') {
            out.push_back(units[i]);
            continue;
        }
        // The CR itself writes the LF, and an LF right behind it is skipped. So "a\r\nb\rc"
        // becomes "a\nb\nc", and "\r\r\n" becomes two line feeds.
        out.push_back(u'\n');
        if (i + 1 < length && units[i + 1] == u'\n') ++i;
    }
    return UnicodeString(out.data(), static_cast<int32_t>(out.size()));
}

// Every scalar the scalar steps change is above U+007F.
bool isAsciiText(const UnicodeString& text) {
    // Looking at single units is enough: a scalar beyond U+FFFF is stored as two surrogates, and
    // both are far above 0x7F.
    const char16_t* units = text.getBuffer();
    return std::all_of(units, units + text.length(), [](char16_t unit) { return unit < 0x80; });
}

// Walks the text by scalar and not by unit, so a surrogate pair is judged and copied whole. Each
// scalar is decided with its two neighbours in view, which the joiners need.
UnicodeString withoutInvisibleSpaces(const UnicodeString& text) {
    if (isAsciiText(text)) return text;
    UnicodeString out;
    std::optional<UChar32> before;
    for (int32_t i = 0; i < text.length();) {
        const UChar32 scalar = text.char32At(i);
        const int32_t next = text.moveIndex32(i, 1);
        const std::optional<UChar32> after =
            next < text.length() ? std::optional<UChar32>(text.char32At(next)) : std::nullopt;
        if (const auto kept = withoutInvisibleSpace(scalar, before, after)) out.append(*kept);
        // Taken from the input and not from out, so both neighbours are judged as they stood when
        // this step began.
        before = scalar;
        i = next;
    }
    return out;
}

UnicodeString withoutSmartQuotes(const UnicodeString& text) {
    if (isAsciiText(text)) return text;
    UnicodeString out;
    for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1))
        out.append(withoutSmartQuote(text.char32At(i)));
    return out;
}

// A figure dash, en dash, em dash or horizontal bar at a line start or after white space or
// "=", directly before an ASCII letter. Compiled once; null when ICU cannot build it (the step
// is then skipped).
const icu::RegexPattern* dashPattern() {
    // Built on the first call and kept for the life of the process; the language makes this
    // initialisation happen once even when threads call together.
    static const std::unique_ptr<icu::RegexPattern> pattern = [] {
        UErrorCode status = U_ZERO_ERROR;
        UParseError where;
        std::unique_ptr<icu::RegexPattern> built(icu::RegexPattern::compile(
            UnicodeString(u"(^|[\\s=])[\u2013\u2014\u2012\u2015]([A-Za-z])"), UREGEX_MULTILINE,
            where, status));
        return U_SUCCESS(status) ? std::move(built) : nullptr;
    }();
    return pattern.get();
}

bool containsLongDash(const UnicodeString& text) {
    const char16_t* units = text.getBuffer();
    // The range U+2012 to U+2015 is exactly the four dashes of the pattern, and all four fit in
    // one UTF-16 unit.
    return std::any_of(units, units + text.length(),
                       [](char16_t unit) { return unit >= 0x2012 && unit <= 0x2015; });
}

UnicodeString withOptionDashes(const UnicodeString& text) {
    const icu::RegexPattern* pattern = dashPattern();
    // Without a long dash there is nothing to replace.
    if (!pattern || !containsLongDash(text)) return text;
    UErrorCode status = U_ZERO_ERROR;
    // The matcher refers to text without copying it, so text has to outlive the matcher, as it
    // does here.
    std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(text, status));
    if (U_FAILURE(status)) return text;
    UnicodeString out = matcher->replaceAll(UnicodeString(u"$1--$2"), status);
    return U_SUCCESS(status) ? out : text;
}

// Each marker includes its space, so a line that begins with "$HOME" is not mistaken for a prompt.
constexpr std::array<std::u16string_view, 4> promptMarkers = {u"$ ", u"% ", u"\u276F ", u"\u279C "};

// Works line by line and splits on LF alone, so it relies on normalizedLineEndings having run. A
// marker counts only at the very start of a line, and at most one is removed per line: "$ $ ls"
// becomes "$ ls".
UnicodeString withoutPromptMarkers(const UnicodeString& text) {
    UnicodeString out;
    int32_t lineStart = 0;
    while (true) {
        int32_t lineEnd = text.indexOf(u'\n', lineStart);
        if (lineEnd < 0) lineEnd = text.length();
        int32_t from = lineStart;
        for (const auto marker : promptMarkers) {
            const auto length = static_cast<int32_t>(marker.size());
            if (lineEnd - lineStart >= length &&
                text.compare(lineStart, length, marker.data(), 0, length) == 0) {
                from += length;
                break;
            }
        }
        out.append(text, from, lineEnd - from);
        // The last line has no LF of its own to copy. For "$ a\n" the first pass writes "a\n",
        // then a second pass finds an empty line at the end of the text and stops here, so the
        // final LF is kept for the next step to judge.
        if (lineEnd == text.length()) break;
        out.append(u'\n');
        lineStart = lineEnd + 1;
    }
    return out;
}

// Removes the whole run of line feeds at the end, not just one: "ls\n\n" becomes "ls", and a text
// of nothing but line feeds becomes empty. Line feeds inside the text stay.
UnicodeString withoutTrailingNewlines(const UnicodeString& text) {
    int32_t end = text.length();
    while (end > 0 && text.charAt(end - 1) == u'\n') --end;
    return UnicodeString(text, 0, end);
}

}  // namespace

std::string_view fixName(Fix fix) {
    switch (fix) {
        case Fix::smartQuotes:
            return "typographic quotes";
        case Fix::dashes:
            return "long dashes in options";
        case Fix::invisibleSpaces:
            return "invisible or non-breaking spaces";
        case Fix::promptMarkers:
            return "copied prompt markers";
        case Fix::lineEndings:
            return "Windows line endings";
        case Fix::trailingNewline:
            return "final line break";
    }
    // Reached only by a value that is not one of the enumerators.
    return {};
}

std::string Result::summary() const {
    if (fixes.empty()) return {};
    std::string sentence = "Fixed ";
    for (std::size_t i = 0; i < fixes.size(); ++i) {
        // The separator goes before each phrase but the first. With three fixes, i = 1 gets a
        // comma and i = 2, the last, gets " and "; with two fixes, i = 1 is already the last.
        if (i > 0) sentence += i + 1 == fixes.size() ? " and " : ", ";
        sentence += fixName(fixes[i]);
    }
    return sentence;
}

Result clean(std::string_view text) {
    using Step = UnicodeString (*)(const UnicodeString&);
    static constexpr std::array<std::pair<Step, Fix>, 6> steps = {{
        {normalizedLineEndings, Fix::lineEndings},
        {withoutInvisibleSpaces, Fix::invisibleSpaces},
        {withoutSmartQuotes, Fix::smartQuotes},
        {withOptionDashes, Fix::dashes},
        {withoutPromptMarkers, Fix::promptMarkers},
        {withoutTrailingNewlines, Fix::trailingNewline},
    }};
    Result result;
    // Checked before the conversion, because the size is narrowed to int32_t there. A text of
    // exactly maximumBytes is still cleaned.
    if (text.size() > maximumBytes) {
        result.text = text;
        return result;
    }
    // Invalid bytes are replaced here, before the first comparison, so that replacement is not
    // listed as a fix.
    UnicodeString current =
        UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    for (const auto& [step, fix] : steps) {
        UnicodeString next = step(current);
        // A fix is recorded by comparing the texts, so a step need not report whether it did
        // anything, and one that returns its input leaves no trace.
        if (next != current) {
            result.fixes.push_back(fix);
            current = std::move(next);
        }
    }
    // toUTF8String appends, which works because result.text is still empty on this path.
    current.toUTF8String(result.text);
    return result;
}

}  // namespace OmbryLibrary::PasteCleaner
