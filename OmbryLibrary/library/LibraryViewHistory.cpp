// The library view's history tab: its source, loading, filters and phrase.
#include "OmbryLibrary/library/LibraryView.h"

namespace OmbryLibrary {

// Builds the rows of the history tab from the stored entries once they are loaded, and from the
// window's own logs until then. Each change of filter, folder or phrase stores its condition and
// calls refreshHistory, which combines all of them with the search text into historyItems_.
std::vector<HistoryEntry> LibraryView::historySource() const {
    if (stored_) return *stored_;
    std::vector<HistoryEntry> entries;
    entries.reserve(context_.history.size());
    for (const auto& logged : context_.history) entries.push_back(context_.historyEntry(logged));
    return entries;
}

void LibraryView::refreshHistory() {
    HistoryFilter conditions = filter_;
    // The query and the folder switch override whatever filter_ carries for these conditions.
    conditions.text = query_;
    // A remote pane has no directory, so the switch then adds no folder condition.
    conditions.folder = onlyHere_ ? context_.currentDirectory : std::nullopt;
    conditions.includeSubfolders = true;
    // The stored list is filtered without a copy: it may hold tens of thousands of entries.
    std::vector<HistoryEntry> made;
    const std::vector<HistoryEntry>* source = stored_ ? &*stored_ : nullptr;
    if (!stored_) {
        made = historySource();
        source = &made;
    }
    if (historyPhrasePlan_) {
        // The phrase removes entries in place, so only this case pays for a copy of the stored
        // list. It runs before the row limit, which therefore counts matching entries only.
        if (source != &made) made = *source;
        std::erase_if(
            made, [&](const HistoryEntry& entry) { return !historyPhrasePlan_->matches(entry); });
        source = &made;
    }
    historyItems_ = conditions.results(*source, true, historyRowLimit);
}

void LibraryView::historyLoaded(std::vector<HistoryEntry> entries) {
    // An empty result is kept only when the window has no logs either; otherwise stored_ stays as
    // it was and, if unset, the logs remain the source.
    if (!(entries.empty() && !context_.history.empty())) stored_ = std::move(entries);
    countHosts();
    refreshHistory();
    notify();
}

void LibraryView::countHosts() {
    hostChoices_ = HistoryFilter::hosts(historySource());
    // With a single host there is nothing to pick between, and an empty list hides the picker.
    if (hostChoices_.size() < 2) hostChoices_.clear();
}

void LibraryView::setFilter(HistoryFilter filter) {
    filter_ = std::move(filter);
    refreshHistory();
    selection_ = 0;
    notify();
}

void LibraryView::setOnlyHere(bool onlyHere) {
    onlyHere_ = onlyHere;
    refreshHistory();
    selection_ = 0;
    notify();
}

void LibraryView::togglePhraseEditor() {
    showsHistoryPhrase_ = !showsHistoryPhrase_;
    searchFocused_ = !showsHistoryPhrase_;
    notify();
}

void LibraryView::applyPhrase(std::optional<HistoryQueryPlan> plan) {
    historyPhrasePlan_ = std::move(plan);
    refreshHistory();
    selection_ = 0;
    showsHistoryPhrase_ = false;
    searchFocused_ = true;
    notify();
}

void LibraryView::cancelPhrase() {
    showsHistoryPhrase_ = false;
    searchFocused_ = true;
    notify();
}

}  // namespace OmbryLibrary
