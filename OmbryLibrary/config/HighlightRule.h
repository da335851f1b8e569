// A highlight rule: a named ICU regular expression and the tint (straight RGB and opacity) drawn
// behind the text it matches. The built-in presets are fixed lists of such rules.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace OmbryLibrary {

struct HighlightRule {
    std::string name;
    std::string pattern;
    // Red, green, blue (0 to 1) and the tint's opacity.
    std::array<float, 4> color{};

    bool operator==(const HighlightRule&) const = default;
};

// The presets in menu order (also the order of allCases()).
enum class HighlightPreset { logs, network, identifiers };

struct HighlightPresets {
    static const std::vector<HighlightPreset>& allCases();
    static std::string_view rawValue(HighlightPreset preset);
    static std::optional<HighlightPreset> fromRawValue(std::string_view raw);
    // The menu title, e.g. "Log Levels (ERROR, WARN, INFO)".
    static std::string_view title(HighlightPreset preset);
    static const std::vector<HighlightRule>& rules(HighlightPreset preset);
};

}  // namespace OmbryLibrary
