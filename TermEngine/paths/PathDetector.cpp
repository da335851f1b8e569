// File paths in a row's text: candidate stretches around an offset, their punctuation and
// line/column suffix, and the variants checked against the file system.
#include "TermEngine/paths/PathDetector.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <memory>
#include <vector>

#include "TermEngine/links/Utf16Text.h"
#include "TermEngine/paths/PathText.h"

namespace TermEngine::PathDetector {
namespace {

// A line and column after the name: ":12", ":12:5", ":12:5:", or "(12)", "(12,5)".
const icu::RegexPattern& suffixPattern() {
    // Compiled once, on first use. Groups 1 and 2 hold line and column of the colon form, groups 3
    // and 4 those of the parenthesised form; findSuffix relies on these numbers.
    static const auto pattern =
        compileFixedPattern(uR"((?::(\d+))(?::(\d+))?:?$|\((\d+)(?:,(\d+))?\)$)");
    return *pattern;
}

// The colon is absent on purpose of the suffix: "src/a.c:12" stays one stretch, and its line
// number is split off later.
constexpr std::u16string_view kDelimiterPunctuation = u"\"'`<>|;&(){}[],=";
constexpr std::u16string_view kLeadingPunctuation = u"(['\"`";
constexpr std::u16string_view kTrailingPunctuation = u".,;!?)]'\"`";
// The marks `ls -F` appends to executables, symbolic links, sockets and pipes. The slash of a
// directory needs no entry, as standardizing drops it.
constexpr std::u16string_view kTypeMarks = u"*@=|";
// Candidate spans join at most this many neighbouring tokens.
constexpr std::size_t kSpanTokens = 4;

bool isOneOf(char16_t unit, std::u16string_view set) {
    return set.find(unit) != std::u16string_view::npos;
}

// A decimal integer with an optional sign; none on anything else or on overflow.
std::optional<std::int64_t> parseInteger(const icu::UnicodeString& digits) {
    // The pattern's \d also matches decimal digits outside ASCII; from_chars rejects those, so
    // they give no number.
    std::string text;
    digits.toUTF8String(text);
    std::string_view view = text;
    bool negative = false;
    if (!view.empty() && (view.front() == '+' || view.front() == '-')) {
        negative = view.front() == '-';
        view.remove_prefix(1);
    }
    if (view.empty()) return std::nullopt;
    std::uint64_t magnitude = 0;
    const auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), magnitude);
    if (error != std::errc() || end != view.data() + view.size()) return std::nullopt;
    // The negative range reaches one further than the positive one. That extreme magnitude cannot
    // be negated as a signed value, so the last line returns INT64_MIN directly.
    const auto limit = static_cast<std::uint64_t>(INT64_MAX) + (negative ? 1 : 0);
    if (magnitude > limit) return std::nullopt;
    if (!negative) return static_cast<std::int64_t>(magnitude);
    return magnitude == limit ? INT64_MIN : -static_cast<std::int64_t>(magnitude);
}

struct Suffix {
    std::int64_t start = 0;  // where the suffix begins in the text
    std::optional<std::int64_t> line;
    std::optional<std::int64_t> column;
};

std::optional<Suffix> findSuffix(std::u16string_view text) {
    // Aliases the caller's buffer without copying or expecting a terminator, so `text` must stay
    // alive while the matcher is used.
    const icu::UnicodeString subject(false, text.data(), static_cast<std::int32_t>(text.size()));
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::RegexMatcher> matcher(suffixPattern().matcher(subject, status));
    if (U_FAILURE(status) || !matcher->find(status) || U_FAILURE(status)) return std::nullopt;
    auto group = [&](std::int32_t index) -> std::optional<std::int64_t> {
        UErrorCode groupStatus = U_ZERO_ERROR;
        if (matcher->start(index, groupStatus) < 0 || U_FAILURE(groupStatus)) return std::nullopt;
        const icu::UnicodeString digits = matcher->group(index, groupStatus);
        if (U_FAILURE(groupStatus)) return std::nullopt;
        return parseInteger(digits);
    };
    // Tells a group that matched but overflowed from one that took no part: the number is then
    // absent instead of being sought in the other form's groups.
    auto participated = [&](std::int32_t index) {
        UErrorCode groupStatus = U_ZERO_ERROR;
        return matcher->start(index, groupStatus) >= 0 && U_SUCCESS(groupStatus);
    };
    Suffix suffix;
    suffix.start = matcher->start(status);
    suffix.line = participated(1) ? group(1) : group(3);
    suffix.column = participated(2) ? group(2) : group(4);
    return suffix;
}

// Whether the text ends in a "(line)" or "(line,column)" suffix, which its closing parenthesis
// belongs to.
bool endsWithParenthesisedSuffix(std::u16string_view text) {
    return !text.empty() && text.back() == u')' && findSuffix(text).has_value();
}

// The variants of a path text worth checking, in order.
std::vector<std::u16string_view> variants(std::u16string_view text) {
    // The text must not be empty, since its last unit is read below. The views point into the
    // caller's text.
    std::vector<std::u16string_view> out{text};
    // "a/src/x.c" also yields "src/x.c". A bare "a/" yields an empty variant, which evaluate
    // skips.
    if (text.size() >= 2 && (text.starts_with(u"a/") || text.starts_with(u"b/")))
        out.push_back(text.substr(2));
    if (isOneOf(text.back(), kTypeMarks)) out.push_back(text.substr(0, text.size() - 1));
    return out;
}

// The absolute standardized path a variant names; none when it is relative and no working
// directory is known.
std::optional<std::string> resolve(std::u16string_view variant,
                                   const std::optional<std::string>& workingDirectory,
                                   const std::string& homeDirectory) {
    std::string text = utf8FromUtf16(variant);
    for (std::size_t at = text.find("\\ "); at != std::string::npos;
         at = text.find("\\ ", at + 1)) {
        text.erase(at, 1);
    }
    // Only the user's own home is expanded; "~name/x" is handled as a relative path.
    if (text == "~" || text.starts_with("~/")) {
        text = homeDirectory + text.substr(1);
    } else if (!text.starts_with('/')) {
        if (!workingDirectory) return std::nullopt;
        text = PathText::appendingComponent(*workingDirectory, text);
    }
    return PathText::standardized(text);
}

struct Token {
    std::int64_t location = 0;
    std::int64_t length = 0;
    std::int64_t end() const { return location + length; }
};

std::vector<Token> tokens(std::u16string_view text) {
    std::vector<Token> out;
    const auto n = static_cast<std::int64_t>(text.size());
    for (std::int64_t i = 0; i < n;) {
        if (isWhitespace(text[static_cast<std::size_t>(i)])) {
            ++i;
            continue;
        }
        const std::int64_t start = i;
        while (i < n && !isWhitespace(text[static_cast<std::size_t>(i)])) ++i;
        out.push_back({start, i - start});
    }
    return out;
}

}  // namespace

// Half of a surrogate pair cannot be classified alone, so it splits tokens like a space. A
// no-break space is a separator too, while a newline is not.
bool isWhitespace(char16_t unit) {
    if (U16_IS_SURROGATE(unit)) return true;
    return unit == u'\t' || u_charType(unit) == U_SPACE_SEPARATOR;
}

bool isDelimiter(char16_t unit) {
    return isWhitespace(unit) || isOneOf(unit, kDelimiterPunctuation);
}

std::optional<bool> defaultFileExists(const std::string& path) {
    struct stat status {};
    // Any failure of stat, such as a denied directory, counts as nothing being there.
    if (path.empty() || ::stat(path.c_str(), &status) != 0) return std::nullopt;
    return S_ISDIR(status.st_mode);
}

std::string homeDirectoryPath() {
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') return home;
    // sysconf gives -1 when it has no limit to report, hence the fallback size.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(static_cast<std::size_t>(size > 0 ? size : 16384));
    passwd entry{};
    passwd* found = nullptr;
    // A missing entry is reported as success with a null result, so both are tested. The directory
    // string lies in `buffer` and is copied into the result before that is freed.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_dir != nullptr) {
        return found->pw_dir;
    }
    return "/";
}

std::optional<Hit> evaluate(std::u16string_view text, std::int64_t location, std::int64_t length,
                            const std::optional<std::string>& workingDirectory,
                            const std::string& homeDirectory, const FileExists& fileExists) {
    // Compares by subtraction, so a huge location and length cannot overflow; a length beyond the
    // text makes the right side negative and is refused too.
    if (location < 0 || length <= 0 || location > static_cast<std::int64_t>(text.size()) - length) {
        return std::nullopt;
    }
    std::u16string_view candidate =
        text.substr(static_cast<std::size_t>(location), static_cast<std::size_t>(length));
    // The location moves along with the trimmed front so that the reported range still matches the
    // row. A stretch of nothing but punctuation ends here.
    while (!candidate.empty() && isOneOf(candidate.front(), kLeadingPunctuation)) {
        if (candidate.size() == 1) return std::nullopt;
        candidate.remove_prefix(1);
        ++location;
    }
    // A closing parenthesis that ends a "(line,column)" suffix is not punctuation.
    while (!candidate.empty() && isOneOf(candidate.back(), kTrailingPunctuation) &&
           !endsWithParenthesisedSuffix(candidate)) {
        if (candidate.size() == 1) return std::nullopt;
        candidate.remove_suffix(1);
    }
    Hit hit;
    // "src/a.c:12:5" leaves the name "src/a.c", so the range covers 7 units and not 12.
    if (const std::optional<Suffix> suffix = findSuffix(candidate)) {
        candidate = candidate.substr(0, static_cast<std::size_t>(suffix->start));
        hit.line = suffix->line;
        hit.column = suffix->column;
    }
    // A bare ":12" leaves an empty name here. Text with a URL scheme is left to be something other
    // than a path.
    if (candidate.empty() || candidate == u"." || candidate == u".." ||
        candidate.find(u"://") != std::u16string_view::npos) {
        return std::nullopt;
    }
    // Set once from the whole name: a hit on "src/x.c" for the text "a/src/x.c" still covers the
    // "a/".
    hit.range = {location, static_cast<std::int64_t>(candidate.size())};
    for (const std::u16string_view variant : variants(candidate)) {
        // An empty variant would name the working directory itself.
        if (variant.empty()) continue;
        const std::optional<std::string> path = resolve(variant, workingDirectory, homeDirectory);
        if (!path) continue;
        const std::optional<bool> isDirectory = fileExists(*path);
        if (!isDirectory) continue;
        hit.path = *path;
        hit.isDirectory = *isDirectory;
        return hit;
    }
    return std::nullopt;
}

std::optional<Hit> detect(std::u16string_view text, std::int64_t offset,
                          const std::optional<std::string>& workingDirectory,
                          const std::string& homeDirectory, const FileExists& fileExists) {
    const auto n = static_cast<std::int64_t>(text.size());
    // Refusing whitespace here guarantees that the token search below finds the token holding the
    // offset.
    if (offset < 0 || offset >= n || isWhitespace(text[static_cast<std::size_t>(offset)]))
        return std::nullopt;
    auto unit = [&](std::int64_t i) { return text[static_cast<std::size_t>(i)]; };

    std::vector<Token> candidates;
    // On a delimiter such as a quote there is no sub-token, and the search starts with the whole
    // token.
    if (!isDelimiter(unit(offset))) {
        std::int64_t start = offset;
        while (start > 0 && !isDelimiter(unit(start - 1))) --start;
        std::int64_t end = offset;
        while (end + 1 < n && !isDelimiter(unit(end + 1))) ++end;
        candidates.push_back({start, end - start + 1});
    }
    const std::vector<Token> all = tokens(text);
    const auto k = static_cast<std::size_t>(
        std::find_if(all.begin(), all.end(), [&](const Token& t) { return offset < t.end(); }) -
        all.begin());
    candidates.push_back(all[k]);

    std::vector<Token> spans;
    // Spans always include token k. With k = 5, l runs from 2 to 5: l = 2 allows only m = 5, while
    // l = 5 allows m = 6 to 8 if those tokens exist.
    for (std::size_t l = k >= kSpanTokens - 1 ? k - (kSpanTokens - 1) : 0; l <= k; ++l) {
        for (std::size_t m = std::max(k, l + 1); m <= std::min(l + kSpanTokens - 1, all.size() - 1);
             ++m) {
            bool joined = true;
            // Tokens join only across exactly one whitespace unit; two spaces, as between listing
            // columns, break the span.
            for (std::size_t t = l + 1; t <= m && joined; ++t)
                joined = all[t].location == all[t - 1].end() + 1;
            if (joined) spans.push_back({all[l].location, all[m].end() - all[l].location});
        }
    }
    // Length is counted in code units, and the stable sort keeps the leftmost span first among
    // equals.
    std::stable_sort(spans.begin(), spans.end(),
                     [](const Token& a, const Token& b) { return a.length > b.length; });
    candidates.insert(candidates.end(), spans.begin(), spans.end());

    for (const Token& candidate : candidates) {
        if (auto hit = evaluate(text, candidate.location, candidate.length, workingDirectory,
                                homeDirectory, fileExists)) {
            return hit;
        }
    }
    return std::nullopt;
}

}  // namespace TermEngine::PathDetector
