// The memory of the last explicitly closed tab: its split shape and focused position, recorded
// only when every pane is a plain local shell that may come back as a fresh one, and the menu
// target that reopens it beside a window that is still open. Holds one tab at most. The
// application's is made by its root; terminal windows reach it through the delegate's services.
// Main thread only.
#pragma once

#include <QPointer>
#include <memory>
#include <string_view>

#include "app/layout/ClosedTabLayout.h"
#include "app/menu/ActionResponder.h"

namespace Ombry {

class PaneView;
class TabContentView;
class TerminalWindow;
class TerminalWindowRegistry;

class RecentClosedTab final : public ActionResponder {
  public:
    // The menu target's name.
    static constexpr const char* targetName = "RecentClosedTab";
    static constexpr const char* reopenFailedToast = "Couldn\u2019t reopen the closed tab layout.";

    struct Entry {
        ClosedTabLayout layout;
        QPointer<TerminalWindow> anchor;
    };

    // The registry whose windows a closed tab is reopened beside (the delegate, which outlives
    // the memory); none: nothing is recorded or reopened.
    void setWindows(TerminalWindowRegistry* windows) { windows_ = windows; }
    // The closing window's tab, before its panes end; only for an explicit close.
    void record(TerminalWindow& window);
    void reopenLatest();
    bool canReopen() const;
    TerminalWindow* reopenTarget(const Entry& entry) const;
    static bool isRestorable(PaneView& pane, TabContentView& tab);

    const std::shared_ptr<Entry>& latest() const { return latest_; }
    bool isReopening() const { return reopening_; }

    bool respondsTo(std::string_view action) const override { return action == "reopen:"; }
    MenuItemState validate(std::string_view action) override;
    void perform(std::string_view action, int tag) override;

  private:
    TerminalWindowRegistry* windows_ = nullptr;
    std::shared_ptr<Entry> latest_;
    bool reopening_ = false;
};

}  // namespace Ombry
