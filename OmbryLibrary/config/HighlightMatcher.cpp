// Compiling highlight rules with their safety checks, and searching one line.
#include "OmbryLibrary/config/HighlightMatcher.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <bitset>

#include "OmbryLibrary/config/HighlightPatternShape.h"
#include "OmbryLibrary/config/HighlightRulesError.h"
#include "OmbryLibrary/config/QuotedText.h"

namespace OmbryLibrary {

namespace {

using Patterns = HighlightMatcher::Patterns;

// Throws with the rule's name in front of the reason, as in: rule “hash” matches empty text. Each
// reason must therefore read on from the name.
[[noreturn]] void refuse(std::string_view name, std::string_view reason) {
    throw HighlightRulesError::invalid("rule " + curlyQuoted(name) + " " + std::string(reason));
}

// The nine timing probes, built once per process.
const std::vector<icu::UnicodeString>& timingProbes() {
    // The first seven probes repeat one unit 22 times and then end in "!" and U+0001, so the "a"
    // probe has 24 units and the "ab" probe 46. The odd tail makes a pattern that wants something
    // else after the run fail there, which drives it through its other ways of splitting the run.
    // The last two probes are longer, 181 and 205 units.
    static const std::vector<icu::UnicodeString> probes = [] {
        std::vector<icu::UnicodeString> built;
        for (const char16_t* unit : {u"a", u"x", u"0", u" ", u".", u"-", u"ab"}) {
            icu::UnicodeString probe;
            for (int i = 0; i < 22; ++i) probe.append(unit);
            probe.append(u"!\u0001");
            built.push_back(probe);
        }
        icu::UnicodeString words;
        for (int i = 0; i < 60; ++i) words.append(u"aa ");
        words.append(u"\u0001");
        built.push_back(words);
        icu::UnicodeString hex;
        for (int i = 0; i < 12; ++i) hex.append(u"0123456789abcdef-");
        hex.append(u"X");
        built.push_back(hex);
        return built;
    }();
    return probes;
}

// Counts the matches in the whole text; false when ICU gave up (time or stack limit).
bool countMatches(icu::RegexMatcher& matcher, const icu::UnicodeString& text) {
    // find() returns false both when no match is left and when the search failed, so only the
    // status tells the two apart. The matcher refers to text without copying it.
    UErrorCode status = U_ZERO_ERROR;
    matcher.reset(text);
    while (matcher.find(status) && U_SUCCESS(status)) {
    }
    return U_SUCCESS(status);
}

void limit(icu::RegexMatcher& matcher, std::int32_t steps = HighlightMatcher::lineSearchSteps) {
    UErrorCode status = U_ZERO_ERROR;
    matcher.setTimeLimit(steps, status);
    matcher.setStackLimit(HighlightMatcher::lineSearchStackBytes, status);
}

// One thread's ICU matchers for the patterns of the matchers it searched with lately; each
// entry keeps its patterns alive for as long as its matchers exist.
struct ThreadMatchers {
    static constexpr std::size_t entries = 4;
    struct Entry {
        std::uint64_t identity = 0;
        // Members are destroyed in reverse order, so this one must stay declared before the
        // matchers.
        std::shared_ptr<const Patterns> patterns;  // outlives the matchers below
        std::vector<std::unique_ptr<icu::RegexMatcher>> matchers;
    };
    std::vector<Entry> recent;

    // Entries are kept with the most recently used first. The key is the identity and not an
    // address, because a new matcher could be built at the address of a destroyed one whose entry
    // is still here. The returned reference holds until the next call on this thread, which may
    // move or drop entries.
    std::vector<std::unique_ptr<icu::RegexMatcher>>& of(
        std::uint64_t identity, const std::shared_ptr<const Patterns>& patterns) {
        for (std::size_t i = 0; i < recent.size(); ++i) {
            if (recent[i].identity != identity) continue;
            // Brings entry i to the front and shifts the ones before it back by one: with i = 2, A
            // B C D becomes C A B D.
            if (i != 0) std::rotate(recent.begin(), recent.begin() + i, recent.begin() + i + 1);
            return recent.front().matchers;
        }
        Entry entry{identity, patterns, {}};
        for (const auto& pattern : *patterns) {
            UErrorCode status = U_ZERO_ERROR;
            std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(status));
            // A matcher that could not be made stays in the list as null, so that a position in
            // the list remains the index of its rule.
            if (U_FAILURE(status)) matcher.reset();
            if (matcher) limit(*matcher);
            entry.matchers.push_back(std::move(matcher));
        }
        if (recent.size() >= entries) recent.pop_back();
        recent.insert(recent.begin(), std::move(entry));
        return recent.front().matchers;
    }
};

// Starts at 1, so the 0 of a default Entry belongs to no matcher. The atomic step gives matchers
// built on different threads different numbers.
std::atomic<std::uint64_t> nextIdentity{1};

}  // namespace

std::string HighlightMatcher::tooSlowMessage(std::string_view ruleName) {
    return "rule " + curlyQuoted(ruleName) + " is too slow (catastrophic backtracking?)";
}

// A throw leaves no object behind, so an existing matcher has one accepted pattern for each rule,
// in rule order. That shared index is what matches() relies on. An empty list of rules is
// accepted.
HighlightMatcher::HighlightMatcher(std::vector<HighlightRule> rules)
    : rules_(std::move(rules)), identity_(nextIdentity.fetch_add(1)) {
    auto compiled = std::make_shared<Patterns>();
    // The message spells the limit out and has to change together with maximumRules.
    if (rules_.size() > maximumRules) throw HighlightRulesError::invalid("more than 64 rules");
    for (const HighlightRule& rule : rules_) {
        const std::string& name = rule.name;
        if (rule.pattern.empty() || rule.pattern.size() > maximumPatternBytes)
            refuse(name, "has an empty or too long pattern");

        const icu::UnicodeString source = icu::UnicodeString::fromUTF8(rule.pattern);
        UParseError where{};
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::RegexPattern> pattern(
            icu::RegexPattern::compile(source, 0, where, status));
        if (U_FAILURE(status) || !pattern) refuse(name, "is not a valid regular expression");
        std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(status));
        if (U_FAILURE(status) || !matcher) refuse(name, "is not a valid regular expression");

        // Named because the matcher keeps referring to it during the search. A pattern like "a*"
        // is refused here, while "\b" passes, as empty text has no word boundary; its empty
        // matches are skipped in matches().
        const icu::UnicodeString emptyText;
        matcher->reset(emptyText);
        status = U_ZERO_ERROR;
        if (matcher->find(status) && U_SUCCESS(status)) refuse(name, "matches empty text");

        // Sized in code points: a character that takes two UTF-16 units becomes one element, so
        // the shape scan steps over whole characters.
        std::u32string characters(static_cast<std::size_t>(source.countChar32()), U'\0');
        status = U_ZERO_ERROR;
        source.toUTF32(reinterpret_cast<UChar32*>(characters.data()),
                       static_cast<int32_t>(characters.size()), status);
        if (HighlightPatternShape::repeatsRepeatedGroup(characters))
            refuse(name, "repeats a repeated group (catastrophic backtracking); simplify it");

        limit(*matcher, probeSearchSteps);
        // One clock runs across all probes of the rule. It is read only after a probe returns, so
        // the step limit set above is what ends a probe that would run on.
        const auto started = std::chrono::steady_clock::now();
        for (const icu::UnicodeString& probe : timingProbes()) {
            const bool finished = countMatches(*matcher, probe);
            if (!finished || std::chrono::steady_clock::now() - started > probeBudget)
                throw HighlightRulesError::invalid(tooSlowMessage(name));
        }
        compiled->push_back(std::move(pattern));
    }
    compiled_ = std::move(compiled);
    reportedSlow_ = std::make_unique<std::atomic<bool>[]>(rules_.size());
}

HighlightMatcher::~HighlightMatcher() = default;

std::vector<HighlightMatcher::Match> HighlightMatcher::matches(std::u16string_view line) const {
    std::vector<Match> found;
    if (line.empty() || compiled_->empty()) return found;
    // The cut acts as the end of the text, so "$" can match at unit 4096 of a longer line.
    const auto searched = static_cast<int32_t>(std::min(line.size(), searchedUnits));
    // Read-only alias of the line's first units: no copy.
    const icu::UnicodeString text(false, line.data(), searched);

    // An ICU matcher holds the state of its search, so threads cannot share one. The cache serves
    // all HighlightMatcher objects used on this thread, and the identity keeps them apart.
    thread_local ThreadMatchers threadMatchers;
    auto& matchers = threadMatchers.of(identity_, compiled_);

    // One bit per UTF-16 unit. The searched text is never longer than the set, so every match
    // position is a valid index.
    std::bitset<searchedUnits> claimed;
    for (std::size_t rule = 0; rule < matchers.size() && found.size() < maximumMatches; ++rule) {
        icu::RegexMatcher* matcher = matchers[rule].get();
        if (!matcher) continue;
        matcher->reset(text);
        std::vector<Match> ruleMatches;
        UErrorCode status = U_ZERO_ERROR;
        // The cap counts the matches of earlier rules too: with 510 found, this rule stops after
        // two more. Dropped matches do not count.
        while (found.size() + ruleMatches.size() < maximumMatches && matcher->find(status) &&
               U_SUCCESS(status)) {
            const int32_t start = matcher->start(status);
            const int32_t end = matcher->end(status);
            // Skipping an empty match cannot loop forever, because find() moves on after one by
            // itself. After a failure the next find() returns false and ends the loop.
            if (U_FAILURE(status) || end <= start) continue;
            bool overlaps = false;
            // The end is exclusive. If units 5 to 9 are claimed, a match from 8 to 12 is dropped,
            // and one starting at 10 is kept.
            for (int32_t i = start; i < end && !overlaps; ++i) overlaps = claimed.test(i);
            if (overlaps) continue;
            for (int32_t i = start; i < end; ++i) claimed.set(i);
            ruleMatches.push_back({start, end - start, rule});
        }
        // Clearing the bits lets later rules claim this text. Bits of earlier rules are not
        // touched, since accepted matches never share a unit.
        if (U_FAILURE(status)) {
            // Out of time or stack on this line: the rule yields nothing here.
            for (const Match& match : ruleMatches)
                for (auto i = match.location; i < match.location + match.length; ++i)
                    claimed.reset(static_cast<std::size_t>(i));
            // exchange() returns the old mark, so only the first of several threads reports. The
            // mark is set even when no report is installed.
            if (!reportedSlow_[rule].exchange(true) && slowRuleReport_)
                slowRuleReport_(rules_[rule]);
            continue;
        }
        found.insert(found.end(), ruleMatches.begin(), ruleMatches.end());
    }
    // The matchers must not keep referring to the line once it is gone.
    static const icu::UnicodeString nothing;
    for (auto& matcher : matchers)
        if (matcher) matcher->reset(nothing);
    // Kept matches are not empty and do not overlap, so no two locations are equal and an unstable
    // sort gives one fixed order.
    std::sort(found.begin(), found.end(),
              [](const Match& a, const Match& b) { return a.location < b.location; });
    return found;
}

}  // namespace OmbryLibrary
