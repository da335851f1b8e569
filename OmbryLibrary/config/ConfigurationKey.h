// The eighteen settings of the settings file: each key's TOML path (a table and a key in it),
// its user-defaults name, its kind, its default and its allowed values, and the reading of a
// value's text for the key.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "OmbryLibrary/config/ConfigurationValue.h"

namespace OmbryLibrary {

class ConfigurationKey {
public:
    enum Case : std::uint8_t {
        fontSize,
        bidi,
        copyOnSelect,
        remoteClipboard,
        shellIntegration,
        optionAsMeta,
        historyEnabled,
        historyImport,
        historyRetention,
        predictionEnabled,
        predictionLocalModel,
        predictionLocalModelFile,
        notificationContent,
        pasteRiskWarnings,
        paneTitleBar,
        fontFamily,
        colorTheme,
        confirmClose,
    };
    static constexpr std::size_t count = 18;

    // fontSize: 6 to 72; historyRetention: 1 to 3650 days.
    static constexpr double minimumFontSize = 6.0;
    static constexpr double maximumFontSize = 72.0;
    static constexpr std::int64_t minimumRetentionDays = 1;
    static constexpr std::int64_t maximumRetentionDays = 3650;
    // A text setting names a file: empty (none) or an absolute path of at most this many bytes,
    // without NUL.
    static constexpr std::size_t maximumPathBytes = 4096;
    // fontFamily: empty (the terminal's own font) or a family name of at most this many bytes
    // without control characters. colorTheme: empty (the built-in colours) or the name of a file
    // in the themes folder, at most this many bytes, without "/" or control characters.
    static constexpr std::size_t maximumFamilyBytes = 256;
    static constexpr std::size_t maximumThemeNameBytes = 255;

    constexpr ConfigurationKey(Case keyCase) : case_(keyCase) {}
    constexpr operator Case() const { return case_; }

    // In table order: the order of the first-run file, of applying and of every final check.
    static const std::array<ConfigurationKey, count>& allCases();
    // The key of an exact TOML path (case-sensitive), else nothing.
    static std::optional<ConfigurationKey> fromRawValue(std::string_view path);

    // The dotted TOML path, e.g. "terminal.copy_on_select".
    std::string_view rawValue() const;
    std::string_view table() const;
    std::string_view name() const;
    std::string_view defaultsKey() const;
    ConfigurationValue::Kind kind() const;
    ConfigurationValue defaultValue() const;
    // The allowed words of a choice key in order, else empty.
    const std::vector<std::string>& choices() const;

    // The typed value of a text as a user types it or as tomlText writes it; throws
    // ConfigurationError::invalid naming the key's path.
    ConfigurationValue parseValue(std::string_view text) const;
    // Whether a text key takes the text as its value (the rules above).
    bool acceptsText(std::string_view value) const;

private:
    Case case_;
};

}  // namespace OmbryLibrary
