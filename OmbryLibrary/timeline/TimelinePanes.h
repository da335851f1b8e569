// What the timeline needs of the commands still shown in open panes: which pane held an entry at
// the last reload, whether its window and pane still exist, and bringing its block into view.
// The application's live pane index implements it; the timeline state renews it on every reload.
#pragma once

#include <optional>
#include <string>

#include "OmbryLibrary/history/HistoryEntry.h"

namespace OmbryLibrary {

class TimelinePanes {
  public:
    struct Hit {
        // The title of the pane's window; absent when the window is gone.
        std::optional<std::string> windowTitle;
        bool paneIsOpen = false;
    };

    virtual ~TimelinePanes() = default;
    // The pane that held the entry's command at the last reload, if any.
    virtual std::optional<Hit> hit(const HistoryEntry& entry) const = 0;
    // Brings the pane forward and scrolls to the command's block; false when the block or the
    // pane is gone.
    virtual bool showCommand(const HistoryEntry& entry) = 0;
};

}  // namespace OmbryLibrary
