// The three presets with their verbatim patterns, colours and opacities.
#include "OmbryLibrary/config/HighlightRule.h"

#include "common/RawValueLookup.h"

namespace OmbryLibrary {

const std::vector<HighlightPreset>& HighlightPresets::allCases() {
    static const std::vector<HighlightPreset> all{HighlightPreset::logs, HighlightPreset::network,
                                                  HighlightPreset::identifiers};
    return all;
}

// replacingPresets writes these words into highlights.toml and fromRawValue reads them back, so
// changing one breaks files that already use it.
std::string_view HighlightPresets::rawValue(HighlightPreset preset) {
    switch (preset) {
        case HighlightPreset::logs:
            return "logs";
        case HighlightPreset::network:
            return "network";
        case HighlightPreset::identifiers:
            return "identifiers";
    }
    return {};
}

// The lookup works from allCases() and rawValue(), so a new preset has to be added to both.
std::optional<HighlightPreset> HighlightPresets::fromRawValue(std::string_view raw) {
    return OmbryCommon::caseWithRawValue(allCases(), raw, &HighlightPresets::rawValue);
}

std::string_view HighlightPresets::title(HighlightPreset preset) {
    switch (preset) {
        case HighlightPreset::logs:
            return "Log Levels (ERROR, WARN, INFO)";
        case HighlightPreset::network:
            return "IP Addresses";
        case HighlightPreset::identifiers:
            return "UUIDs and Git Hashes";
    }
    return {};
}

// The lists are built on the first call and live until the process ends, so the returned reference
// stays valid. Order matters, as a HighlightMatcher lets earlier rules claim text first. Its
// patterns are compiled without flags, so "ERROR" matches and "error" does not.
const std::vector<HighlightRule>& HighlightPresets::rules(HighlightPreset preset) {
    static const std::vector<HighlightRule> logs{
        {"error",
         R"(\b(?:ERROR|ERR|FATAL|CRITICAL|PANIC|FAIL(?:ED|URE)?)\b)",
         {0.95f, 0.25f, 0.25f, 0.32f}},
        {"warning", R"(\b(?:WARN(?:ING)?|DEPRECATED)\b)", {0.95f, 0.7f, 0.1f, 0.3f}},
        {"info", R"(\b(?:INFO|NOTICE)\b)", {0.3f, 0.6f, 0.95f, 0.24f}},
    };
    static const std::vector<HighlightRule> network{
        {"ipv4",
         R"(\b(?:(?:25[0-5]|2[0-4]\d|1?\d?\d)\.){3}(?:25[0-5]|2[0-4]\d|1?\d?\d)(?:/\d{1,2})?\b)",
         {0.55f, 0.4f, 0.95f, 0.26f}},
        {"ipv6",
         R"(\b(?:[0-9A-Fa-f]{1,4}:){7}[0-9A-Fa-f]{1,4}\b|\b(?:[0-9A-Fa-f]{1,4}:){1,6}:(?:[0-9A-Fa-f]{1,4})?\b)",
         {0.55f, 0.4f, 0.95f, 0.26f}},
    };
    // The uuid rule comes first so that it claims the whole value before the hash rule can match
    // its longer parts. The two lookaheads of hash demand a letter and a digit: "3f2a9c1" matches,
    // "deadbeef" and "1234567" do not.
    static const std::vector<HighlightRule> identifiers{
        {"uuid",
         R"(\b[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\b)",
         {0.2f, 0.75f, 0.6f, 0.24f}},
        {"hash",
         R"(\b(?=[0-9a-f]*[a-f])(?=[0-9a-f]*\d)[0-9a-f]{7,40}\b)",
         {0.2f, 0.75f, 0.6f, 0.2f}},
    };
    switch (preset) {
        case HighlightPreset::logs:
            return logs;
        case HighlightPreset::network:
            return network;
        case HighlightPreset::identifiers:
            return identifiers;
    }
    // Reached only by a value outside the enumeration; a reference has to be returned, so it gets
    // the logs list.
    return logs;
}

}  // namespace OmbryLibrary
