// The contents of highlights.toml: the enabled presets, the user's own rules and whether panes
// are tinted on the alternate screen; its reading and checking, the rewriting of its presets line
// for the menu, and the template a new file starts from.
//
// Invariants: a configuration returned by parse compiled successfully, so its active rules pass
// every check of HighlightMatcher; presets hold no duplicates.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "OmbryLibrary/config/HighlightMatcher.h"
#include "OmbryLibrary/config/HighlightRule.h"

namespace OmbryLibrary {

struct HighlightConfiguration {
    static constexpr const char* fileName = "highlights.toml";
    static constexpr std::size_t maximumBytes = 65536;
    static constexpr float defaultOpacity = 0.3f;
    static constexpr float minimumOpacity = 0.05f;
    static constexpr float maximumOpacity = 0.6f;
    // The twelve lines written when the file is first created.
    static const std::string_view templateText;

    std::vector<HighlightPreset> presets;
    std::vector<HighlightRule> rules;
    bool applyInAlternateScreen = false;

    bool operator==(const HighlightConfiguration&) const = default;

    // The rules of each enabled preset in presets order, then the user's rules.
    std::vector<HighlightRule> activeRules() const;

    // Reads and checks the file's text in a fixed order (size, TOML, version, presets, rules,
    // then the matcher's checks); throws HighlightRulesError on the first problem. The matcher
    // built for the check is handed out when asked for (none without active rules).
    static HighlightConfiguration parse(std::string_view text,
                                        std::shared_ptr<HighlightMatcher>* compiled = nullptr);

    // The text with its one presets line listing the wanted presets, comment kept; added before
    // the first table when there is none. Throws the text's own parse error, or invalid when the
    // line cannot be rewritten safely (proved by parsing the result).
    static std::string replacingPresets(const std::vector<HighlightPreset>& wanted,
                                        std::string_view text);
};

}  // namespace OmbryLibrary
