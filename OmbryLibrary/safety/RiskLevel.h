// The vocabulary of a command judgement: how much a command changes (RiskLevel) and the special
// concerns it raises (RiskFlag), with their labels, raw values and a small set of flags.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace OmbryLibrary {

// Ordered by raw value: a higher level is a bigger risk.
enum class RiskLevel : std::uint8_t { readOnly = 0, safe = 1, write = 2, destructive = 3 };

inline constexpr std::array<RiskLevel, 4> allRiskLevels{RiskLevel::readOnly, RiskLevel::safe,
                                                        RiskLevel::write, RiskLevel::destructive};

std::string_view label(RiskLevel level);
int rawValue(RiskLevel level);
// Nothing for a number outside 0 to 3.
std::optional<RiskLevel> riskLevel(std::int64_t raw);

// Declared in storage order; sorted order is by raw text (see RiskFlags::sorted).
enum class RiskFlag : std::uint8_t { network, sensitiveRead, privileged, interpreter, opaque };

inline constexpr std::array<RiskFlag, 5> allRiskFlags{RiskFlag::network, RiskFlag::sensitiveRead,
                                                      RiskFlag::privileged, RiskFlag::interpreter,
                                                      RiskFlag::opaque};

std::string_view label(RiskFlag flag);
std::string_view rawValue(RiskFlag flag);
// Nothing for any text other than a flag's raw value.
std::optional<RiskFlag> riskFlag(std::string_view raw);

// A set of flags.
class RiskFlags {
  public:
    RiskFlags() = default;
    RiskFlags(std::initializer_list<RiskFlag> flags) {
        for (const auto flag : flags) insert(flag);
    }

    void insert(RiskFlag flag) { bits_ |= bit(flag); }
    void insert(RiskFlags other) { bits_ |= other.bits_; }
    bool contains(RiskFlag flag) const { return (bits_ & bit(flag)) != 0; }
    bool empty() const { return bits_ == 0; }
    // The flags in ascending order of their raw values (interpreter, network, opaque,
    // privileged, sensitiveRead).
    std::vector<RiskFlag> sorted() const;

    friend bool operator==(RiskFlags, RiskFlags) = default;

  private:
    static constexpr std::uint8_t bit(RiskFlag flag) {
        return static_cast<std::uint8_t>(1U << static_cast<unsigned>(flag));
    }
    std::uint8_t bits_ = 0;
};

}  // namespace OmbryLibrary
