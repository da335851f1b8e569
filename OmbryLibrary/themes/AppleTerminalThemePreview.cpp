// The Terminal.app profile: its top-level entries, colour keys and the skipped count.
#include "OmbryLibrary/themes/AppleTerminalThemePreview.h"

#include <array>
#include <string>

#include "OmbryLibrary/themes/LargeStackCall.h"
#include "OmbryLibrary/themes/PropertyList.h"
#include "OmbryLibrary/themes/TesseltConfigurationPreview.h"
#include "OmbryLibrary/themes/ThemeColorComponents.h"

namespace OmbryLibrary {
namespace {

// The order is the palette order: the position of a name is its normal colour's index, and adding
// 8 gives the bright one.
constexpr std::array<const char*, 8> colorKeyNames{"Black", "Red",     "Green", "Yellow",
                                                   "Blue",  "Magenta", "Cyan",  "White"};
constexpr std::array<const char*, 3> knownKeys{"name", "type", "ProfileCurrentVersion"};

}  // namespace

AppleTerminalThemePreview AppleTerminalThemePreview::fromFile(const std::filesystem::path& path) {
    // Checked before the file is read, so a wrong extension fails without any file access.
    if (ThemeColorComponents::lowercasedExtension(path) != "terminal")
        throw Failure(FailureCase::wrongFileType);
    return AppleTerminalThemePreview(TesseltConfigurationPreview::readSource(path));
}

AppleTerminalThemePreview::AppleTerminalThemePreview(std::span<const std::uint8_t> data) {
    if (data.size() > TesseltConfigurationPreview::maximumSourceBytes)
        throw Failure(FailureCase::tooLarge);
    // The property list is local to the lambda, so it is also released there, on the same stack
    // that read it.
    const auto readProfile = [&] {
        const auto profile = PropertyList::read(data);
        if (!profile) throw Failure(FailureCase::invalidProfile);
        read(profile->root());
    };
    // Reading and releasing a deeply nested XML document recurse: that happens on a large stack.
    if (!PropertyList::mayNestDeeply(data))
        readProfile();
    else if (!LargeStackCall::run(readProfile))
        throw Failure(FailureCase::invalidProfile);
}

void AppleTerminalThemePreview::read(plist_t profile) {
    if (plist_get_node_type(profile) != PLIST_DICT) throw Failure(FailureCase::invalidProfile);
    if (PropertyList::string(PropertyList::item(profile, "type")) != "Window Settings")
        throw Failure(FailureCase::invalidProfile);

    // A missing or refused colour leaves the field empty and does not stop the reading of the
    // others.
    colors.foreground = archivedColor(PropertyList::item(profile, "TextColor"));
    colors.background = archivedColor(PropertyList::item(profile, "BackgroundColor"));
    colors.cursor = archivedColor(PropertyList::item(profile, "CursorColor"));
    for (std::uint8_t i = 0; i < colorKeyNames.size(); ++i) {
        const std::string name = colorKeyNames[i];
        // The palette is written only for a colour that could be read, because its size is the
        // count of palette colours read below. "Red" at 1 fills slot 1 from "ANSIRedColor" and
        // slot 9 from "ANSIBrightRedColor".
        if (const auto color =
                archivedColor(PropertyList::item(profile, ("ANSI" + name + "Color").c_str())))
            colors.palette[i] = *color;
        if (const auto color =
                archivedColor(PropertyList::item(profile, ("ANSIBright" + name + "Color").c_str())))
            colors.palette[static_cast<std::uint8_t>(i + colorKeyNames.size())] = *color;
    }

    std::int64_t known = 0;
    // Presence is enough here, whatever the value is.
    for (const char* key : knownKeys) known += PropertyList::item(profile, key) ? 1 : 0;
    const std::int64_t used =
        (colors.foreground ? 1 : 0) + (colors.background ? 1 : 0) + (colors.cursor ? 1 : 0);
    // A profile of 10 entries with 3 known keys, 2 of the main colours and 4 palette colours gives
    // 10 - 3 - 2 - 4 = 1. A colour key whose value was refused is part of that rest. The size is
    // widened to a signed type before subtracting.
    skipped = std::int64_t{plist_dict_get_size(profile)} - known - used -
              static_cast<std::int64_t>(colors.palette.size());
}

}  // namespace OmbryLibrary
