#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "TermEngine/tracking/CommandOutcome.h"

namespace TermEngine {

// The texts of a folded block's summary row: «▸ 1,204 lines · exit 1 · 2 min 05 s».
// Locales are ICU locale names ("en_US", "de_DE"); an empty name is the process's default.
namespace FoldSummary {

// Four format strings, each with one "%@" placeholder.
struct Templates {
    std::string line = "%@ line";
    std::string lines = "%@ lines";
    std::string folded = "%@ folded — click to unfold";
    std::string exit = "exit %@";

    friend bool operator==(const Templates&, const Templates&) = default;
};

struct Label {
    std::string text;
    // Offsets in Unicode scalars of `text`: the exit-code part when the code is not 0.
    std::optional<std::pair<std::int64_t, std::int64_t>> failureRange;

    friend bool operator==(const Label&, const Label&) = default;
};

// "1,204 lines" with the locale's grouping; the `line` template for exactly 1.
std::string countText(std::int64_t lines, std::string_view locale, const Templates& templates);
// "42.5 s", "2 min 05 s", "1 h 05 min"; negative and NaN count as 0.
std::string durationText(double seconds, std::string_view locale);
Label label(std::int64_t lines, const std::optional<CommandOutcome>& outcome,
            std::string_view locale, const Templates& templates);

}  // namespace FoldSummary

}  // namespace TermEngine
