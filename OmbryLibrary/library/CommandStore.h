// The user's library of saved commands, kept in one JSON file ("commands.json" in the data folder)
// that this store alone reads and writes. It loads the file once, keeps the list in memory, and
// on every change rewrites the whole file atomically while holding the advisory lock of
// "commands.json.lock". It never merges: when the file on disk is no longer what this store last
// read or wrote, the change fails with `changed`, the other file stays untouched and this store
// saves nothing more until it is made again. Commands holding a literal secret are refused.
//
// Invariants:
// - a file that existed at creation but could not be used leaves the list empty, and every change
//   fails with `unreadable` without touching it;
// - after a failed change the list in memory is exactly what it was before;
// - the state lock is held for a whole change, the file lock only inside it; the failure box is
//   taken only after the state lock is released;
// - the file and its lock file are private (0600), folders made here 0700; at most
//   CommandLibraryFile::maximumBytes of the file are ever read.
//
// Any thread may call it; the application calls it from the main thread.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "OmbryLibrary/library/CommandStoreError.h"
#include "OmbryLibrary/library/MiratCommandImport.h"
#include "OmbryLibrary/library/SavedCommand.h"
#include "common/Locked.h"

namespace OmbryLibrary {

class CommandStore final {
  public:
    using StoreError = CommandStoreError;
    using UUID = VarekAICore::UUID;

    static constexpr const char* fileName = "commands.json";
    // Search ranking: each use adds usageWeight up to usageCap uses; a favourite adds
    // favoriteBonus.
    static constexpr std::int64_t usageWeight = 20;
    static constexpr std::int64_t usageCap = 50;
    static constexpr std::int64_t favoriteBonus = 500;

    // Loads the file once; never fails (problems show in failure()). With seedStarters and no
    // file, the starter commands are written at once.
    CommandStore(std::filesystem::path url, bool seedStarters);
    CommandStore(const CommandStore&) = delete;
    CommandStore& operator=(const CommandStore&) = delete;

    // "commands.json" in $XDG_DATA_HOME/ombry, else ~/.local/share/ombry; computed once.
    static const std::filesystem::path& defaultURL();
    // The library of this process: inside the isolated QA profile's support folder when one is
    // active, else defaultURL().
    static std::filesystem::path libraryURL(
        const std::optional<std::filesystem::path>& profileSupport);

    const std::filesystem::path& url() const { return url_; }

    // The commands in stored order (the file's order; new ones at the end).
    std::vector<SavedCommand> commands() const;
    // The sentence of the last failed change; nothing after a successful one.
    std::optional<std::string> failure() const;

    // A blank query (spaces and tabs only) gives library order; otherwise the commands whose
    // title, template, tags, abbreviation or details match, best first.
    std::vector<SavedCommand> search(std::string_view query) const;
    // The favourites in library order.
    std::vector<SavedCommand> favorites() const;
    // The first command in stored order with exactly this abbreviation (canonically equivalent;
    // letter case counts).
    std::optional<SavedCommand> command(std::string_view abbreviation) const;

    // Replaces the first command with the same id in place, or appends it. Throws StoreError or
    // std::system_error.
    void save(const SavedCommand& command);
    // Adds the row as a new command unless one has its id; true when added (nothing is written
    // otherwise). Throws StoreError or std::system_error.
    bool importCommand(const MiratCommandImport& row);
    // Removes every command with the id. Throws.
    void deleteCommand(const UUID& id);
    // Sets isFavorite of the first command with the id. Throws.
    void setFavorite(bool favorite, const UUID& id);
    // Counts one use of the first command with the id, now. Never throws: a failure only shows
    // in failure().
    void recordUse(const UUID& id) noexcept;

    // The library's order: favourites first, then most recently used, then by title (Unicode
    // scalars of the canonical composition), then stored order.
    static std::vector<SavedCommand> libraryOrder(std::vector<SavedCommand> commands);
    // Refuses with secretLiteral a secret default or a secret in the masked template, title,
    // details or tags.
    static void checkForSecrets(const SavedCommand& command);

  private:
    struct State {
        std::vector<SavedCommand> commands;
        std::optional<std::string> diskBytes;  // the file as last read or written
        bool unreadable = false;
    };
    using Body = std::function<void(std::vector<SavedCommand>&)>;

    // One change: lock, change check, body on a copy, atomic write (skipped when skipIfUnchanged
    // and nothing changed). Throws.
    void mutate(bool skipIfUnchanged, const Body& body);
    void change(State& state, bool skipIfUnchanged, const Body& body) const;

    std::filesystem::path url_;
    mutable OmbryCommon::Locked<State> state_;
    mutable OmbryCommon::Locked<std::optional<std::string>> failure_;
};

}  // namespace OmbryLibrary
