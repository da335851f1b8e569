// The environment a saved host belongs to: none, development, staging, production, or a custom
// one with a label and a colour typed by the user. It drives the pane tint, the badge and the
// production paste guard.
// Invariants: only a custom environment carries a label and a colour; the colour is kept as
// typed and normalised only when read (normalizedHex).
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace OmbryLibrary {

class HostEnvironment {
public:
    enum class Kind { none, development, staging, production, custom };

    // Characters of a custom label shown in the badge.
    static constexpr std::size_t badgeLength = 12;

    HostEnvironment() = default;
    static HostEnvironment none() { return HostEnvironment(Kind::none); }
    static HostEnvironment development() { return HostEnvironment(Kind::development); }
    static HostEnvironment staging() { return HostEnvironment(Kind::staging); }
    static HostEnvironment production() { return HostEnvironment(Kind::production); }
    static HostEnvironment custom(std::string label, std::string colorHex);

    Kind kind() const { return kind_; }
    // Empty unless custom.
    const std::string& label() const { return label_; }
    const std::string& customColor() const { return color_; }

    // "DEV", "STAGING", "PROD"; a custom label's first 12 characters upper-cased; nothing for
    // none or an empty label.
    std::optional<std::string> badge() const;
    // Six upper-case hex digits: fixed for the three named environments, the normalised colour
    // of a custom one; nothing for none or a colour that does not normalise.
    std::optional<std::string> colorHex() const;
    // The colour as red, green and blue fractions.
    std::optional<std::array<double, 3>> rgb() const;
    // Production, or a custom environment whose label, lower-cased, contains "prod".
    bool isProduction() const;

    // Drops one leading "#"; the rest upper-cased when it is exactly six hex digits.
    static std::optional<std::string> normalizedHex(std::string_view text);

    friend bool operator==(const HostEnvironment&, const HostEnvironment&) = default;

private:
    explicit HostEnvironment(Kind kind) : kind_(kind) {}

    Kind kind_ = Kind::none;
    std::string label_;
    std::string color_;
};

}  // namespace OmbryLibrary
