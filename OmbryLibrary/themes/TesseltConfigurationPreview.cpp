// The Tesselt configuration preview: line translation, diagnostics and the TOML rendering.
#include "OmbryLibrary/themes/TesseltConfigurationPreview.h"

#include <fmt/format.h>

#include <algorithm>

#include "OmbryLibrary/config/ConfigurationError.h"
#include "OmbryLibrary/history/NumericText.h"
#include "ai-core/base/UnicodeText.h"

namespace OmbryLibrary {
namespace {

// The longest font size text taken.
constexpr std::size_t maximumFontSizeBytes = 32;

// Carriage return counts as a blank, so lines ending in CR LF read like any others: " a b \r"
// becomes "a b". Once a first non-blank is found a last one exists too, so the length cannot wrap.
std::string_view trimmed(std::string_view text) {
    constexpr std::string_view blanks = " \t\r";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// The translated setting of a Tesselt key.
std::optional<ConfigurationKey> translatedKey(std::string_view key) {
    // Keys are matched exactly, including case; any other spelling is reported as an unsupported
    // setting.
    if (key == "font-size") return ConfigurationKey::fontSize;
    if (key == "copy-on-select") return ConfigurationKey::copyOnSelect;
    if (key == "macos-option-as-alt") return ConfigurationKey::optionAsMeta;
    if (key == "shell-integration") return ConfigurationKey::shellIntegration;
    return std::nullopt;
}

// The setting's value for a Tesselt value, or none when it has no exact counterpart.
std::optional<ConfigurationValue> translatedValue(ConfigurationKey key, std::string_view value) {
    switch (key) {
        case ConfigurationKey::fontSize: {
            // Text that is too long or not numeric is turned away before it is parsed.
            if (value.size() > maximumFontSizeBytes || containsNonNumericCharacter(value))
                return std::nullopt;
            try {
                return key.parseValue(value);
            } catch (const ConfigurationError&) {
                // A size the setting itself refuses becomes an unsupported value on its line and
                // does not end the whole preview.
                return std::nullopt;
            }
        }
        case ConfigurationKey::copyOnSelect:
            // Only "false" is translated; "true" and every other value are reported as
            // unsupported.
            if (value == "false") return ConfigurationValue::boolean(false);
            return std::nullopt;
        case ConfigurationKey::optionAsMeta:
            // A Boolean in the source becomes a named choice here, while "left" and "right" keep
            // their names.
            if (value == "true") return ConfigurationValue::choice("both");
            if (value == "false") return ConfigurationValue::choice("off");
            if (value == "left" || value == "right")
                return ConfigurationValue::choice(std::string(value));
            return std::nullopt;
        case ConfigurationKey::shellIntegration:
            // Only switching the integration off is carried over; a value that names a shell gives
            // none.
            if (value == "none") return ConfigurationValue::boolean(false);
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

}  // namespace

std::string_view TesseltConfigurationPreview::Diagnostic::text(Reason reason) {
    switch (reason) {
        case Reason::malformed:
            return "malformed assignment";
        case Reason::unsupportedSetting:
            return "setting has no supported migration";
        case Reason::unsupportedValue:
            return "value has no exact Ombry equivalent";
        case Reason::sourceDefault:
            return "source default reset has no explicit value";
        case Reason::skippedInclude:
            return "included file was skipped";
    }
    return "";
}

const char* TesseltConfigurationPreview::Failure::what() const noexcept {
    switch (kind()) {
        case Case::unreadable:
            return "Could not read the specified Tesselt configuration file.";
        case Case::notRegular:
            return "The Tesselt preview requires a regular file.";
        case Case::tooLarge:
            return "The Tesselt configuration exceeds 128 KiB.";
        case Case::invalidUTF8:
            return "The Tesselt configuration must be UTF-8 text without NUL bytes.";
    }
    return "";
}

TesseltConfigurationPreview TesseltConfigurationPreview::fromFile(
    const std::filesystem::path& path) {
    return TesseltConfigurationPreview(readSource(path));
}

// Works in three stages: input unusable as a whole throws, then each line yields a proposal, a
// diagnostic or nothing, and finally the proposals are checked again. A bad line therefore never
// costs the good ones.
TesseltConfigurationPreview::TesseltConfigurationPreview(std::span<const std::uint8_t> data) {
    if (data.size() > maximumSourceBytes) throw Failure(FailureCase::tooLarge);
    const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
    // NUL is valid UTF-8, so it needs a test of its own.
    if (!VarekAICore::isValidUTF8(text) || text.find('\0') != std::string_view::npos)
        throw Failure(FailureCase::invalidUTF8);

    int lineNumber = 0;
    std::size_t start = 0;
    // Runs at least once, even for empty input. Text ending in a newline gives one last empty
    // line, which readLine ignores, so "a\n" makes two calls, numbered 1 and 2.
    for (;;) {
        const std::size_t end = text.find('\n', start);
        readLine(text.substr(start, end == std::string_view::npos ? end : end - start),
                 ++lineNumber);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }

    // Every proposal once more through the settings' own check; one that fails is dropped.
    ConfigurationValues checked;
    // The accepted values go into a second set, so the map being walked is not changed during the
    // loop.
    for (const auto& [key, value] : proposed.values) {
        try {
            checked.set(value, key);
        } catch (const ConfigurationError&) {
        }
    }
    proposed = std::move(checked);
}

void TesseltConfigurationPreview::readLine(std::string_view line, int lineNumber) {
    line = trimmed(line);
    // A '#' starts a comment only at the front of the trimmed line; further on it is part of the
    // value, so "font-size = 12 # big" has the value "12 # big".
    if (line.empty() || line.front() == '#') return;
    // The first '=' separates key and value; later ones stay in the value.
    const auto equals = line.find('=');
    if (equals == std::string_view::npos) return record(lineNumber, Diagnostic::Reason::malformed);
    const std::string_view key = trimmed(line.substr(0, equals));
    if (key.empty()) return record(lineNumber, Diagnostic::Reason::malformed);
    // Tested ahead of the translation, which does not know this key and would have it reported as
    // an unsupported setting.
    if (key == "config-file") return record(lineNumber, Diagnostic::Reason::skippedInclude);
    const auto setting = translatedKey(key);
    if (!setting) return record(lineNumber, Diagnostic::Reason::unsupportedSetting);

    // The last assignment of a key decides, even when it is refused.
    proposed.values.erase(*setting);
    // The earlier proposal is already gone at this point: "font-size = 14" followed by "font-size
    // =" proposes no size and records a source default.
    std::string_view value = trimmed(line.substr(equals + 1));
    // The length test keeps a lone quote from counting as both the opening and the closing one.
    // One pair is removed, so "13" in quotes becomes 13 and an empty pair becomes a source
    // default. Blanks inside the quotes stay.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
    if (value.empty()) return record(lineNumber, Diagnostic::Reason::sourceDefault);
    const auto translated = translatedValue(*setting, value);
    if (!translated) return record(lineNumber, Diagnostic::Reason::unsupportedValue);
    proposed.values.insert_or_assign(*setting, *translated);
}

void TesseltConfigurationPreview::record(int line, Diagnostic::Reason reason) {
    // Past the limit only the count grows, so a file full of bad lines cannot inflate the list;
    // text reports that count at the end.
    if (diagnostics.size() >= maximumDiagnosticCount) {
        ++omittedDiagnosticCount;
        return;
    }
    diagnostics.push_back({line, reason});
}

// Diagnostics are written as '#' lines, which TOML reads as comments, so they do not disturb the
// settings above them.
std::string TesseltConfigurationPreview::text() const {
    std::string out = "# Tesselt preview for the specified file.\nschema_version = 1\n";
    // Settings come out in the order of allCases and not in that of the source file; those without
    // a proposal are left out.
    for (const ConfigurationKey key : ConfigurationKey::allCases()) {
        const auto found = proposed.values.find(key);
        if (found == proposed.values.end()) continue;
        out += fmt::format("{} = {}\n", key.rawValue(), found->second.tomlText());
    }
    // The blank line appears only when diagnostics follow, which come in source order because
    // lines are read from top to bottom.
    if (!diagnostics.empty()) out += '\n';
    for (const Diagnostic& diagnostic : diagnostics)
        out += fmt::format("# Source line {}: {}.\n", diagnostic.line,
                           Diagnostic::text(diagnostic.reason));
    if (omittedDiagnosticCount > 0)
        out +=
            fmt::format("# Additional source diagnostics omitted: {}.\n", omittedDiagnosticCount);
    return out;
}

}  // namespace OmbryLibrary
