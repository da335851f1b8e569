// A saved layout: format version, name, optional shortcut digit, where it opens and its split
// tree of panes. A plain value; two specs are equal field by field.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "OmbryLibrary/layout/LayoutShape.h"
#include "OmbryLibrary/layout/PaneSpec.h"

namespace OmbryLibrary {

struct LayoutSpec {
    enum class OpenTarget { newTab, newWindow, replaceTab };
    static constexpr std::array<OpenTarget, 3> allOpenTargets{
        OpenTarget::newTab, OpenTarget::newWindow, OpenTarget::replaceTab};
    // "new-tab", "new-window", "replace-tab".
    static std::string_view openTargetRawValue(OpenTarget target);
    // "New Tab", "New Window", "Replace Current Tab".
    static std::string_view openTargetTitle(OpenTarget target);
    static std::optional<OpenTarget> openTargetFromRawValue(std::string_view text);

    static constexpr int currentVersion = 1;

    // A layout of the current version.
    LayoutSpec(std::string name, std::optional<int> shortcut, OpenTarget openIn,
               LayoutShape<PaneSpec> root)
        : name(std::move(name)), shortcut(shortcut), openIn(openIn), root(std::move(root)) {}

    int version = currentVersion;
    std::string name;
    std::optional<int> shortcut;  // 1 to 9
    OpenTarget openIn = OpenTarget::newTab;
    LayoutShape<PaneSpec> root;

    std::vector<PaneSpec> panes() const { return root.leaves(); }

    friend bool operator==(const LayoutSpec&, const LayoutSpec&) = default;
};

}  // namespace OmbryLibrary
