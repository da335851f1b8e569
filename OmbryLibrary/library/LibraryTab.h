// The three tabs of the command library panel, in picker order (also the order of the
// Command-1, -2, -3 shortcuts), and their raw texts.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace OmbryLibrary {

enum class LibraryTab { commands, history, shortcuts };

inline constexpr std::array<LibraryTab, 3> allLibraryTabs = {
    LibraryTab::commands, LibraryTab::history, LibraryTab::shortcuts};

// "Commands", "History" or "Shortcuts".
std::string_view rawValue(LibraryTab tab);
// The tab whose raw text is exactly the text (letter case counts); nothing for any other text.
std::optional<LibraryTab> libraryTab(std::string_view rawValue);

}  // namespace OmbryLibrary
