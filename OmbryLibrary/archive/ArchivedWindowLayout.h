// The window-layout archive: the split trees of a window's tabs and which tab was selected;
// tagged "ombry-window-layout-v1".
// Invariants: 1 to 12 tabs, each a valid tree of at most 16 panes, at most 64 panes in all, and
// the selected tab is one of them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "OmbryLibrary/archive/ArchivedLayoutTree.h"
#include "OmbryLibrary/archive/SessionArchivePayload.h"

namespace OmbryLibrary {

class ArchivedWindowLayout {
  public:
    static constexpr std::string_view engineBuild = "ombry-window-layout-v1";
    static constexpr std::size_t maximumTabs = 12;
    static constexpr std::size_t maximumPanes = 64;
    // The largest document written or read.
    static constexpr std::size_t maximumDocumentBytes = 65'536;
    static constexpr const char* invalidGeometryText =
        "This archive does not contain a supported window layout.";
    using Failure = ArchivedGeometryFailure<ArchivedWindowLayout>;

    // Throws Failure unless the invariants hold (checked in that order).
    ArchivedWindowLayout(std::vector<ArchivedLayoutTree> tabs, std::int64_t selectedTab);

    // Reads a window-layout payload. Before any JSON: the tag, an absent directory, an empty
    // fallback text and a document of at most maximumDocumentBytes, else Failure. JSON errors
    // are passed on; nesting too deep or a document that breaks the invariants gives Failure.
    explicit ArchivedWindowLayout(const SessionArchivePayload& payload);

    // {"tabs": [node...], "selectedTab": integer}; over maximumDocumentBytes gives Failure.
    std::string encoded() const;

    const std::vector<ArchivedLayoutTree>& tabs() const { return tabs_; }
    std::size_t selectedTab() const { return selectedTab_; }

    friend bool operator==(const ArchivedWindowLayout& a, const ArchivedWindowLayout& b);

  private:
    std::vector<ArchivedLayoutTree> tabs_;
    std::size_t selectedTab_;
};

}  // namespace OmbryLibrary
