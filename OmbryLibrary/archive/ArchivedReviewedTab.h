// The reviewed-tab archive: a tab's split tree and the position, among its leaves, of the pane
// whose reviewed output rides in the payload's fallback text; tagged "ombry-reviewed-tab-v1".
// Invariants: the tree is valid (at most 16 panes) and 0 <= paneOrdinal < its leaf count.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "OmbryLibrary/archive/ArchivedLayoutTree.h"
#include "OmbryLibrary/archive/ArchivedTabLayout.h"
#include "OmbryLibrary/archive/SessionArchivePayload.h"

namespace OmbryLibrary {

class ArchivedReviewedTab {
  public:
    static constexpr std::string_view engineBuild = "ombry-reviewed-tab-v1";
    // The largest document written or read.
    static constexpr std::size_t maximumDocumentBytes = 4'096;
    using Failure = ArchivedTabLayout::Failure;

    // Throws Failure unless the tree is valid and the ordinal names one of its leaves.
    ArchivedReviewedTab(ArchivedLayoutTree root, std::int64_t paneOrdinal);

    // Reads a reviewed-tab payload. Before any JSON: the tag, an absent directory, a non-empty
    // fallback text and a document of at most maximumDocumentBytes, else Failure. JSON errors
    // are passed on; nesting too deep or a document that breaks the invariants gives Failure.
    explicit ArchivedReviewedTab(const SessionArchivePayload& payload);

    // {"root": node, "paneOrdinal": integer}; over maximumDocumentBytes gives Failure.
    std::string encoded() const;

    const ArchivedLayoutTree& root() const { return root_; }
    std::size_t paneOrdinal() const { return paneOrdinal_; }

    friend bool operator==(const ArchivedReviewedTab& a, const ArchivedReviewedTab& b) {
        return archivedLayoutTreesEqual(a.root_, b.root_) && a.paneOrdinal_ == b.paneOrdinal_;
    }

  private:
    ArchivedLayoutTree root_;
    std::size_t paneOrdinal_;
};

}  // namespace OmbryLibrary
