// The compiled form of a list of highlight rules and the search of one line of text with it.
//
// Invariants: immutable once built (apart from the once-only slow-rule marks), so one matcher is
// shared by the main thread and every pane's render queue; each thread searches with its own ICU
// matchers. Every rule passed the checks below: at most 64 rules, a pattern of 1 to 1,024 UTF-8
// bytes that compiles, matches nothing in the empty text, repeats no repeated group and finishes
// the nine timing probes within 50 milliseconds in all.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "OmbryLibrary/config/HighlightRule.h"

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class RegexPattern;
U_NAMESPACE_END

namespace OmbryLibrary {

class HighlightMatcher {
  public:
    static constexpr std::size_t maximumRules = 64;
    static constexpr std::size_t maximumPatternBytes = 1024;
    // All nine probes of one rule together.
    static constexpr std::chrono::milliseconds probeBudget{50};
    // Only the first this many UTF-16 units of a line are searched ...
    static constexpr std::size_t searchedUnits = 4096;
    // ... and a line yields at most this many matches.
    static constexpr std::size_t maximumMatches = 512;
    // ICU's work limit for one search of one line by one rule, in its steps of about ten
    // thousand matching operations (a few milliseconds), and its backtracking stack limit.
    static constexpr std::int32_t lineSearchSteps = 4;
    static constexpr std::int32_t lineSearchStackBytes = 1 << 20;
    // A safety stop for the timing probes, far beyond what the probe budget allows, so a runaway
    // pattern is refused as too slow instead of stalling the compile.
    static constexpr std::int32_t probeSearchSteps = 2000;

    struct Match {
        std::int64_t location = 0;  // UTF-16 units
        std::int64_t length = 0;
        std::size_t rule = 0;  // index into rules()
        bool operator==(const Match&) const = default;
    };

    // Compiles and checks the rules in order; throws HighlightRulesError::invalid on the first
    // rule that fails.
    explicit HighlightMatcher(std::vector<HighlightRule> rules);
    ~HighlightMatcher();
    HighlightMatcher(const HighlightMatcher&) = delete;
    HighlightMatcher& operator=(const HighlightMatcher&) = delete;

    const std::vector<HighlightRule>& rules() const { return rules_; }

    // The matches of one line, sorted by location. Earlier rules claim their text first; a later
    // match overlapping claimed text is dropped whole; empty matches are ignored. A rule whose
    // search of this line runs out of ICU's time or stack limit yields nothing for the line.
    std::vector<Match> matches(std::u16string_view line) const;

    // Told, once per rule and from the searching thread, that the rule ran out of its limit on
    // some line. Set before the matcher is shared.
    using SlowRuleReport = std::function<void(const HighlightRule& rule)>;
    void setSlowRuleReport(SlowRuleReport report) { slowRuleReport_ = std::move(report); }
    // The sentence for a rule that ran out of its limit.
    static std::string tooSlowMessage(std::string_view ruleName);

    using Patterns = std::vector<std::unique_ptr<icu::RegexPattern>>;

  private:
    std::vector<HighlightRule> rules_;
    // Shared with the per-thread matcher caches, which may outlive this matcher.
    std::shared_ptr<const Patterns> compiled_;
    std::unique_ptr<std::atomic<bool>[]> reportedSlow_;
    SlowRuleReport slowRuleReport_;
    // Distinguishes this matcher in the per-thread cache of ICU matchers.
    std::uint64_t identity_;
};

}  // namespace OmbryLibrary
