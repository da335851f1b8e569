// The progress of every pane, summarised into one bar on the desktop's launcher: the latest
// report of each pane, an error before anything else, then the lowest percentage, then an
// indeterminate bar; nothing once no pane reports. It also carries the count of panes that need
// attention, so one publisher tells the launcher everything it shows, and only when that
// changes. The application's one is its root's. Main thread.
//
// Invariants: no entry holds `none` (a `none` report removes the pane's entry); `shown` is what
// the launcher was last told (nothing shown at first).
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "app/attention/LauncherEntry.h"

namespace Ombry {

class DockProgress final {
  public:
    using ProgressState = TermSession::ProgressState;
    using Send = std::function<void(const LauncherEntry::Update&)>;

    explicit DockProgress(Send send) : send_(std::move(send)) {}
    // What the application's instance sends with: the launcher entry on the session bus.
    static Send launcherOnSessionBus();

    // The summary of the panes' entries: error when any is an error, else the lowest percent
    // when any is a percentage, else indeterminate; none without entries.
    static std::optional<ProgressState> summary(const std::vector<ProgressState>& entries);

    // Stores the pane's latest report (a `none` report removes its entry) and refreshes.
    void report(const void* pane, ProgressState state);
    // Forgets a closing pane and refreshes.
    void remove(const void* pane);
    // The count of panes that need attention (no count shown at 0).
    void setAttentionCount(int count);

    std::optional<ProgressState> current() const;
    const LauncherEntry::Update& shown() const { return shown_; }
    // Where updates go from now on (the application's launcher, or a test's bus).
    void setSend(Send send) { send_ = std::move(send); }

  private:
    void refresh();

    std::map<const void*, ProgressState> progress_;
    int attentionCount_ = 0;
    LauncherEntry::Update shown_;
    Send send_;
};

}  // namespace Ombry
