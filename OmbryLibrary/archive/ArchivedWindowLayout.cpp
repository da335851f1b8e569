/*
 * Keeps the split trees of a window's tabs with the selected position, and moves them to and from
 * JSON. The payload constructor refuses what it can early, then hands the decoded values to the
 * other constructor, which alone checks the trees and the pane total.
 */
#include "OmbryLibrary/archive/ArchivedWindowLayout.h"

#include "OmbryLibrary/archive/ArchivedTabLayout.h"

namespace OmbryLibrary {

ArchivedWindowLayout::ArchivedWindowLayout(std::vector<ArchivedLayoutTree> tabs,
                                           std::int64_t selectedTab)
    : tabs_(std::move(tabs)), selectedTab_(0) {
    // An empty list needs no test of its own: with 0 tabs, even selectedTab 0 is past the end.
    if (tabs_.size() > maximumTabs || selectedTab < 0 || std::size_t(selectedTab) >= tabs_.size())
        throw Failure::invalidGeometry();
    std::size_t panes = 0;
    for (const auto& tab : tabs_) {
        if (!ArchivedLayoutTrees::isValid(tab, ArchivedTabLayout::maximumPanes))
            throw Failure::invalidGeometry();
        panes += tab.leaves().size();
    }
    // The tab limits alone would allow 12 x 16 = 192 panes, so the sum needs its own check: five
    // tabs of 13 panes are each valid, but their 65 panes are refused.
    if (panes > maximumPanes) throw Failure::invalidGeometry();
    selectedTab_ = std::size_t(selectedTab);
}

ArchivedWindowLayout::ArchivedWindowLayout(const SessionArchivePayload& payload) : selectedTab_(0) {
    if (payload.engineBuild != engineBuild || payload.directory.has_value() ||
        !payload.fallbackText.empty() || payload.terminalState.size() > maximumDocumentBytes)
        throw Failure::invalidGeometry();
    const auto document = nlohmann::json::parse(payload.terminalState);
    const auto& tabList = document.at("tabs");
    // Without this stop the loop below would also accept an object, as iterating one visits its
    // values.
    if (!tabList.is_array()) tabList.get<std::vector<nlohmann::json>>();  // the reader's error
    std::vector<ArchivedLayoutTree> tabs;
    for (const auto& tab : tabList) {
        // More tabs than the format holds are refused before the rest is decoded.
        if (tabs.size() == maximumTabs) throw Failure::invalidGeometry();
        tabs.push_back(decodeArchivedLayoutTree<Failure>(tab));
    }
    const auto selected = ArchivedLayoutTrees::indexAt(document, "selectedTab");
    // The position is below the tab count here, so the signed cast cannot change it.
    if (!selected || *selected >= tabs.size()) throw Failure::invalidGeometry();
    *this = ArchivedWindowLayout(std::move(tabs), std::int64_t(*selected));
}

std::string ArchivedWindowLayout::encoded() const {
    const nlohmann::json document{{"tabs", tabs_}, {"selectedTab", selectedTab_}};
    auto text = document.dump();
    if (text.size() > maximumDocumentBytes) throw Failure::invalidGeometry();
    return text;
}

bool operator==(const ArchivedWindowLayout& a, const ArchivedWindowLayout& b) {
    // Given both ends of both lists, std::equal also tells lists of different length apart.
    return a.selectedTab_ == b.selectedTab_ &&
           std::equal(a.tabs_.begin(), a.tabs_.end(), b.tabs_.begin(), b.tabs_.end(),
                      archivedLayoutTreesEqual);
}

}  // namespace OmbryLibrary
