// Open target raw values and titles.
#include "OmbryLibrary/layout/LayoutSpec.h"

namespace OmbryLibrary {

// encode stores these texts as open_in, so changing one makes files that hold the old text fail to
// decode.
std::string_view LayoutSpec::openTargetRawValue(OpenTarget target) {
    switch (target) {
        case OpenTarget::newTab:
            return "new-tab";
        case OpenTarget::newWindow:
            return "new-window";
        case OpenTarget::replaceTab:
            return "replace-tab";
    }
    // Reached only by a value outside the three enumerators.
    return "new-tab";
}

std::string_view LayoutSpec::openTargetTitle(OpenTarget target) {
    switch (target) {
        case OpenTarget::newTab:
            return "New Tab";
        case OpenTarget::newWindow:
            return "New Window";
        case OpenTarget::replaceTab:
            return "Replace Current Tab";
    }
    return "New Tab";
}

// Searches allOpenTargets, so a new target must be listed there to be readable. Case counts:
// "New-Tab" gives nothing.
std::optional<LayoutSpec::OpenTarget> LayoutSpec::openTargetFromRawValue(std::string_view text) {
    for (OpenTarget target : allOpenTargets)
        if (openTargetRawValue(target) == text) return target;
    return std::nullopt;
}

}  // namespace OmbryLibrary
