// The iTerm2 profile: its required entries, colour objects and the skipped count.
#include "OmbryLibrary/themes/ITerm2ThemePreview.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "OmbryLibrary/themes/TesseltConfigurationPreview.h"
#include "OmbryLibrary/themes/ThemeColorComponents.h"
#include "ai-core/base/UnicodeText.h"

namespace OmbryLibrary {
namespace {

using Json = nlohmann::json;

// A value of the wrong type where the profile requires one.
struct DecodingError {};

// Returns a reference into `object`, valid as long as that value lives. A missing key and a value
// of another type both throw, so no string or Boolean is converted to a number.
const Json& requiredNumber(const Json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_number()) throw DecodingError{};
    return *found;
}

// The colour of one colour object; none when it is not plain sRGB, opaque and in range.
// Throws DecodingError for a malformed object.
std::optional<TermEngine::RGB> colorOf(const Json& value) {
    // A malformed object throws and an unusable colour gives none; the constructor turns both into
    // one skipped entry.
    if (!value.is_object()) throw DecodingError{};
    bool opaque = true;
    // Alpha is optional and its absence counts as opaque. When present it must equal 1 exactly, so
    // 0.99 makes the colour unusable.
    if (const auto alpha = value.find("Alpha Component"); alpha != value.end()) {
        if (!alpha->is_number()) throw DecodingError{};
        opaque = alpha->get<double>() == 1.0;
    }
    const auto space = value.find("Color Space");
    if (space == value.end() || !space->is_string()) throw DecodingError{};
    const bool isSRGB = space->get_ref<const std::string&>() == "sRGB";
    // The components are read before the colour space and alpha are judged, so a missing component
    // is malformed in any colour space.
    const double red = requiredNumber(value, "Red Component").get<double>();
    const double green = requiredNumber(value, "Green Component").get<double>();
    const double blue = requiredNumber(value, "Blue Component").get<double>();
    if (!opaque || !isSRGB) return std::nullopt;
    return ThemeColorComponents::rgb(red, green, blue);
}

// A required non-empty string entry.
void requireName(const Json& profile, const char* key) {
    // A missing or non-string entry leaves as DecodingError, which the constructor turns into the
    // same invalidProfile that an empty string raises directly.
    const auto found = profile.find(key);
    if (found == profile.end() || !found->is_string()) throw DecodingError{};
    if (found->get_ref<const std::string&>().empty())
        throw ITerm2ThemePreview::Failure(ITerm2ThemePreview::FailureCase::invalidProfile);
}

}  // namespace

ITerm2ThemePreview ITerm2ThemePreview::fromFile(const std::filesystem::path& path) {
    // The name is judged before the file is read, so a wrong extension is reported even for a path
    // that does not exist.
    if (ThemeColorComponents::lowercasedExtension(path) != "json")
        throw Failure(FailureCase::wrongFileType);
    return ITerm2ThemePreview(TesseltConfigurationPreview::readSource(path));
}

// Trouble with the profile as a whole throws before any colour is read; trouble with a single
// colour afterwards only raises `skipped`.
ITerm2ThemePreview::ITerm2ThemePreview(std::span<const std::uint8_t> data) {
    if (data.size() > TesseltConfigurationPreview::maximumSourceBytes)
        throw Failure(FailureCase::tooLarge);
    const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
    if (!VarekAICore::isValidUTF8(text)) throw Failure(FailureCase::invalidProfile);
    // nlohmann's parser and its release of nested values work without recursion.
    const Json profile = Json::parse(text, nullptr, false);
    // Parsing was asked not to throw, so a syntax error shows up as a discarded value. The object
    // test lets the lookups below work by key.
    if (profile.is_discarded() || !profile.is_object()) throw Failure(FailureCase::invalidProfile);
    try {
        // A Failure thrown inside this block passes the handler below, which catches DecodingError
        // alone.
        if (profile.contains("Profiles")) throw Failure(FailureCase::invalidProfile);
        requireName(profile, "Name");
        requireName(profile, "Guid");
        if (const auto separate = profile.find("Use Separate Colors for Light and Dark Mode");
            separate != profile.end()) {
            // Absent or false is accepted, true is an unsupported appearance, and any other type
            // makes the profile invalid.
            if (!separate->is_boolean()) throw DecodingError{};
            if (separate->get<bool>()) throw Failure(FailureCase::unsupportedAppearance);
        }
    } catch (const DecodingError&) {
        throw Failure(FailureCase::invalidProfile);
    }

    // One colour entry: present and usable sets it, present and unusable is skipped.
    const auto take = [&](const std::string& key) -> std::optional<TermEngine::RGB> {
        const auto found = profile.find(key);
        // An absent entry is not counted, unlike one that is present but unusable.
        if (found == profile.end()) return std::nullopt;
        std::optional<TermEngine::RGB> color;
        try {
            color = colorOf(*found);
        } catch (const DecodingError&) {
        }
        if (!color) ++skipped;
        return color;
    };
    colors.foreground = take("Foreground Color");
    colors.background = take("Background Color");
    colors.cursor = take("Cursor Color");
    // An unusable "Ansi 3 Color" adds one to `skipped` and leaves palette entry 3 unassigned,
    // while the other indexes are still read. Colour entries under names not asked for here do not
    // affect the count.
    for (int index = 0; index <= lastPaletteIndex; ++index)
        if (const auto color = take("Ansi " + std::to_string(index) + " Color"))
            colors.palette[static_cast<std::uint8_t>(index)] = *color;
}

}  // namespace OmbryLibrary
