#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "ai-core/validation/NumericToken.h"

namespace VarekAICore {

// The words and unit spellings the quantity parser reads, as tokenized text (lowercased,
// diacritic-folded). A plain value.
// Invariant: no unit pattern is empty or holds a boundary, and the patterns are ordered by token
// count, longest first, equal lengths in the order they were added.
struct AINumericLexicon {
    // The unit codes quantities carry; compared as exact texts, never converted into each other.
    struct Units {
        Units() = delete;
        static constexpr std::string_view percent = "%";
        static constexpr std::string_view kilometre = "km";
        static constexpr std::string_view metre = "m";
        static constexpr std::string_view kilometrePerHour = "km/h";
        static constexpr std::string_view kilowattHour = "kWh";
        static constexpr std::string_view kilowatt = "kW";
        static constexpr std::string_view wattHour = "Wh";
        static constexpr std::string_view minute = "min";
        static constexpr std::string_view second = "s";
        static constexpr std::string_view euro = "EUR";
        static constexpr std::string_view euroCent = "cEUR";
        static constexpr std::string_view degreeCelsius = "\u00B0C";
        static constexpr std::string_view volt = "V";
        static constexpr std::string_view ampere = "A";
    };

    struct UnitPattern {
        std::vector<NumericToken> pattern;
        std::string unit;
        bool operator==(const UnitPattern&) const = default;
    };

    using Values = std::unordered_map<std::string, double>;
    using Words = std::unordered_set<std::string>;

    Values smallNumbers;
    Words hundredWords;
    Words thousandWords;
    Values weakNumbers;
    Values approximations;
    Values ordinals;
    Words hourWords;
    std::vector<UnitPattern> unitPatterns;

    // The French and English lexicon, built once on first use; each call returns a copy.
    static AINumericLexicon standard();

    // A lexicon with the spellings' token patterns (boundaries dropped, empty ones skipped) added
    // to the unit patterns, re-sorted stably by token count, longest first.
    AINumericLexicon adding(std::string_view unit, const std::vector<std::string>& spellings) const;
};

}  // namespace VarekAICore
