// Reading and checking highlights.toml.
#include "OmbryLibrary/config/HighlightConfiguration.h"

#include <charconv>
#include <cmath>
#include <optional>

#include "OmbryLibrary/config/HighlightRulesError.h"
#include "OmbryLibrary/config/QuotedText.h"
#include "OmbryLibrary/config/UserFileTOML.h"
#include "ai-core/base/UnicodeText.h"

namespace OmbryLibrary {

// Parses to the same configuration as the defaults: no presets, no rules because the sample rule
// is commented out, and no tinting on the alternate screen. It must stay valid for the parser
// below.
const std::string_view HighlightConfiguration::templateText =
    "# Ombry highlights: background tints drawn over matching text. Output, copies,\n"
    "# scrollback and exports are never changed. Reloaded automatically.\n"
    "# Patterns use ICU regular expressions (same syntax as iTerm2 \"Highlight Text\").\n"
    "schema_version = 1\n"
    "presets = []          # \"logs\", \"network\", \"identifiers\"\n"
    "alternate_screen = false   # also highlight inside vim, less, htop…\n"
    "\n"
    "# [[rule]]\n"
    "# name = \"production hosts\"\n"
    "# pattern = '\\bprod-[a-z0-9-]+\\b'\n"
    "# color = \"#ff3b30\"\n"
    "# opacity = 0.35\n";

namespace {

// Optional members tell a key that was left out from one that was given, so that defaults and
// messages can be chosen later, during checking. The pattern is not optional because decoding
// fails without it.
struct RawRule {
    std::optional<std::string> name;
    std::string pattern;
    std::optional<std::string> color;
    std::optional<double> opacity;
};

struct RawFile {
    std::optional<std::int64_t> schemaVersion;
    std::vector<std::string> presets;
    std::optional<bool> alternateScreen;
    std::vector<RawRule> rules;
};

// Throws UserFileTOML::NotValid, also for a rule without pattern.
RawFile decode(std::string_view text) {
    namespace TOML = UserFileTOML;
    const toml::table root = TOML::parse(text);
    RawFile file;
    file.schemaVersion = TOML::integer(root, "schema_version");
    file.presets = TOML::strings(root, "presets");
    file.alternateScreen = TOML::boolean(root, "alternate_screen");
    for (const toml::table* table : TOML::tables(root, "rule")) {
        RawRule rule;
        rule.name = TOML::string(*table, "name");
        auto pattern = TOML::string(*table, "pattern");
        if (!pattern) throw TOML::NotValid{};
        rule.pattern = std::move(*pattern);
        rule.color = TOML::string(*table, "color");
        if (const toml::node* opacity = table->get("opacity")) {
            // Lenient: an integer stands for the same floating value.
            if (const auto* real = opacity->as_floating_point())
                rule.opacity = real->get();
            else if (const auto* whole = opacity->as_integer())
                rule.opacity = static_cast<double>(whole->get());
            else
                throw TOML::NotValid{};
        }
        file.rules.push_back(std::move(rule));
    }
    return file;
}

// "#rrggbb" as its number; none when malformed.
std::optional<std::uint32_t> hexColor(const std::optional<std::string>& color) {
    // The length test leaves exactly six characters for the digits, so short forms such as #fff
    // are refused.
    if (!color || color->size() != 7 || color->front() != '#') return std::nullopt;
    std::uint32_t value = 0;
    const char* first = color->data() + 1;
    const char* last = color->data() + color->size();
    // from_chars stops at the first character that is no hex digit and still reports success. For
    // #12345g it reads 12345 and ends before the g, which is why the end must also be compared.
    const auto [end, error] = std::from_chars(first, last, value, 16);
    if (error != std::errc() || end != last) return std::nullopt;
    return value;
}

}  // namespace

// Returns copies, and the order matters to callers that rely on rule positions: presets come
// first, in the order they were listed.
std::vector<HighlightRule> HighlightConfiguration::activeRules() const {
    std::vector<HighlightRule> active;
    for (const HighlightPreset preset : presets) {
        const auto& presetRules = HighlightPresets::rules(preset);
        active.insert(active.end(), presetRules.begin(), presetRules.end());
    }
    active.insert(active.end(), rules.begin(), rules.end());
    return active;
}

HighlightConfiguration HighlightConfiguration::parse(std::string_view text,
                                                     std::shared_ptr<HighlightMatcher>* compiled) {
    // Measured before decoding, in bytes; a text of exactly 65536 bytes still passes.
    if (text.size() > maximumBytes) throw HighlightRulesError::tooLarge();
    RawFile file;
    try {
        file = decode(text);
    } catch (const UserFileTOML::NotValid&) {
        throw HighlightRulesError::invalid("not valid TOML");
    }
    // A file without a version is read as version 1.
    if (file.schemaVersion && *file.schemaVersion != 1)
        throw HighlightRulesError::unsupportedVersion();

    HighlightConfiguration configuration;
    for (const std::string& name : file.presets) {
        const auto preset = HighlightPresets::fromRawValue(name);
        if (!preset) {
            std::string known;
            for (const HighlightPreset each : HighlightPresets::allCases())
                known +=
                    (known.empty() ? "" : ", ") + std::string(HighlightPresets::rawValue(each));
            throw HighlightRulesError::invalid("unknown preset " + curlyQuoted(name) + " (use " +
                                               known + ")");
        }
        // A repeated name is dropped without an error and the first place is kept: logs, network,
        // logs becomes logs, network.
        if (std::find(configuration.presets.begin(), configuration.presets.end(), *preset) ==
            configuration.presets.end())
            configuration.presets.push_back(*preset);
    }

    for (const RawRule& raw : file.rules) {
        // The fallback is chosen before trimming, so a name made only of spaces becomes empty and
        // not "rule". The result is copied into a string at once because value_or yields a
        // temporary.
        const std::string name =
            std::string(VarekAICore::trimWhitespaceAndNewlines(raw.name.value_or("rule")));
        const auto color = hexColor(raw.color);
        if (!color)
            throw HighlightRulesError::invalid("rule " + curlyQuoted(name) +
                                               " needs color = \"#rrggbb\"");
        // Narrowed to float before the comparison so that the limits themselves are accepted: 0.05
        // as a double is slightly below 0.05f and would be refused, but as a float it is equal.
        const float opacity =
            raw.opacity ? static_cast<float>(*raw.opacity) : HighlightConfiguration::defaultOpacity;
        // A NaN compares false with both limits and would slip through the range test, so
        // finiteness is tested on its own.
        if (!std::isfinite(opacity) || opacity < minimumOpacity || opacity > maximumOpacity)
            throw HighlightRulesError::invalid("rule " + curlyQuoted(name) +
                                               " opacity must be between 0.05 and 0.6");
        // Splits the number into channels from 0 to 1. For #ff3b30 these are 255/255 = 1.0, 59/255
        // = about 0.231 and 48/255 = about 0.188; the opacity takes the fourth place.
        configuration.rules.push_back({name,
                                       raw.pattern,
                                       {static_cast<float>((*color >> 16) & 0xff) / 255.0f,
                                        static_cast<float>((*color >> 8) & 0xff) / 255.0f,
                                        static_cast<float>(*color & 0xff) / 255.0f, opacity}});
    }

    // The matcher is built even when the caller does not want it, because building it is what
    // checks the patterns. Preset rules and user rules are checked together, as they will be used.
    const auto active = configuration.activeRules();
    std::shared_ptr<HighlightMatcher> matcher;
    if (!active.empty())
        matcher = std::make_shared<HighlightMatcher>(active);
    configuration.applyInAlternateScreen = file.alternateScreen.value_or(false);
    // Written last, so the caller's pointer keeps its old matcher when anything above throws.
    // Without active rules it is set to null.
    if (compiled) *compiled = std::move(matcher);
    return configuration;
}

}  // namespace OmbryLibrary
