#include "app/layout/ClosedTabLayout.h"

#include "OmbryLibrary/archive/ArchivedLayoutTree.h"

namespace Ombry {

bool ClosedTabLayout::isValid(const OmbryLibrary::LayoutShape<bool>& root) {
    // The archived tab layouts' rule: the same tree is archived when the tab is.
    return OmbryLibrary::ArchivedLayoutTrees::isValid(root, maximumPanes);
}

std::optional<ClosedTabLayout> ClosedTabLayout::make(OmbryLibrary::LayoutShape<bool> root,
                                                     int focusedPane) {
    if (!isValid(root) || focusedPane < 0 || focusedPane >= int(root.leaves().size()))
        return std::nullopt;
    return ClosedTabLayout{std::move(root), focusedPane};
}

}  // namespace Ombry
