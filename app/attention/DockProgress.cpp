// The panes' progress entries, their summary and the launcher refresh.
#include "app/attention/DockProgress.h"

#include <algorithm>

namespace Ombry {

// Keeps the latest progress of each pane, reduces the entries to one summary and sends it together
// with the attention count. Changes to either go through refresh, which builds a complete update
// and sends it only when it differs from shown_. Pane pointers serve purely as map keys and are
// not dereferenced.
DockProgress::Send DockProgress::launcherOnSessionBus() {
    auto entry = std::make_shared<LauncherEntry>(QDBusConnection::sessionBus(),
                                                 LauncherEntry::applicationURI());
    // The lambda shares ownership of the entry, which therefore lives as long as any copy of the
    // returned Send.
    return [entry](const LauncherEntry::Update& update) { entry->send(update); };
}

std::optional<DockProgress::ProgressState> DockProgress::summary(
    const std::vector<ProgressState>& entries) {
    using Case = ProgressState::Case;
    if (entries.empty()) return std::nullopt;
    const auto is = [](Case kind) {
        return [kind](const ProgressState& state) { return state.kind == kind; };
    };
    if (std::any_of(entries.begin(), entries.end(), is(Case::error)))
        return ProgressState::of(Case::error);
    std::optional<std::int64_t> lowest;
    // Entries of 70 and 30 percent beside an indeterminate one give 30.
    for (const auto& entry : entries)
        if (entry.kind == Case::percent)
            lowest = lowest ? std::min(*lowest, entry.percent) : entry.percent;
    if (lowest) return ProgressState::percentDone(*lowest);
    // Paused entries without an error or a percentage end up here too.
    return ProgressState::of(Case::indeterminate);
}

void DockProgress::report(const void* pane, ProgressState state) {
    if (state.kind == ProgressState::Case::none)
        progress_.erase(pane);
    else
        progress_[pane] = state;
    refresh();
}

void DockProgress::remove(const void* pane) {
    // An unknown pane erases nothing and causes no refresh.
    if (progress_.erase(pane)) refresh();
}

std::optional<DockProgress::ProgressState> DockProgress::current() const {
    std::vector<ProgressState> entries;
    entries.reserve(progress_.size());
    for (const auto& [pane, state] : progress_) entries.push_back(state);
    return summary(entries);
}

void DockProgress::setAttentionCount(int count) {
    attentionCount_ = std::max(count, 0);
    refresh();
}

void DockProgress::refresh() {
    // The mapping fills only the progress and urgency fields, so the count is added here before
    // the comparison.
    auto update = LauncherEntry::update(current());
    update.count = attentionCount_;
    update.countVisible = attentionCount_ > 0;
    if (update == shown_) return;
    // Recorded before sending, so a nested refresh with the same values stops at the comparison
    // above.
    shown_ = update;
    if (send_) send_(update);
}

}  // namespace Ombry
