// The tab-layout archive: the split tree of one tab as a JSON node in the payload's terminal
// state, tagged "ombry-tab-layout-v1"; opening it builds a saved-layout description whose panes
// are all fresh local shells.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "OmbryLibrary/archive/ArchivedLayoutTree.h"
#include "OmbryLibrary/archive/SessionArchivePayload.h"
#include "OmbryLibrary/layout/LayoutSpec.h"
#include "OmbryLibrary/layout/PaneSpec.h"

namespace OmbryLibrary {

struct ArchivedTabLayout {
    static constexpr std::string_view engineBuild = "ombry-tab-layout-v1";
    static constexpr std::size_t maximumPanes = 16;
    // The largest tab-layout document read.
    static constexpr std::size_t maximumDocumentBytes = 4'096;
    static constexpr const char* invalidGeometryText =
        "This archive does not contain a supported tab layout.";
    using Failure = ArchivedGeometryFailure<ArchivedTabLayout>;

    // Whether the tree is valid with maximumPanes leaves at most.
    static bool isValid(const ArchivedLayoutTree& tree);

    // The JSON of a valid tree; throws Failure otherwise.
    static std::string encode(const ArchivedLayoutTree& tree);

    // The layout to open for a tab-layout payload: version 1, named by the title, no shortcut,
    // opened in a new window, every pane fresh. Throws Failure for another tag, a document over
    // maximumDocumentBytes, nesting too deep or a tree that is not valid; JSON errors are passed
    // on.
    static LayoutSpec layoutSpec(const SessionArchivePayload& payload);

    // The same conversion for a tree in hand, with an empty name.
    static LayoutSpec layoutSpec(const ArchivedLayoutTree& tree);

    // A pane with a new random identifier (upper-case UUID) and nothing else set.
    static PaneSpec freshPane();
};

}  // namespace OmbryLibrary
