/*
 * Describes each setting through one table and turns the text of a value into a checked, typed
 * value. A key is a small number that indexes the table, from which its path, kind and
 * user-defaults name come; the default and the choice words are picked by switch or comparison.
 * parseValue first branches on the kind, then applies the limits of that kind or, for text, the
 * rules of the single key. A refused text is reported with the key's path, so the user can see
 * which setting is wrong.
 */
#include "OmbryLibrary/config/ConfigurationKey.h"

#include <algorithm>
#include <charconv>
#include <cctype>
#include <cmath>
#include <limits>
#include <cstdlib>
#include <locale.h>

#include "OmbryLibrary/config/ConfigurationError.h"
#include "common/RawValueLookup.h"

namespace OmbryLibrary {

namespace {

using Kind = ConfigurationValue::Kind;

struct KeyInfo {
    std::string_view path;
    std::string_view defaultsKey;
    Kind kind;
};

// Rows must stand in the order of ConfigurationKey::Case, because infoOf uses the enum value as
// the index; a swapped pair would give two settings each other's path and kind. Each path needs
// its dot, where table() and name() split it.
constexpr std::array<KeyInfo, ConfigurationKey::count> infos{{
    {"font.size", "fontSize", Kind::number},
    {"terminal.bidi", "bidi", Kind::boolean},
    {"terminal.copy_on_select", "copyOnSelect", Kind::boolean},
    {"terminal.remote_clipboard", "remoteClipboardWrites", Kind::boolean},
    {"terminal.shell_integration", "shellIntegration", Kind::boolean},
    {"terminal.option_as_meta", "terminal.optionAsMeta", Kind::choice},
    {"history.enabled", "history.enabled", Kind::boolean},
    {"history.import_shell_history", "history.importShellHistory", Kind::boolean},
    {"history.retention_days", "history.retentionDays", Kind::integer},
    {"prediction.enabled", "prediction.enabled", Kind::boolean},
    {"prediction.local_model", "prediction.localModel", Kind::boolean},
    {"prediction.local_model_file", "prediction.localModelFile", Kind::text},
    {"privacy.notification_content", "privacy.notificationContent", Kind::boolean},
    {"paste.risk_warnings", "paste.riskWarnings", Kind::boolean},
    {"pane.title_bar", "pane.titleBar", Kind::choice},
    {"font.family", "fontFamily", Kind::text},
    {"colors.theme", "colorTheme", Kind::text},
    // Whether closing a tab, a window or the application asks first while a program other than
    // a waiting shell runs in one of its panes.
    {"terminal.confirm_close", "terminal.confirmClose", Kind::boolean},
}};

const KeyInfo& infoOf(ConfigurationKey key) { return infos[static_cast<std::size_t>(key)]; }

// strtod in the C locale; the whole text must be the number.
std::optional<double> readDouble(std::string_view text) {
    // strtod would skip leading white space; the text must be the number alone.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text.front()))) return std::nullopt;
    // Created once at the first call and kept for the life of the process. Under the user's own
    // locale, a decimal comma could make strtod stop at the point in 13.5.
    static const locale_t cLocale = ::newlocale(LC_ALL_MASK, "C", nullptr);
    const std::string copy(text);
    if (copy.size() != std::char_traits<char>::length(copy.c_str())) return std::nullopt;
    char* end = nullptr;
    const double value = ::strtod_l(copy.c_str(), &end, cLocale);
    // A leftover means that the text is more than a number: 13px stops at p and is refused.
    // Exponents pass, and so do inf and nan, which parseValue turns away.
    if (end != copy.c_str() + copy.size()) return std::nullopt;
    return value;
}

// Reads an optional sign and decimal digits into a signed 64-bit number, going through an unsigned
// magnitude so that both ends of the range can be checked without signed overflow.
std::optional<std::int64_t> readInteger(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // A sign alone leaves nothing and is refused, as are a second sign, spaces, underscores and a
    // decimal point.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    std::uint64_t magnitude = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    // With only digits left, the possible failure is a number too large for 64 unsigned bits.
    if (result.ec != std::errc()) return std::nullopt;
    constexpr auto limit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    // The negative side reaches one further: 9223372036854775808 is accepted only after a minus
    // sign.
    if (magnitude > limit + (negative ? 1 : 0)) return std::nullopt;
    // The smallest value is returned directly, since its magnitude does not fit in a signed 64-bit
    // integer and could not be converted and then negated.
    if (negative) return magnitude == limit + 1 ? std::numeric_limits<std::int64_t>::min()
                                                : -static_cast<std::int64_t>(magnitude);
    return static_cast<std::int64_t>(magnitude);
}

}  // namespace

const std::array<ConfigurationKey, ConfigurationKey::count>& ConfigurationKey::allCases() {
    // This list also follows the enum, and a new key needs an entry here as well as in infos. A
    // key left out would be missing from new files, from lookup by path and from the comparison
    // after an edit.
    static constexpr std::array<ConfigurationKey, count> keys{
        fontSize,       bidi,           copyOnSelect,      remoteClipboard,      shellIntegration,
        optionAsMeta,   historyEnabled, historyImport,     historyRetention,     predictionEnabled,
        predictionLocalModel, predictionLocalModelFile, notificationContent, pasteRiskWarnings, paneTitleBar,
        fontFamily, colorTheme, confirmClose};
    return keys;
}

std::optional<ConfigurationKey> ConfigurationKey::fromRawValue(std::string_view path) {
    return OmbryCommon::caseWithRawValue(allCases(), path,
                                         [](ConfigurationKey key) { return key.rawValue(); });
}

std::string_view ConfigurationKey::rawValue() const { return infoOf(*this).path; }

std::string_view ConfigurationKey::table() const {
    const auto path = rawValue();
    // For terminal.copy_on_select this gives terminal, and name() gives copy_on_select. Both are
    // views into the constant table and stay valid.
    return path.substr(0, path.find('.'));
}

std::string_view ConfigurationKey::name() const {
    const auto path = rawValue();
    return path.substr(path.find('.') + 1);
}

std::string_view ConfigurationKey::defaultsKey() const { return infoOf(*this).defaultsKey; }

ConfigurationValue::Kind ConfigurationKey::kind() const { return infoOf(*this).kind; }

ConfigurationValue ConfigurationKey::defaultValue() const {
    switch (case_) {
        case fontSize: return ConfigurationValue::number(13.0);
        case copyOnSelect:
        case historyImport:
        case predictionLocalModel:
        case notificationContent: return ConfigurationValue::boolean(false);
        // On Linux Alt is the meta key: readline's M-b, M-f and M-. work from the start.
        case optionAsMeta: return ConfigurationValue::choice("both");
        case historyRetention: return ConfigurationValue::integer(90);
        case paneTitleBar: return ConfigurationValue::choice("auto");
        case predictionLocalModelFile:
        case fontFamily:
        case colorTheme: return ConfigurationValue::text({});
        // Each key not named above is a boolean that starts as true. A new key of another kind
        // needs its own case, or its default would have the wrong type.
        default: return ConfigurationValue::boolean(true);
    }
}

const std::vector<std::string>& ConfigurationKey::choices() const {
    static const std::vector<std::string> optionWords{"off", "left", "right", "both"};
    static const std::vector<std::string> titleBarWords{"auto", "always", "never"};
    static const std::vector<std::string> none;
    if (case_ == optionAsMeta) return optionWords;
    if (case_ == paneTitleBar) return titleBarWords;
    return none;
}

bool ConfigurationKey::acceptsText(std::string_view value) const {
    // The cast matters where char is signed: bytes of multi-byte UTF-8 characters would be
    // negative there and count as control characters, so a family name with an accent would be
    // refused.
    const bool controls = std::any_of(value.begin(), value.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
    });
    switch (case_) {
        case fontFamily:
            return value.size() <= maximumFamilyBytes && !controls;
        case colorTheme:
            // Without a slash and the two dot names, the value can only name an entry directly in
            // a folder, not lead out of it.
            return value.size() <= maximumThemeNameBytes && !controls &&
                   value.find('/') == std::string_view::npos && value != "." && value != "..";
        // Among the text keys only predictionLocalModelFile comes here. Empty passes and means no
        // file; a relative path is refused.
        default:
            return value.size() <= maximumPathBytes && value.find('\0') == std::string_view::npos &&
                   (value.empty() || value.front() == '/');
    }
}

ConfigurationValue ConfigurationKey::parseValue(std::string_view text) const {
    const auto refuse = [&] { return ConfigurationError::invalid(std::string(rawValue())); };
    switch (kind()) {
        case Kind::number: {
            const auto value = readDouble(text);
            // Finiteness is tested on its own because comparisons with NaN are false, so NaN would
            // pass both range tests. The limits themselves, 6 and 72, are allowed.
            if (!value || !std::isfinite(*value) || *value < minimumFontSize || *value > maximumFontSize)
                throw refuse();
            return ConfigurationValue::number(*value);
        }
        case Kind::choice: {
            // Quotes are optional, so both the bare word and its quoted TOML form are read. The
            // length test keeps a single quote character from serving as the opening and the
            // closing one.
            if (text.size() > 1 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
            for (const auto& word : choices())
                if (word == text) return ConfigurationValue::choice(word);
            throw refuse();
        }
        case Kind::integer: {
            const auto value = readInteger(text);
            // Both ends are included: 1 and 3650 are accepted, 0 and 3651 are not.
            if (!value || *value < minimumRetentionDays || *value > maximumRetentionDays) throw refuse();
            return ConfigurationValue::integer(*value);
        }
        case Kind::text: {
            // Unlike a choice, a text must be quoted, so a bare family name is refused. The key's
            // rules are applied to the decoded string, after escapes are resolved.
            auto value = ConfigurationValue::readTOMLString(text);
            if (!value || !acceptsText(*value)) throw refuse();
            return ConfigurationValue::text(std::move(*value));
        }
        case Kind::boolean:
            if (text == "true") return ConfigurationValue::boolean(true);
            if (text == "false") return ConfigurationValue::boolean(false);
            throw refuse();
    }
    throw refuse();
}

}  // namespace OmbryLibrary
