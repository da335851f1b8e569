/*
 * Converts one tab's split tree to JSON, and a stored document back into a layout that can be
 * opened. Trees are validated both before writing and after reading.
 */
#include "OmbryLibrary/archive/ArchivedTabLayout.h"

#include "ai-core/base/UUID.h"

namespace OmbryLibrary {

bool ArchivedTabLayout::isValid(const ArchivedLayoutTree& tree) {
    return ArchivedLayoutTrees::isValid(tree, maximumPanes);
}

std::string ArchivedTabLayout::encode(const ArchivedLayoutTree& tree) {
    if (!isValid(tree)) throw Failure::invalidGeometry();
    return nlohmann::json(tree).dump();
}

LayoutSpec ArchivedTabLayout::layoutSpec(const SessionArchivePayload& payload) {
    if (payload.engineBuild != engineBuild || payload.terminalState.size() > maximumDocumentBytes)
        throw Failure::invalidGeometry();
    const auto document = nlohmann::json::parse(payload.terminalState);
    const auto tree = decodeArchivedLayoutTree<Failure>(document);
    // Decoding has bounded only the nesting; the leaf count, ratios and leaf values are checked
    // here, before any pane is made.
    if (!isValid(tree)) throw Failure::invalidGeometry();
    auto spec = layoutSpec(tree);
    spec.name = payload.title;
    return spec;
}

// Does not validate the tree. Leaf values are dropped, and each leaf calls freshPane() anew, so
// panes do not share one identifier.
LayoutSpec ArchivedTabLayout::layoutSpec(const ArchivedLayoutTree& tree) {
    return LayoutSpec("", std::nullopt, LayoutSpec::OpenTarget::newWindow,
                      tree.map([](bool) { return freshPane(); }));
}

PaneSpec ArchivedTabLayout::freshPane() {
    PaneSpec pane;
    pane.id = VarekAICore::UUID::random().text();
    return pane;
}

}  // namespace OmbryLibrary
