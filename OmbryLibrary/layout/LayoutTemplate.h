// The four built-in pane arrangements a tab can take in one step, each with its title, symbol,
// smallest pane count, number (the digit of its shortcut) and the tree that arranges a number
// of panes: leaves are the positions 0 ... n − 1 into the caller's list, each once, with n at
// least the minimum. Panes beyond the minimum are stacked evenly in the last column. Pure values.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "OmbryLibrary/layout/LayoutShape.h"

namespace OmbryLibrary {

enum class LayoutTemplate { twoColumns, threeColumns, grid, mainSidebar };

inline constexpr std::array<LayoutTemplate, 4> allLayoutTemplates{
    LayoutTemplate::twoColumns, LayoutTemplate::threeColumns, LayoutTemplate::grid,
    LayoutTemplate::mainSidebar};

// "twoColumns" ... "mainSidebar", also its keyed-coding form.
std::string_view layoutTemplateRawValue(LayoutTemplate layoutTemplate);
std::optional<LayoutTemplate> layoutTemplateFromRawValue(std::string_view text);
// "2 Columns", "3 Columns", "2 × 2 Grid", "Main + Sidebar".
std::string_view layoutTemplateTitle(LayoutTemplate layoutTemplate);
std::string_view layoutTemplateSymbolName(LayoutTemplate layoutTemplate);
int layoutTemplateMinimumPaneCount(LayoutTemplate layoutTemplate);
// Its place in allLayoutTemplates plus one.
int layoutTemplateNumber(LayoutTemplate layoutTemplate);
// The arrangement of max(paneCount, minimum) positions.
LayoutShape<int> layoutTemplateShape(LayoutTemplate layoutTemplate, int paneCount);

}  // namespace OmbryLibrary
