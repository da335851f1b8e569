#pragma once

#include <functional>
#include <optional>
#include <string>

namespace VarekAICore {

// A value read from text with its unit code (one of AINumericLexicon::Units), or none for a bare
// number. Equality by floating-point value (so +0 equals -0) and unit.
struct AINumericQuantity {
    double value = 0;
    std::optional<std::string> unit;
    bool operator==(const AINumericQuantity&) const = default;
};

}  // namespace VarekAICore

template <>
struct std::hash<VarekAICore::AINumericQuantity> {
    std::size_t operator()(const VarekAICore::AINumericQuantity& quantity) const noexcept {
        double value = quantity.value == 0 ? 0.0 : quantity.value;  // -0 hashes as +0
        return std::hash<double>()(value) * 31 +
               std::hash<std::optional<std::string>>()(quantity.unit);
    }
};
