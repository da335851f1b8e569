/*
 * Turns a tab's split tree and one pane position into a small JSON document and back. Both ways in
 * end at the tree-and-ordinal constructor, so an object read from a payload has met the same
 * checks as one built from values.
 */
#include "OmbryLibrary/archive/ArchivedReviewedTab.h"

namespace OmbryLibrary {

ArchivedReviewedTab::ArchivedReviewedTab(ArchivedLayoutTree root, std::int64_t paneOrdinal)
    : root_(std::move(root)), paneOrdinal_(0) {
    // The tree is checked first, so leaves() only walks a valid one. With 3 leaves, ordinals 0 to
    // 2 pass and 3 is refused.
    if (!ArchivedTabLayout::isValid(root_) || paneOrdinal < 0 ||
        std::size_t(paneOrdinal) >= root_.leaves().size())
        throw Failure::invalidGeometry();
    paneOrdinal_ = std::size_t(paneOrdinal);
}

ArchivedReviewedTab::ArchivedReviewedTab(const SessionArchivePayload& payload)
    : root_(ArchivedLayoutTree::leaf(true)), paneOrdinal_(0) {
    if (payload.engineBuild != engineBuild || payload.directory.has_value() ||
        payload.fallbackText.empty() || payload.terminalState.size() > maximumDocumentBytes)
        throw Failure::invalidGeometry();
    const auto document = nlohmann::json::parse(payload.terminalState);
    auto root = decodeArchivedLayoutTree<Failure>(document.at("root"));
    const auto ordinal = ArchivedLayoutTrees::indexAt(document, "paneOrdinal");
    // Keeps the cast to a signed integer in range. An ordinal of 16 still passes here, but the
    // constructor below refuses it, as a valid tree's last position is 15 at most.
    if (!ordinal || *ordinal > std::size_t(ArchivedTabLayout::maximumPanes))
        throw Failure::invalidGeometry();
    *this = ArchivedReviewedTab(std::move(root), std::int64_t(*ordinal));
}

std::string ArchivedReviewedTab::encoded() const {
    const nlohmann::json document{{"root", root_}, {"paneOrdinal", paneOrdinal_}};
    auto text = document.dump();
    if (text.size() > maximumDocumentBytes) throw Failure::invalidGeometry();
    return text;
}

}  // namespace OmbryLibrary
