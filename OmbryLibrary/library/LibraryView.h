// The state of one opening of the command library panel and what each user event does to it:
// the tab, the search text, the saved commands and history rows listed, the selection, the
// template fill-in, the saved-command editor, the history filters and phrase, and the failure
// message the panel shows. The widgets draw this state and send their events here; nothing here
// knows a widget, so every rule is tested without one.
//
// Invariants:
// - selection is reset to 0 by every change of query, tab, filter or onlyHere and by an applied
//   phrase; a favourite change moves it to the command's new place;
// - filling and editing are never both set by these events; Escape closes the innermost open
//   thing first (phrase editor, fill-in, editor, search text, panel);
// - nothing here ever runs a command: every use of a row ends in context.insert.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OmbryLibrary/history/HistoryEntry.h"
#include "OmbryLibrary/history/HistoryFilter.h"
#include "OmbryLibrary/history/HistoryQueryPlan.h"
#include "OmbryLibrary/library/CommandTemplate.h"
#include "OmbryLibrary/library/LibraryContext.h"
#include "OmbryLibrary/library/LibraryTab.h"
#include "OmbryLibrary/library/SavedCommand.h"

namespace OmbryLibrary {

class CommandStore;

// The keys the panel gives the view; Command-… stands for Ctrl+Shift+… here.
enum class LibraryKey {
    down,
    up,
    enter,
    escape,
    commandOne,
    commandTwo,
    commandThree,
    commandN,
    commandE,
    commandS,
    commandB,
};

class LibraryView final {
  public:
    // The most rows the history tab lists.
    static constexpr std::int64_t historyRowLimit = 5'000;

    // store may be null (no library could be opened): the commands tab is then empty.
    LibraryView(LibraryContext context, LibraryTab tab, std::shared_ptr<CommandStore> store);

    // ---- State ----
    const LibraryContext& context() const { return context_; }
    LibraryTab tab() const { return tab_; }
    const std::string& query() const { return query_; }
    const std::optional<std::string>& saveFailure() const { return saveFailure_; }
    std::size_t selection() const { return selection_; }
    const std::vector<SavedCommand>& commands() const { return commands_; }
    const std::optional<SavedCommand>& filling() const { return filling_; }
    const CommandTemplate::Values& fieldValues() const { return fieldValues_; }
    const std::optional<SavedCommand>& editing() const { return editing_; }
    const std::optional<std::vector<HistoryEntry>>& stored() const { return stored_; }
    const std::vector<HistoryEntry>& historyItems() const { return historyItems_; }
    const HistoryFilter& filter() const { return filter_; }
    bool onlyHere() const { return onlyHere_; }
    const std::optional<HistoryQueryPlan>& historyPhrasePlan() const { return historyPhrasePlan_; }
    bool showsHistoryPhrase() const { return showsHistoryPhrase_; }
    bool searchFocused() const { return searchFocused_; }

    // Called after every event that changed the state (the widgets redraw from it).
    std::function<void()> changed;

    // ---- Derived ----
    // Rows of the current tab's list: commands, history items, or 0 on the shortcuts tab.
    std::size_t selectableCount() const;
    // The window's logs as history rows while nothing is stored, else the stored entries.
    std::vector<HistoryEntry> historySource() const;
    // The groups and entries whose title or keys match the query, in menu order.
    std::vector<LibraryContext::ShortcutGroup> filteredShortcuts() const;
    // "This folder" can be used: the pane is local.
    bool canFilterFolder() const { return context_.currentDirectory.has_value(); }
    // The host picker is offered: the source holds two hosts or more.
    const std::vector<std::string>& hostChoices() const { return hostChoices_; }
    // The fill-in's preview: secrets shown as six bullets.
    std::string fillPreview() const;
    // Whether the command being filled has a secret field.
    bool fillHasSecret() const;

    // ---- Events ----
    void appear();
    // The stored history has loaded: an empty result keeps the window's logs while they exist.
    void historyLoaded(std::vector<HistoryEntry> entries);
    void setQuery(std::string query);
    void setTab(LibraryTab tab);
    void setFilter(HistoryFilter filter);
    void setOnlyHere(bool onlyHere);
    void setSearchFocused(bool focused);
    // Whether the key was taken (every key of the map is).
    bool handleKey(LibraryKey key);
    void moveSelection(int delta);
    void activateSelection();
    // A click on a row: select it and use it as Return does.
    void clickRow(std::size_t index);
    void handleEscape();
    void startNewCommand();
    void editSelectedCommand();
    void saveSelectedHistoryEntry();
    void toggleFavoriteOfSelection();
    void setFavorite(const SavedCommand& command, bool favorite);
    // "Save as Command…" on a history row.
    void saveHistoryEntryAsCommand(const HistoryEntry& entry);
    // The editor's save: stores it, or keeps the editor open with the failure shown.
    void saveEditedCommand(const SavedCommand& command);
    void cancelEditing();
    void dismissFailure();
    // ---- Fill-in ----
    void setFieldValue(const std::string& name, std::string value);
    // Runs the context's chooser; a chosen path replaces the field's value.
    void choosePath(const std::string& name);
    void insertFilled();
    void cancelFilling();
    // ---- Phrase ----
    // The phrase button: shows the editor, or hides it and focuses the search field.
    void togglePhraseEditor();
    // A plan, or nothing to clear the phrase filter.
    void applyPhrase(std::optional<HistoryQueryPlan> plan);
    void cancelPhrase();

    // A new command: fresh id, created now, the template given, the title given.
    static SavedCommand newCommand(std::string title, std::string commandTemplate);

  private:
    void listCommands();
    void refreshHistory();
    void countHosts();
    void insertAndClose(const std::string& text);
    void recordUse(const SavedCommand& command);
    void notify();

    LibraryContext context_;
    LibraryTab tab_;
    std::shared_ptr<CommandStore> store_;
    std::string query_;
    std::optional<std::string> saveFailure_;
    std::size_t selection_ = 0;
    std::vector<SavedCommand> commands_;
    std::optional<SavedCommand> filling_;
    CommandTemplate::Values fieldValues_;
    std::optional<SavedCommand> editing_;
    std::optional<std::vector<HistoryEntry>> stored_;
    std::vector<HistoryEntry> historyItems_;
    HistoryFilter filter_;
    bool onlyHere_ = false;
    std::optional<HistoryQueryPlan> historyPhrasePlan_;
    bool showsHistoryPhrase_ = false;
    bool searchFocused_ = false;
    std::vector<std::string> hostChoices_;
};

}  // namespace OmbryLibrary
