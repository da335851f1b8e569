#include "app/layout/ClosedTabLayout.h"

namespace Ombry {
namespace {

// Spends one unit of the budget per leaf; stops at the first broken rule.
bool validNode(const OmbryLibrary::LayoutShape<bool>& node, int depth, int& budget) {
    if (budget <= 0 || depth >= ClosedTabLayout::maximumDepth) return false;
    if (node.isLeaf()) {
        --budget;
        return node.value();
    }
    return node.ratio() > 0 && node.ratio() < 1 && validNode(node.first(), depth + 1, budget) &&
           validNode(node.second(), depth + 1, budget);
}

}  // namespace

bool ClosedTabLayout::isValid(const OmbryLibrary::LayoutShape<bool>& root) {
    int budget = maximumPanes;
    return validNode(root, 0, budget);
}

std::optional<ClosedTabLayout> ClosedTabLayout::make(OmbryLibrary::LayoutShape<bool> root,
                                                     int focusedPane) {
    if (!isValid(root) || focusedPane < 0 || focusedPane >= int(root.leaves().size()))
        return std::nullopt;
    return ClosedTabLayout{std::move(root), focusedPane};
}

}  // namespace Ombry
