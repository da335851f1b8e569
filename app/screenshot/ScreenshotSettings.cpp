// Reading and writing screenshot mode's two dictionaries.
#include "app/screenshot/ScreenshotSettings.h"

#include <nlohmann/json.hpp>

#include "app/screenshot/IdentityWords.h"

namespace Ombry::ScreenshotSettings {
namespace {

using Json = nlohmann::json;

// The dictionary stored under the key; an empty object when there is none or it is malformed.
Json dictionary(const OmbryDefaults::UserDefaults& defaults, const char* key) {
    const auto text = defaults.string(key);
    if (!text) return Json::object();
    // The false argument turns parse exceptions off: malformed text gives a discarded value, which
    // is not an object and so ends as the empty one. Valid JSON of another kind, such as [1], ends
    // the same way.
    Json value = Json::parse(*text, nullptr, false);
    return value.is_object() ? value : Json::object();
}

// Types are not converted: {"frame": 1} yields the fallback because 1 is a number, not a boolean.
bool flag(const Json& dictionary, const char* key, bool fallback) {
    const auto found = dictionary.find(key);
    return found != dictionary.end() && found->is_boolean() ? found->get<bool>() : fallback;
}

// Replaces the whole stored text, so a field the caller leaves out is lost. dump() throws on
// strings that are not valid UTF-8.
void store(OmbryDefaults::UserDefaults& defaults, const char* key, const Json& dictionary) {
    defaults.set(key, dictionary.dump());
}

}  // namespace

// A default-constructed redaction supplies the fallbacks, so a changed default there reaches users
// who have not stored that field.
TermPrivacy::ScreenshotRedaction storedRedaction(const OmbryDefaults::UserDefaults& defaults) {
    const Json stored = dictionary(defaults, redactionKey);
    TermPrivacy::ScreenshotRedaction redaction;
    redaction.secrets = flag(stored, "secrets", redaction.secrets);
    redaction.identity = flag(stored, "identity", redaction.identity);
    redaction.network = flag(stored, "network", redaction.network);
    redaction.emails = flag(stored, "emails", redaction.emails);
    // The list is taken whole or not at all: ["a", 3] leaves the default words, while an empty
    // array is valid and replaces them.
    if (const auto words = stored.find("words"); words != stored.end() && words->is_array()) {
        std::vector<std::string> list;
        bool allStrings = true;
        for (const auto& word : *words) {
            if (!word.is_string()) {
                allStrings = false;
                break;
            }
            list.push_back(word.get<std::string>());
        }
        if (allStrings) redaction.words = std::move(list);
    }
    return redaction;
}

TermPrivacy::ScreenshotRedaction loadRedaction(const OmbryDefaults::UserDefaults& defaults) {
    auto redaction = storedRedaction(defaults);
    // Collected anew on each load, since saveRedaction() leaves them out.
    redaction.identityWords = IdentityWords::current();
    return redaction;
}

void saveRedaction(OmbryDefaults::UserDefaults& defaults,
                   const TermPrivacy::ScreenshotRedaction& redaction) {
    store(defaults, redactionKey,
          Json{{"secrets", redaction.secrets},
               {"identity", redaction.identity},
               {"network", redaction.network},
               {"emails", redaction.emails},
               {"words", redaction.words}});
}

// The title keeps its initial value, as it is not stored. A background name that is not recognised
// becomes none, whereas a missing one keeps the default of ScreenshotStyle.
ScreenshotStyle loadStyle(const OmbryDefaults::UserDefaults& defaults) {
    const Json stored = dictionary(defaults, styleKey);
    ScreenshotStyle style;
    style.frame = flag(stored, "frame", true);
    style.shadow = flag(stored, "shadow", true);
    if (const auto background = stored.find("background");
        background != stored.end() && background->is_string())
        style.background = ScreenshotStyle::backgroundNamed(background->get<std::string>())
                               .value_or(ScreenshotStyle::Background::none);
    return style;
}

// The background is stored by name, so reordering the enum does not change the meaning of saved
// settings. Keys must match those read in loadStyle().
void saveStyle(OmbryDefaults::UserDefaults& defaults, const ScreenshotStyle& style) {
    store(defaults, styleKey,
          Json{{"frame", style.frame},
               {"shadow", style.shadow},
               {"background", std::string(ScreenshotStyle::rawValue(style.background))}});
}

}  // namespace Ombry::ScreenshotSettings
