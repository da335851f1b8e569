/*
 * Translates risk levels and flags between their enum values, the labels shown to people and the
 * raw forms used in JSON. Labels go one way only, while raw values can be read back, and input
 * that is not recognised gives an empty optional.
 */
#include "OmbryLibrary/safety/RiskLevel.h"

namespace OmbryLibrary {

std::string_view label(RiskLevel level) {
    switch (level) {
        case RiskLevel::readOnly: return "Read only";
        case RiskLevel::safe: return "Safe";
        case RiskLevel::write: return "Writes";
        case RiskLevel::destructive: return "Destructive";
    }
    // Reached only for a value that is none of the enumerators.
    return {};
}

int rawValue(RiskLevel level) { return static_cast<int>(level); }

std::optional<RiskLevel> riskLevel(std::int64_t raw) {
    // The check must come before the cast: the enum is stored in 8 bits, so 256 would wrap to 0
    // and pass as read only.
    if (raw < 0 || raw > 3) return std::nullopt;
    return static_cast<RiskLevel>(raw);
}

std::string_view label(RiskFlag flag) {
    switch (flag) {
        case RiskFlag::network: return "Network";
        case RiskFlag::sensitiveRead: return "Reads secrets";
        case RiskFlag::privileged: return "Administrator";
        case RiskFlag::interpreter: return "Runs code from text";
        case RiskFlag::opaque: return "Cannot be checked";
    }
    return {};
}

// These texts are what toJSON writes and riskFlag looks for, so changing one makes JSON written
// earlier unreadable.
std::string_view rawValue(RiskFlag flag) {
    switch (flag) {
        case RiskFlag::network: return "network";
        case RiskFlag::sensitiveRead: return "sensitiveRead";
        case RiskFlag::privileged: return "privileged";
        case RiskFlag::interpreter: return "interpreter";
        case RiskFlag::opaque: return "opaque";
    }
    return {};
}

std::optional<RiskFlag> riskFlag(std::string_view raw) {
    // Compares exactly, including case, and finds only flags listed in allRiskFlags.
    for (const auto flag : allRiskFlags) {
        if (rawValue(flag) == raw) return flag;
    }
    return std::nullopt;
}

std::vector<RiskFlag> RiskFlags::sorted() const {
    // The table must stay in alphabetical order of the raw texts and name every flag, since a flag
    // missing here would be left out of the result.
    static constexpr std::array<RiskFlag, 5> byRawValue{RiskFlag::interpreter, RiskFlag::network,
                                                        RiskFlag::opaque, RiskFlag::privileged,
                                                        RiskFlag::sensitiveRead};
    std::vector<RiskFlag> flags;
    for (const auto flag : byRawValue) {
        if (contains(flag)) flags.push_back(flag);
    }
    return flags;
}

}  // namespace OmbryLibrary
