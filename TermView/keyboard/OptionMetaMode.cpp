/*
 * Converts the mode to and from its stored name through one shared table, and decides from the
 * held Alt keys whether Meta applies.
 */
#include "TermView/keyboard/OptionMetaMode.h"

#include <array>
#include <utility>

namespace TermView {
namespace {

// Both conversions search this table, so a new mode needs an entry here and a case in allowsMeta.
constexpr std::array<std::pair<OptionMetaMode, std::string_view>, 4> names{{
    {OptionMetaMode::off, "off"},
    {OptionMetaMode::left, "left"},
    {OptionMetaMode::right, "right"},
    {OptionMetaMode::both, "both"},
}};

}  // namespace

std::string_view rawValue(OptionMetaMode mode) {
    for (const auto& [value, name] : names) {
        if (value == mode) return name;
    }
    // Reached only by a value outside the enumeration.
    return "off";
}

std::optional<OptionMetaMode> optionMetaModeFromRawValue(std::string_view raw) {
    for (const auto& [value, name] : names) {
        if (name == raw) return value;
    }
    return std::nullopt;
}

bool allowsMeta(OptionMetaMode mode, bool leftAltDown, bool rightAltDown) {
    switch (mode) {
        case OptionMetaMode::off:
            return false;
        case OptionMetaMode::left:
            // With both Alt keys held, left and right both refuse; only the both mode accepts.
            return leftAltDown && !rightAltDown;
        case OptionMetaMode::right:
            return rightAltDown && !leftAltDown;
        case OptionMetaMode::both:
            return leftAltDown || rightAltDown;
    }
    return false;
}

}  // namespace TermView
