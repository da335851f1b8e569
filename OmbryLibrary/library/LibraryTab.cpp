// The library tabs' raw texts.
#include "OmbryLibrary/library/LibraryTab.h"

namespace OmbryLibrary {

// Gives each tab its fixed English text and finds a tab from such a text; the reverse search
// compares against rawValue itself, so the names are written in one place.
std::string_view rawValue(LibraryTab tab) {
    switch (tab) {
        case LibraryTab::commands:
            return "Commands";
        case LibraryTab::history:
            return "History";
        case LibraryTab::shortcuts:
            return "Shortcuts";
    }
    return "Commands";
}

std::optional<LibraryTab> libraryTab(std::string_view text) {
    for (const auto tab : allLibraryTabs)
        if (rawValue(tab) == text) return tab;
    return std::nullopt;
}

}  // namespace OmbryLibrary
