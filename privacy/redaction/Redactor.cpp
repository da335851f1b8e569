// The redaction rules, their matching over UTF-16 text, the preview with private-key blocks
// hidden line for line, and masked screen positions.
#include "privacy/redaction/Redactor.h"

#include <unicode/brkiter.h>
#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <mutex>

#include "privacy/redaction/CompiledPattern.h"

namespace TermPrivacy {

// The rules of one Redactor and its spare matchers. make fills the list before the Redactor
// exists; afterwards it is only read, while the pool changes under its lock.
struct Redactor::Rules {
    struct Rule {
        // A matcher points to its pattern without owning it, so the pattern must outlive the
        // matchers made from it.
        std::shared_ptr<const CompiledPattern> pattern;
        // The capture group to hide, 0 for the whole match. With group 1 a setting keeps its name
        // and loses only its value.
        int group = 0;
        bool caseInsensitive = false;
        // Literals one of which every match holds (lower case for a case-insensitive rule).
        std::vector<std::u16string> needles;
    };
    // One matcher per rule; a set is used by one caller at a time.
    using Matchers = std::vector<std::unique_ptr<icu::RegexMatcher>>;

    // Position i here belongs to position i in each matcher set, so the list must not change once
    // a set has been made.
    std::vector<Rule> list;
    // Matcher sets handed back after use, so matching does not build matchers every time.
    // Declared after the rules: the matchers go before the patterns they point to.
    mutable std::mutex poolLock;
    // Mutable, as is the lock, because matching is const for the caller and still borrows and
    // returns sets.
    mutable std::vector<Matchers> pool;

    // Hands over a spare set or builds a new one. The lock is released before building, so a slow
    // build does not hold up other callers, and no caller waits for a set to come back.
    Matchers take() const {
        {
            std::lock_guard guard(poolLock);
            if (!pool.empty()) {
                Matchers matchers = std::move(pool.back());
                pool.pop_back();
                return matchers;
            }
        }
        Matchers matchers;
        for (const Rule& rule : list) {
            UErrorCode status = U_ZERO_ERROR;
            std::unique_ptr<icu::RegexMatcher> matcher(rule.pattern->regex().matcher(status));
            // A matcher that could not be made leaves a null in its place; skipping it would shift
            // the later ones onto the wrong rules. matchRanges passes over the null.
            matchers.push_back(U_FAILURE(status) ? nullptr : std::move(matcher));
        }
        return matchers;
    }
    // The set must no longer point to a caller's text when it comes here. Beyond the limit it is
    // simply destroyed.
    void giveBack(Matchers matchers) const {
        std::lock_guard guard(poolLock);
        if (pool.size() < kPooledMatcherSets) pool.push_back(std::move(matchers));
    }
    // Limits what is kept, not how many can match at once: with ten callers, ten sets exist and at
    // most eight stay in the pool.
    static constexpr std::size_t kPooledMatcherSets = 8;
};

namespace {

// A rule's pattern, and literals one of which every match contains ("|"-separated, matched
// in the rule's letter case; empty: none), so texts without any of them skip the expression.
struct PatternText {
    const char* pattern;
    bool caseInsensitive;
    int group;
    // A new alternative in a pattern needs its literal here as well. mayMatch skips the expression
    // when no literal occurs, so the new matches would be lost silently. One literal may serve
    // several alternatives, as "passw" does for PASSWORD and PASSWD.
    const char* needles = "";
};

// Credentials, in rule order.
const PatternText kSecretRules[] = {
    {R"(\b[A-Za-z0-9_]*(?:TOKEN|SECRET|PASSWORD|PASSWD|API_?KEY|ACCESS_?KEY|PRIVATE_?KEY|CREDENTIALS?)[A-Za-z0-9_]*["']?\s*[=:]\s*["']?([^\s"',;]+))",
     true, 1, "token|secret|passw|api_key|apikey|access_key|accesskey|private_key|privatekey|credential"},
    {R"(--?(?:password|passwd|token|api-key|apikey|secret|auth)(?:=|\s+)["']?([^\s"']+))", true, 1, "password|passwd|token|api-key|apikey|secret|auth"},
    {R"(\bbearer\s+([A-Za-z0-9._~+/=-]{8,}))", true, 1, "bearer"},
    {R"(://[^/\s:@]+:([^/\s@]+)@)", false, 1, "://"},
    // Proposal tokens of the agent bridge.
    {R"(ombry-proposal-[0-9a-f]{64})", true, 0, "ombry-proposal-"},
    // Secret, publishable and restricted API keys.
    {R"(\b(?:sk|pk|rk)-[A-Za-z0-9_-]{16,})", false, 0, "sk-|pk-|rk-"},
    {R"(\b(?:gh[pousr]_[A-Za-z0-9]{20,}|github_pat_[A-Za-z0-9_]{20,}))", false, 0, "ghp_|gho_|ghu_|ghs_|ghr_|github_pat_"},
    {R"(\b(?:AKIA|ASIA)[0-9A-Z]{16}\b)", false, 0, "AKIA|ASIA"},
    {R"(\bxox[baprs]-[A-Za-z0-9-]{10,})", false, 0, "xox"},
    {R"(\bAIza[0-9A-Za-z_-]{35})", false, 0, "AIza"},
    {R"(\beyJ[A-Za-z0-9_-]{8,}\.[A-Za-z0-9_-]{8,}\.[A-Za-z0-9_-]{8,})", false, 0, "eyJ"},
    {R"(-----(?:BEGIN|END) [A-Z ]*PRIVATE KEY-----)", false, 0, "PRIVATE KEY-----"},
    {R"(^\s*(?=[A-Za-z0-9+/]*[A-Z])(?=[A-Za-z0-9+/]*[a-z])(?=[A-Za-z0-9+/]*\d)[A-Za-z0-9+/]{40,}={0,2}\s*$)", false, 0},
};

// One group of an IPv6 address, pasted between the raw string pieces below by literal
// concatenation.
#define OMBRY_IPV6_GROUP "[0-9A-Fa-f]{1,4}"
const PatternText kNetworkRules[] = {
    {R"(\b(?:25[0-5]|2[0-4]\d|1\d\d|[1-9]?\d)(?:\.(?:25[0-5]|2[0-4]\d|1\d\d|[1-9]?\d)){3}\b)", false, 0, "."},
    {R"(\b(?:[0-9A-Fa-f]{2}[:-]){5}[0-9A-Fa-f]{2}\b)", false, 0, ":|-"},
    {R"((?<![\w:])(?:(?:)" OMBRY_IPV6_GROUP R"(:){7})" OMBRY_IPV6_GROUP R"(|(?:)" OMBRY_IPV6_GROUP
     R"(:){1,6}:(?:)" OMBRY_IPV6_GROUP R"((?::)" OMBRY_IPV6_GROUP R"(){0,5})?|::)" OMBRY_IPV6_GROUP
     R"((?::)" OMBRY_IPV6_GROUP R"(){0,6})(?![\w:]))",
     false, 0, "::|:"},
};
#undef OMBRY_IPV6_GROUP

// The domain needs a dot and at least two letters after it, so "user@host" is not matched.
const PatternText kEmailRule{R"([A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,})", false, 0, "@"};

// Null when the pattern does not compile; make then leaves the rule out of the list.
std::shared_ptr<const CompiledPattern> compile(const icu::UnicodeString& pattern,
                                               bool caseInsensitive) {
    auto compiled = CompiledPattern::compile(pattern, caseInsensitive);
    if (!compiled) return nullptr;
    return std::make_shared<const CompiledPattern>(std::move(*compiled));
}

// Wraps the characters without copying them: the view's text must stay alive and unchanged as long
// as the result is used. The false says that no terminating zero is promised.
icu::UnicodeString unicode(std::u16string_view text) {
    return icu::UnicodeString(false, text.data(), static_cast<std::int32_t>(text.size()));
}

// Copies the UTF-16 units one for one, so positions stay the same.
std::u16string utf16(const icu::UnicodeString& text) {
    return std::u16string(text.getBuffer(), text.getBuffer() + text.length());
}

// Tab and the Unicode space separators, which include the no-break space. Line breaks are control
// characters and stay.
bool trimmable(UChar32 c) { return c == '\t' || u_charType(c) == U_SPACE_SEPARATOR; }

// Steps by whole code points, so a surrogate pair is not cut in two. A word of spaces only moves
// start up to end and comes out empty.
icu::UnicodeString trimmed(const icu::UnicodeString& word) {
    std::int32_t start = 0;
    std::int32_t end = word.length();
    while (start < end && trimmable(word.char32At(start))) start = word.moveIndex32(start, 1);
    while (end > start) {
        const std::int32_t before = word.moveIndex32(end, -1);
        if (!trimmable(word.char32At(before))) break;
        end = before;
    }
    return icu::UnicodeString(word, start, end - start);
}

// Counts characters as a reader sees them: an "e" followed by a combining accent is one. Each call
// of next() gives the boundary after one character, so empty text counts 0. Without a break
// iterator, code points are counted instead.
std::int32_t graphemeCount(const icu::UnicodeString& text) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> breaks(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) return text.countChar32();
    breaks->setText(text);
    std::int32_t count = 0;
    for (std::int32_t at = breaks->next(); at != icu::BreakIterator::DONE; at = breaks->next()) ++count;
    return count;
}

// Every character that is not an ASCII letter or digit is escaped, so the word matches literally.
icu::UnicodeString escaped(const icu::UnicodeString& word) {
    icu::UnicodeString out;
    for (std::int32_t i = 0; i < word.length(); ++i) {
        const char16_t c = word[i];
        // Units from 0x80 up also pass unescaped: they are not pattern syntax, and a backslash
        // before each unit would split a surrogate pair. "a.b" becomes "a\.b".
        const bool plain = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c >= 0x80;
        if (!plain) out.append(u'\\');
        out.append(c);
    }
    return out;
}

// The caller's words as one case-insensitive alternation, longest first; absent without words.
std::optional<icu::UnicodeString> wordPattern(const ScreenshotRedaction& options) {
    std::vector<icu::UnicodeString> words;
    auto add = [&](const std::string& text) {
        const icu::UnicodeString word = trimmed(icu::UnicodeString::fromUTF8(text));
        // Shorter words would also hit pieces of ordinary words and hide far too much.
        if (graphemeCount(word) < 3) return;
        if (std::find(words.begin(), words.end(), word) == words.end()) words.push_back(word);
    };
    // The identity words depend on their option; the caller's other words are always taken.
    if (options.identity) std::for_each(options.identityWords.begin(), options.identityWords.end(), add);
    std::for_each(options.words.begin(), options.words.end(), add);
    if (words.empty()) return std::nullopt;
    // An alternation takes the first alternative that fits, not the longest. With "port" before
    // "portal", the text "portal" would lose only its first four letters and "al" would stay
    // visible. Words of equal length keep their given order.
    std::stable_sort(words.begin(), words.end(), [](const icu::UnicodeString& a, const icu::UnicodeString& b) {
        return a.countChar32() > b.countChar32();
    });
    icu::UnicodeString pattern;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i > 0) pattern.append(u'|');
        pattern.append(escaped(words[i]));
    }
    return pattern;
}

// Splits at the bars: "AKIA|ASIA" gives two needles. An empty text gives none, which mayMatch
// reads as "cannot be ruled out". Each char is widened as it is, so the literals have to be ASCII.
std::vector<std::u16string> needlesOf(const PatternText& text) {
    std::vector<std::u16string> needles;
    std::string_view all = text.needles;
    while (!all.empty()) {
        const std::size_t bar = all.find('|');
        const std::string_view needle = all.substr(0, bar);
        needles.emplace_back(needle.begin(), needle.end());
        all = bar == std::string_view::npos ? std::string_view() : all.substr(bar + 1);
    }
    return needles;
}

// Whether the text can hold a match of the rule: one of its literals occurs (in the rule's
// letter case). Case-insensitive rules are only filtered over ASCII text, since ICU also folds
// some non-ASCII letters onto ASCII ones.
bool mayMatch(const std::vector<std::u16string>& needles, bool caseInsensitive, std::u16string_view text,
              std::u16string_view lowered, bool ascii) {
    // The Kelvin sign (U+212A), for one, matches the letter k without regard to case, but the
    // lowered text leaves it as it is, so a search for "token" would miss it.
    if (needles.empty() || (caseInsensitive && !ascii)) return true;
    const std::u16string_view haystack = caseInsensitive ? lowered : text;
    return std::any_of(needles.begin(), needles.end(),
                       [&](const std::u16string& needle) { return haystack.find(needle) != std::u16string_view::npos; });
}

// Looks for the two pieces separately, so the key type that may stand between them does not
// matter.
bool containsKeyBoundary(std::u16string_view line, std::u16string_view opening) {
    return line.find(opening) != std::u16string_view::npos && line.find(u"PRIVATE KEY-----") != std::u16string_view::npos;
}

}  // namespace

// Builds the rules the options ask for, in a fixed order: secrets, network, emails, then the
// caller's words. Nothing is returned when no rule is left, so an existing Redactor has at least
// one.
std::optional<Redactor> Redactor::make(const ScreenshotRedaction& options) {
    auto rules = std::make_shared<Rules>();
    auto append = [&](const PatternText& text) {
        if (auto pattern = compile(icu::UnicodeString::fromUTF8(text.pattern), text.caseInsensitive)) {
            // The needles are split once here and not at each search.
            rules->list.push_back(Rules::Rule{std::move(pattern), text.group, text.caseInsensitive, needlesOf(text)});
        }
    };
    if (options.secrets) std::for_each(std::begin(kSecretRules), std::end(kSecretRules), append);
    if (options.network) std::for_each(std::begin(kNetworkRules), std::end(kNetworkRules), append);
    if (options.emails) append(kEmailRule);
    if (const auto words = wordPattern(options)) {
        // The word rule has no needles, so its expression runs on every text.
        if (auto pattern = compile(*words, true)) rules->list.push_back(Rules::Rule{std::move(pattern), 0, true, {}});
    }
    if (rules->list.empty()) return std::nullopt;
    return Redactor(std::move(rules), options.secrets);
}

std::size_t Redactor::ruleCount() const { return rules_->list.size(); }

const std::optional<Redactor>& Redactor::defaults() {
    // Never destroyed, as secretsOnly.
    static const std::optional<Redactor>& shared =
        *new std::optional<Redactor>(make(ScreenshotRedaction{}));
    return shared;
}

// Built at the first call and shared from then on. Null when make gives nothing, so callers have
// to check.
const Redactor* Redactor::secretsOnly() {
    // Never destroyed: a queue that tests for secrets may still run at exit.
    static const std::optional<Redactor>& shared = *new std::optional<Redactor>([] {
        ScreenshotRedaction options;
        options.identity = false;
        return make(options);
    }());
    return shared ? &*shared : nullptr;
}

// Runs the rules one after another. The ranges count UTF-16 units and come in rule order: they are
// not sorted and may overlap, which redactLine settles for itself.
std::vector<Redactor::Range> Redactor::matchRanges(std::u16string_view text) const {
    std::vector<Range> ranges;
    const icu::UnicodeString subject = unicode(text);
    const bool ascii = std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x80; });
    // Only A to Z are lowered, one unit for one. This copy serves the search for needles; the
    // expressions run on the text itself.
    std::u16string lowered(text);
    for (char16_t& c : lowered) {
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + (u'a' - u'A'));
    }
    // The set belongs to this call alone until giveBack, so matching needs no lock.
    Rules::Matchers matchers = rules_->take();
    for (std::size_t i = 0; i < rules_->list.size(); ++i) {
        const Rules::Rule& rule = rules_->list[i];
        icu::RegexMatcher* matcher = matchers[i].get();
        if (matcher == nullptr || !mayMatch(rule.needles, rule.caseInsensitive, text, lowered, ascii)) continue;
        UErrorCode status = U_ZERO_ERROR;
        matcher->reset(subject);
        while (matcher->find(status) && U_SUCCESS(status)) {
            // A group that the pattern does not have would be an error in ICU, so the whole match
            // is taken instead.
            const int group = rule.group <= matcher->groupCount() ? rule.group : 0;
            const std::int32_t start = matcher->start(group, status);
            const std::int32_t end = matcher->end(group, status);
            // A start of -1 means that the group took no part in the match, and an empty range has
            // nothing to hide.
            if (U_FAILURE(status) || start < 0 || end <= start) continue;
            const Range range{start, end - start};
            // Two rules can find the same value: in "--password=abcdef" both the setting rule and
            // the option rule give location 11, length 6. It is kept once.
            if (std::find(ranges.begin(), ranges.end(), range) == ranges.end()) ranges.push_back(range);
        }
        // The matcher must not keep pointing at this call's text.
        static const icu::UnicodeString kNothing;
        // The empty text is static because the matcher goes on referring to its input while it
        // waits in the pool.
        matcher->reset(kNothing);
    }
    rules_->giveBack(std::move(matchers));
    return ranges;
}

// positions[i] is the screen position of the text's unit i. Units that share a position, such as a
// surrogate pair, fall together in the set.
std::set<std::int64_t> Redactor::maskedPositions(std::u16string_view text, std::span<const std::int64_t> positions) const {
    std::set<std::int64_t> masked;
    const auto count = static_cast<std::int64_t>(positions.size());
    for (const Range& range : matchRanges(text)) {
        // The part of a range beyond the positions is ignored: with 5 positions, a range at 3 of
        // length 4 masks entries 3 and 4.
        for (std::int64_t i = range.location; i < std::min(range.end(), count); ++i) {
            masked.insert(positions[static_cast<std::size_t>(i)]);
        }
    }
    return masked;
}

bool Redactor::containsSecrets(std::u16string_view text) {
    const Redactor* redactor = secretsOnly();
    return redactor != nullptr && !redactor->matchRanges(text).empty();
}

bool Redactor::containsSecrets(std::string_view utf8) {
    return containsSecrets(utf16(icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<std::int32_t>(utf8.size())))));
}

bool Redactor::startsKeyBlock(std::u16string_view line) { return containsKeyBoundary(line, u"-----BEGIN"); }

bool Redactor::endsKeyBlock(std::u16string_view line) { return containsKeyBoundary(line, u"-----END"); }

// Replaces what the rules find in one line; the text around it stays as it is.
std::u16string Redactor::redactLine(std::u16string_view line) const {
    std::vector<Range> ranges = matchRanges(line);
    // In order of their start, a range can only meet the last merged one, so a single pass is
    // enough.
    std::sort(ranges.begin(), ranges.end(), [](const Range& a, const Range& b) { return a.location < b.location; });
    std::vector<Range> merged;
    for (const Range& range : ranges) {
        // Ranges that merely touch are joined as well: location 4, length 6 and location 10,
        // length 3 become location 4, length 9 with one marker. The larger end is kept, so a range
        // inside another does not shorten it.
        if (!merged.empty() && merged.back().end() >= range.location) {
            const std::int64_t end = std::max(merged.back().end(), range.end());
            merged.back().length = end - merged.back().location;
        } else {
            merged.push_back(range);
        }
    }
    std::u16string out(line);
    // From the back, because the marker's length differs from what it replaces and would shift the
    // ranges after it.
    for (auto it = merged.rbegin(); it != merged.rend(); ++it) {
        out.replace(static_cast<std::size_t>(it->location), static_cast<std::size_t>(it->length), u"[REDACTED]");
    }
    return out;
}

// Gives the redacted text or, when it is too long or no rules exist, a marker in its place; it
// does not cut the text.
std::string Redactor::redactedPreview(std::string_view utf8, std::int64_t limit) {
    // ICU counts in 32-bit integers, so a longer text has to be refused before the cast below.
    if (utf8.size() > static_cast<std::size_t>(INT32_MAX)) return std::string(previewLimitMarker);
    const icu::UnicodeString text =
        icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<std::int32_t>(utf8.size())));
    // The limit counts UTF-16 units, not bytes, and a text of exactly that length still passes.
    if (limit <= 0 || text.length() > limit) return std::string(previewLimitMarker);
    const Redactor* redactor = secretsOnly();
    // Without rules nothing could be redacted, so the text is withheld as a whole.
    if (redactor == nullptr) return std::string(hiddenMarker);

    const std::u16string whole = utf16(text);
    std::u16string out;
    // Carried from line to line, as the lines inside a key block do not show by themselves that
    // they belong to one.
    bool insideKeyBlock = false;
    std::size_t start = 0;
    while (true) {
        const std::size_t newline = whole.find(u'\n', start);
        // Each line is matched alone. The patterns are compiled without the multiline option, so ^
        // and $ in the rule for long encoded lines mean the ends of the given text.
        const std::u16string_view line =
            std::u16string_view(whole).substr(start, newline == std::u16string::npos ? std::u16string::npos : newline - start);
        // A line of a key block becomes one marker, first and last line included, so the number of
        // lines does not change. A block that opens and closes on one line ends there; one that
        // does not close hides the rest of the text.
        if (insideKeyBlock || startsKeyBlock(line)) {
            out += u"[REDACTED]";
            insideKeyBlock = !endsKeyBlock(line);
        } else {
            out += redactor->redactLine(line);
        }
        // Leaves before a line break is added, so the output has as many breaks as the text: "a\n"
        // is the line "a", a break and an empty last line.
        if (newline == std::u16string::npos) break;
        out += u'\n';
        start = newline + 1;
    }
    std::string result;
    unicode(out).toUTF8String(result);
    return result;
}

}  // namespace TermPrivacy
