// The command store: loading, the change cycle and the changing operations.
#include "OmbryLibrary/library/CommandStore.h"

#include <algorithm>
#include <limits>

#include "OmbryLibrary/history/HistoryStore.h"
#include "OmbryLibrary/library/CommandLibraryFile.h"
#include "OmbryLibrary/library/StarterPack.h"
#include "OmbryLibrary/process/DescribeError.h"
#include "privacy/redaction/Redactor.h"

namespace OmbryLibrary {
namespace {

using Status = CommandLibraryFile::Contents::Status;
using Clock = std::chrono::system_clock;

bool sameList(const std::vector<SavedCommand>& a, const std::vector<SavedCommand>& b) {
    return a == b;
}

}  // namespace

// Reads and decodes before taking the state lock, then settles on one of four outcomes: a decoded
// list, an unusable file, starters, or an empty list. When the file is missing, diskBytes stays
// absent, so the first change goes through only if there is still no file.
CommandStore::CommandStore(std::filesystem::path url, bool seedStarters) : url_(std::move(url)) {
    CommandLibraryFile::Contents contents = CommandLibraryFile::read(url_);
    // Covers folders, oversized files and read errors as well as readable files, so none of them
    // is mistaken for a fresh start and overwritten.
    const bool existed = contents.status != Status::missing;
    std::optional<std::vector<SavedCommand>> decoded;
    if (contents.status == Status::read)
        decoded = CommandLibraryFile::decode(contents.bytes, Clock::now());
    const bool unreadable = existed && !decoded;
    state_.withLock([&](State& state) {
        if (decoded) {
            state.commands = std::move(*decoded);
            state.diskBytes = std::move(contents.bytes);
        } else if (existed) {
            state.unreadable = true;
            if (contents.status == Status::read) state.diskBytes = std::move(contents.bytes);
        } else if (seedStarters) {
            state.commands = StarterPack::commands();
        }
    });
    if (unreadable)
        failure_.withLock(
            [](auto& failure) { failure = StoreError(StoreError::Case::unreadable).what(); });
    if (!existed && seedStarters) {
        // The starters are written at once; a failure only shows in failure().
        try {
            // The body changes nothing; passing false for skipIfUnchanged is what forces the
            // write. If it fails, mutate has already recorded the sentence and the starters stay
            // available in memory.
            mutate(false, [](std::vector<SavedCommand>&) {});
        } catch (...) {
        }
    }
}

const std::filesystem::path& CommandStore::defaultURL() {
    static const std::filesystem::path url = HistoryStore::defaultURL().parent_path() / fileName;
    return url;
}

std::filesystem::path CommandStore::libraryURL(
    const std::optional<std::filesystem::path>& profileSupport) {
    return profileSupport ? *profileSupport / fileName : defaultURL();
}

// Returns a copy made under the lock, so the caller can keep or reorder it while other threads
// change the store.
std::vector<SavedCommand> CommandStore::commands() const {
    return state_.withLock([](const State& state) { return state.commands; });
}

std::optional<std::string> CommandStore::failure() const {
    return failure_.withLock([](const auto& failure) { return failure; });
}

// Commands without an abbreviation are passed over, so an empty argument does not match them.
std::optional<SavedCommand> CommandStore::command(std::string_view abbreviation) const {
    return state_.withLock([&](const State& state) -> std::optional<SavedCommand> {
        for (const auto& command : state.commands)
            if (command.abbreviation && canonicallyEqual(*command.abbreviation, abbreviation))
                return command;
        return std::nullopt;
    });
}

void CommandStore::checkForSecrets(const SavedCommand& command) {
    // This test has to come first: masking replaces the whole secret placeholder, default
    // included, so the scan below could no longer see it.
    if (CommandTemplate::hasSecretDefault(command.commandTemplate))
        throw StoreError(StoreError::Case::secretLiteral);
    // Joined by line breaks so that the end of one text and the start of the next are not read as
    // one word.
    const std::string examined = CommandTemplate::maskSecrets(command.commandTemplate) + "\n" +
                                 command.title + "\n" + command.details + "\n" + command.tagText();
    if (TermPrivacy::Redactor::containsSecrets(examined))
        throw StoreError(StoreError::Case::secretLiteral);
}

// The secret check runs before mutate, so a refusal takes no lock, touches no file and leaves
// failure() as it was.
void CommandStore::save(const SavedCommand& command) {
    checkForSecrets(command);
    mutate(false, [&](std::vector<SavedCommand>& commands) {
        const auto same =
            std::find_if(commands.begin(), commands.end(),
                         [&](const SavedCommand& stored) { return stored.id == command.id; });
        if (same != commands.end())
            *same = command;
        else
            commands.push_back(command);
    });
}

// Only id, title and template come from the row; the creation time is now and the other fields
// keep their defaults.
bool CommandStore::importCommand(const MiratCommandImport& row) {
    SavedCommand command;
    command.id = row.id;
    command.title = row.title;
    command.commandTemplate = row.commandTemplate;
    command.createdAt = Clock::now();
    checkForSecrets(command);
    bool added = false;
    // With true, a known id leaves the list equal and nothing is written. The file lock and the
    // change check still happen, so even a known row can fail with busy or changed.
    mutate(true, [&](std::vector<SavedCommand>& commands) {
        const bool known =
            std::any_of(commands.begin(), commands.end(),
                        [&](const SavedCommand& stored) { return stored.id == command.id; });
        if (known) return;
        commands.push_back(command);
        added = true;
    });
    return added;
}

// An unknown id is no error; the unchanged list is still written out again.
void CommandStore::deleteCommand(const UUID& id) {
    mutate(false, [&](std::vector<SavedCommand>& commands) {
        std::erase_if(commands, [&](const SavedCommand& command) { return command.id == id; });
    });
}

void CommandStore::setFavorite(bool favorite, const UUID& id) {
    mutate(false, [&](std::vector<SavedCommand>& commands) {
        const auto found =
            std::find_if(commands.begin(), commands.end(),
                         [&](const SavedCommand& command) { return command.id == id; });
        if (found != commands.end()) found->isFavorite = favorite;
    });
}

// Every exception ends here, as noexcept would otherwise terminate the program. An unknown id
// leaves the list as it is.
void CommandStore::recordUse(const UUID& id) noexcept {
    try {
        const auto now = Clock::now();
        mutate(false, [&](std::vector<SavedCommand>& commands) {
            const auto found =
                std::find_if(commands.begin(), commands.end(),
                             [&](const SavedCommand& command) { return command.id == id; });
            if (found == commands.end()) return;
            // A count read from the file may already stand at the largest value.
            if (found->useCount < std::numeric_limits<std::int64_t>::max()) ++found->useCount;
            // The time moves on even when the count has reached its largest value.
            found->lastUsed = now;
        });
    } catch (...) {
    }
}

// The exception is carried out of the lambda as a pointer, so the state lock is released before
// the failure box is taken. Success stores an empty value and so clears an earlier sentence. The
// body runs under the state lock and should work only on the list it is handed, not call back into
// the store.
void CommandStore::mutate(bool skipIfUnchanged, const Body& body) {
    std::exception_ptr error;
    state_.withLock([&](State& state) {
        try {
            change(state, skipIfUnchanged, body);
        } catch (...) {
            error = std::current_exception();
        }
    });
    std::optional<std::string> text;
    if (error) text = describeError(error);
    failure_.withLock([&](auto& failure) { failure = std::move(text); });
    if (error) std::rethrow_exception(error);
}

void CommandStore::change(State& state, bool skipIfUnchanged, const Body& body) const {
    if (state.unreadable) throw StoreError(StoreError::Case::unreadable);
    CommandLibraryFile::createFolders(url_.parent_path());
    // The descriptor lives until the function returns, so the comparison and the write happen
    // under one lock. Comparing before locking would let another store write in between.
    const auto lock = CommandLibraryFile::lock(url_);
    if (!lock) throw StoreError(StoreError::Case::busy);

    if (!CommandLibraryFile::holds(url_, state.diskBytes))
        throw StoreError(StoreError::Case::changed);

    // The body works on a copy, so an exception from it, from encoding or from the write leaves
    // the list in memory untouched.
    std::vector<SavedCommand> changed = state.commands;
    body(changed);
    if (skipIfUnchanged && sameList(changed, state.commands)) return;
    std::string bytes = CommandLibraryFile::encode(changed);
    // A larger file could not be loaded again.
    if (bytes.size() > CommandLibraryFile::maximumBytes)
        throw std::system_error(EFBIG, std::generic_category(), url_.string());
    // Memory follows the disk: list and bytes are taken over only once the write has succeeded,
    // and together, because the next change compares the file with diskBytes.
    CommandLibraryFile::replace(url_, bytes);
    state.commands = std::move(changed);
    state.diskBytes = std::move(bytes);
}

}  // namespace OmbryLibrary
