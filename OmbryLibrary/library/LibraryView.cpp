// The library view's events: listing, selection, activation, the Escape chain and the editors.
#include "OmbryLibrary/library/LibraryView.h"

#include <exception>

#include "OmbryLibrary/library/CommandEditorForm.h"
#include "OmbryLibrary/library/CommandStore.h"
#include "OmbryLibrary/library/FuzzyMatcher.h"

namespace OmbryLibrary {

// Holds the panel's state and changes it in answer to user events. An event typically updates its
// fields, rebuilds the command or history list from the query, corrects the selection and then
// calls notify, so that the widgets redraw from finished state. Activating a row either opens the
// fill-in or hands the text to the context's insert and then close. Because close may end the
// view, it has to be the last thing such a path does.
LibraryView::LibraryView(LibraryContext context, LibraryTab tab,
                         std::shared_ptr<CommandStore> store)
    : context_(std::move(context)), tab_(tab), store_(std::move(store)) {}

void LibraryView::notify() {
    if (changed) changed();
}

std::size_t LibraryView::selectableCount() const {
    switch (tab_) {
        case LibraryTab::commands:
            return commands_.size();
        case LibraryTab::history:
            return historyItems_.size();
        case LibraryTab::shortcuts:
            return 0;
    }
    return 0;
}

std::vector<LibraryContext::ShortcutGroup> LibraryView::filteredShortcuts() const {
    if (query_.empty()) return context_.shortcuts;
    // The query is prepared once and then scored against every entry, with title and keys offered
    // together.
    const FuzzyMatcher::Query needle(query_);
    std::vector<LibraryContext::ShortcutGroup> groups;
    for (const auto& group : context_.shortcuts) {
        LibraryContext::ShortcutGroup kept{group.title, {}};
        for (const auto& entry : group.entries)
            if (needle.score({std::string_view(entry.title), std::string_view(entry.keys)}))
                kept.entries.push_back(entry);
        // A group left without entries is dropped, so no bare heading remains.
        if (!kept.entries.empty()) groups.push_back(std::move(kept));
    }
    return groups;
}

void LibraryView::listCommands() {
    commands_ = store_ ? store_->search(query_) : std::vector<SavedCommand>{};
}

void LibraryView::appear() {
    countHosts();
    listCommands();
    refreshHistory();
    searchFocused_ = true;
    // A failure the store already holds is shown as soon as the panel opens.
    if (store_) saveFailure_ = store_->failure();
    notify();
}

void LibraryView::setQuery(std::string query) {
    query_ = std::move(query);
    listCommands();
    refreshHistory();
    selection_ = 0;
    notify();
}

void LibraryView::setTab(LibraryTab tab) {
    tab_ = tab;
    // Escape closes the phrase editor before anything else, so leaving it marked open on another
    // tab would use up a key press on something that tab does not show. An applied phrase stays in
    // force.
    if (tab_ != LibraryTab::history) showsHistoryPhrase_ = false;
    selection_ = 0;
    listCommands();
    refreshHistory();
    notify();
}

void LibraryView::setSearchFocused(bool focused) {
    // Reporting the focus already held ends here, which keeps a redraw that sets the focus from
    // causing another redraw.
    if (searchFocused_ == focused) return;
    searchFocused_ = focused;
    notify();
}

bool LibraryView::handleKey(LibraryKey key) {
    switch (key) {
        case LibraryKey::down:
            moveSelection(+1);
            break;
        case LibraryKey::up:
            moveSelection(-1);
            break;
        case LibraryKey::enter:
            activateSelection();
            break;
        case LibraryKey::escape:
            handleEscape();
            break;
        case LibraryKey::commandOne:
            setTab(LibraryTab::commands);
            break;
        case LibraryKey::commandTwo:
            setTab(LibraryTab::history);
            break;
        case LibraryKey::commandThree:
            setTab(LibraryTab::shortcuts);
            break;
        case LibraryKey::commandN:
            startNewCommand();
            break;
        case LibraryKey::commandE:
            editSelectedCommand();
            break;
        case LibraryKey::commandS:
            saveSelectedHistoryEntry();
            break;
        case LibraryKey::commandB:
            toggleFavoriteOfSelection();
            break;
    }
    return true;
}

void LibraryView::moveSelection(int delta) {
    const auto count = static_cast<long long>(selectableCount());
    // An empty list would make the remainder below a division by zero.
    if (count == 0) return;
    // Wraps at both ends. The sum is signed because a step up from row 0 goes below zero: with
    // five rows, (-1 % 5 + 5) % 5 gives 4, the last row.
    selection_ = static_cast<std::size_t>(
        ((static_cast<long long>(selection_) + delta) % count + count) % count);
    notify();
}

void LibraryView::activateSelection() {
    if (tab_ == LibraryTab::history) {
        // The index is checked again at use, since a list can shrink without the selection being
        // reset.
        if (selection_ < historyItems_.size()) insertAndClose(historyItems_[selection_].command);
        return;
    }
    if (tab_ != LibraryTab::commands || selection_ >= commands_.size()) return;
    // A copy, because notify and the context's operations hand control to outside code that may
    // relist the commands or end this view.
    const SavedCommand command = commands_[selection_];
    if (!command.fields().empty()) {
        // Values typed for an earlier template must not turn up in this one.
        fieldValues_.clear();
        filling_ = command;
        notify();
        return;
    }
    recordUse(command);
    insertAndClose(command.commandTemplate);
}

void LibraryView::clickRow(std::size_t index) {
    // The index is taken unchecked; activateSelection ignores one that lies past the list.
    selection_ = index;
    notify();
    activateSelection();
}

void LibraryView::insertAndClose(const std::string& text) {
    // Copies: close() may end this view.
    const auto insert = context_.insert;
    const auto close = context_.close;
    // The text may belong to this view's own history list, so it has to be inserted before close
    // can destroy it.
    if (insert) insert(text);
    if (close) close();
}

void LibraryView::recordUse(const SavedCommand& command) {
    // A use that cannot be recorded is not worth stopping the insertion for.
    if (store_) store_->recordUse(command.id);
}

void LibraryView::handleEscape() {
    if (showsHistoryPhrase_) {
        showsHistoryPhrase_ = false;
        searchFocused_ = true;
    } else if (filling_) {
        filling_.reset();
        searchFocused_ = true;
    } else if (editing_) {
        editing_.reset();
        searchFocused_ = true;
    } else if (!query_.empty()) {
        setQuery("");
        // setQuery has already notified.
        return;
    } else {
        // The view may be gone once close returns, so this branch leaves without touching a member
        // or notifying.
        if (const auto close = context_.close) close();
        return;
    }
    notify();
}

SavedCommand LibraryView::newCommand(std::string title, std::string commandTemplate) {
    SavedCommand command;
    command.id = VarekAICore::UUID::random();
    command.title = std::move(title);
    command.commandTemplate = std::move(commandTemplate);
    command.createdAt = SavedCommand::Date::clock::now();
    return command;
}

void LibraryView::startNewCommand() {
    // setTab runs only when needed, as it would also reset the selection on the commands tab.
    if (tab_ != LibraryTab::commands) setTab(LibraryTab::commands);
    // The search text becomes the template, so a search for "git st" that found nothing can be
    // turned into a command directly. Nothing is stored until the editor saves.
    editing_ = newCommand("", query_);
    notify();
}

void LibraryView::editSelectedCommand() {
    if (tab_ != LibraryTab::commands || selection_ >= commands_.size()) return;
    // The editor gets a copy, so the listed command stays unchanged until a save succeeds.
    editing_ = commands_[selection_];
    notify();
}

void LibraryView::saveSelectedHistoryEntry() {
    if (tab_ != LibraryTab::history || selection_ >= historyItems_.size()) return;
    saveHistoryEntryAsCommand(historyItems_[selection_]);
}

void LibraryView::saveHistoryEntryAsCommand(const HistoryEntry& entry) {
    // The title starts as the command's opening characters, up to the editor's title limit, while
    // the template keeps the full command.
    editing_ = newCommand(
        CommandEditorForm::prefixCharacters(entry.command, CommandEditorForm::titleCharacters),
        entry.command);
    notify();
}

void LibraryView::toggleFavoriteOfSelection() {
    if (tab_ != LibraryTab::commands || filling_ || editing_ || selection_ >= commands_.size())
        return;
    // The copy is needed because setFavorite rebuilds commands_ and still reads the id afterwards;
    // a reference into the old list would dangle.
    const SavedCommand command = commands_[selection_];
    setFavorite(command, !command.isFavorite);
}

void LibraryView::setFavorite(const SavedCommand& command, bool favorite) {
    if (!store_) return;
    try {
        store_->setFavorite(favorite, command.id);
    } catch (const std::exception& error) {
        // A refused change leaves the list and the selection as they were.
        saveFailure_ = error.what();
        notify();
        return;
    }
    listCommands();
    // The new list may place the command elsewhere, so it is found again by id. If the current
    // search no longer lists it, the selection keeps its number.
    for (std::size_t i = 0; i < commands_.size(); ++i)
        if (commands_[i].id == command.id) selection_ = i;
    notify();
}

void LibraryView::saveEditedCommand(const SavedCommand& command) {
    if (!store_) return;
    try {
        // Saving comes before the editor is closed, so a failure loses none of the user's text.
        store_->save(command);
    } catch (const std::exception& error) {
        saveFailure_ = error.what();
        notify();
        return;
    }
    // The argument may be the very object editing() returns, so command must not be read after
    // this reset.
    editing_.reset();
    tab_ = LibraryTab::commands;
    showsHistoryPhrase_ = false;
    // Both lists below read the query, so it has to be cleared before they are rebuilt.
    query_.clear();
    selection_ = 0;
    listCommands();
    refreshHistory();
    searchFocused_ = true;
    notify();
}

void LibraryView::cancelEditing() {
    editing_.reset();
    searchFocused_ = true;
    notify();
}

void LibraryView::dismissFailure() {
    saveFailure_.reset();
    notify();
}

}  // namespace OmbryLibrary
