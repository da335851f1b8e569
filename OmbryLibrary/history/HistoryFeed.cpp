// The history feed: creation, the one storage opening, recording, reading, clear and export.
#include "OmbryLibrary/history/HistoryFeed.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

#include "OmbryLibrary/history/GitContext.h"
#include "OmbryLibrary/history/HistoryExport.h"
#include "OmbryLibrary/history/ShellHistoryImporter.h"
#include "OmbryLibrary/process/LossyText.h"
#include "common/UnsavedText.h"
#include "privacy/redaction/Redactor.h"

namespace OmbryLibrary {
namespace {

namespace Policy = VarekSecurity::KeychainGroupPolicy;

// Lists here run oldest first, so the newest entries are the tail. With five entries and a limit
// of 2 the result is the fourth and fifth; a negative limit counts as 0 and gives an empty list.
std::vector<HistoryEntry> lastEntries(const std::vector<HistoryEntry>& entries,
                                      std::int64_t limit) {
    const auto count = static_cast<std::size_t>(std::max<std::int64_t>(limit, 0));
    // A short list returns whole; otherwise stepping back from end() by count would pass begin().
    if (entries.size() <= count) return entries;
    return {entries.end() - static_cast<std::ptrdiff_t>(count), entries.end()};
}

// Store entries then memory entries, stably by start, oldest first.
std::vector<HistoryEntry> merged(std::vector<HistoryEntry> stored,
                                 const std::vector<HistoryEntry>& memory) {
    stored.insert(stored.end(), memory.begin(), memory.end());
    // Nothing is deduplicated here: an entry present in both lists comes out twice. That is why
    // storeOnQueue takes saved entries out of memory.
    std::stable_sort(
        stored.begin(), stored.end(),
        [](const HistoryEntry& a, const HistoryEntry& b) { return a.startedAt < b.startedAt; });
    return stored;
}

// An empty isSecret function means no secret test is made, only the isRecordable one.
bool skipped(const std::string& command, const HistoryStore::SecretTest& isSecret) {
    return !HistoryStore::isRecordable(command) || (isSecret && isSecret(command));
}

}  // namespace

// ---- StorageState ----

void HistoryFeed::StorageState::setEnabled(bool value) {
    enabled = value;
    if (!value) message = Texts::disabled;
}

void HistoryFeed::StorageState::attach(std::shared_ptr<HistoryStore> opened, bool isolated) {
    store = std::move(opened);
    // openMessage is kept apart from message so that storeOnQueue can restore the normal status
    // once a write succeeds after a failed one.
    openMessage = isolated ? Texts::isolated : Texts::encrypted;
    message = openMessage;
}

// The entry is added before pruning, so one that is already older than the cutoff is dropped at
// once. The size cap then cuts from the front, in order of arrival and not of start time: three
// entries over the cap remove the first three.
void HistoryFeed::StorageState::remember(HistoryEntry entry, double cutoff) {
    memory.push_back(std::move(entry));
    std::erase_if(memory, [cutoff](const HistoryEntry& kept) { return kept.startedAt < cutoff; });
    if (memory.size() > maximumMemoryEntries) {
        memory.erase(memory.begin(),
                     memory.end() - static_cast<std::ptrdiff_t>(maximumMemoryEntries));
    }
}

// The result is a copy, so the caller can go on using it after the storage lock is released.
std::vector<HistoryEntry> HistoryFeed::StorageState::pruneMemory(double cutoff) {
    std::erase_if(memory, [cutoff](const HistoryEntry& kept) { return kept.startedAt < cutoff; });
    return memory;
}

// ---- the feed ----

std::string HistoryFeed::memoryOnlyText(const Policy::MemoryOnlyReason& reason) {
    switch (reason.reasonCase) {
        case Policy::MemoryOnlyCase::missingEntitlement:
            return reason.environment == Policy::Environment::development
                       ? "History stays in memory. To test encrypted history, run a Secret Service "
                         "with "
                         "an unlocked default keyring."
                       : "No unlocked keyring is available. History stays in memory.";
        case Policy::MemoryOnlyCase::foreignGroupGranted:
            return "The app is granted the other build’s keyring group. History stays in memory.";
        case Policy::MemoryOnlyCase::unconfigured:
            return "No keyring group is configured. History stays in memory.";
        case Policy::MemoryOnlyCase::mismatchedConfiguration:
            return "The app identifier and its keyring group disagree. History stays in memory.";
    }
    return Texts::unavailable;
}

std::filesystem::path HistoryFeed::storeURL(
    const std::string& applicationIdentifier,
    const std::optional<std::filesystem::path>& qaSupportFolder) {
    // A QA folder wins over the identifier, even over one ending in ".dev".
    if (qaSupportFolder) return *qaSupportFolder / "history.sqlite";
    const auto standard = HistoryStore::defaultURL();
    if (applicationIdentifier.ends_with(".dev")) {
        // Only the folder name changes: a default of a/b/c.sqlite becomes a/ombry-dev/c.sqlite,
        // which keeps the development build out of the standard store.
        return standard.parent_path().parent_path() / "ombry-dev" / standard.filename();
    }
    return standard;
}

HistoryStore::SecretTest HistoryFeed::defaultSecretTest() {
    return [](std::string_view command) { return TermPrivacy::Redactor::containsSecrets(command); };
}

std::int64_t HistoryFeed::retentionDays(std::optional<std::int64_t> setting) {
    // A setting outside the range is replaced by the default, not clamped to the nearest bound: 0,
    // a negative number and maximumRetentionDays + 1 all give defaultRetentionDays.
    if (setting && *setting >= 1 && *setting <= maximumRetentionDays) return *setting;
    return defaultRetentionDays;
}

std::string HistoryFeed::hostName(const char* buffer, std::size_t size, bool failed) {
    if (failed) return "localhost";
    // gethostname may leave a truncated name without a terminating NUL. The search is bounded by
    // size, so such a name takes the whole buffer and nothing past its end is read.
    const auto length = static_cast<std::size_t>(std::find(buffer, buffer + size, '\0') - buffer);
    auto name = lossyUTF8(std::string_view(buffer, length));
    // The suffix is six bytes long: "desk.local" has ten and is cut to the four of "desk".
    if (name.ends_with(".local")) name.resize(name.size() - 6);
    return name;
}

std::string HistoryFeed::systemHostName() {
    char buffer[256] = {};
    const bool failed = ::gethostname(buffer, sizeof buffer) != 0;
    return hostName(buffer, sizeof buffer, failed);
}

// host_ reads dependencies_ and not the parameter, which has been moved from by then. Members are
// initialised in the order the class declares them, so dependencies_ has to stay declared before
// host_.
HistoryFeed::HistoryFeed(Dependencies dependencies)
    : dependencies_(std::move(dependencies)),
      queue_(OmbryDispatch::SerialQueue::create(queueLabel)),
      host_(dependencies_.host ? *dependencies_.host : systemHostName()) {}

// Feeds need to be created here: openStorage, record and others call shared_from_this, which
// throws unless a shared_ptr already owns the object. For the same reason the constructor cannot
// start the opening thread.
std::shared_ptr<HistoryFeed> HistoryFeed::make(Dependencies dependencies) {
    auto feed = std::make_shared<HistoryFeed>(std::move(dependencies));
    const auto enabled = feed->settings().enabled;
    feed->storage_.withLock([&](StorageState& state) { state.setEnabled(enabled.value_or(true)); });
    // True only for an explicit false; an unset setting counts as enabled. When history is off the
    // store is not opened at all, and settling at once releases anyone in waitForStorage.
    if (enabled == false) {
        feed->settle(std::nullopt);
        return feed;
    }
    // The thread holds its own reference, so the feed outlives the opening even if every other
    // owner lets go.
    feed->opening_ = std::thread([feed] { feed->openStorage(); });
    return feed;
}

HistoryFeed::~HistoryFeed() {
    joinOpening();
}

void HistoryFeed::joinOpening() {
    if (!opening_.joinable()) return;
    // The last reference can be dropped on the opening thread itself, which then runs the
    // destructor. A thread cannot join itself, and destroying a joinable std::thread terminates
    // the process, so it is detached instead.
    if (opening_.get_id() == std::this_thread::get_id())
        opening_.detach();
    else
        opening_.join();
}

// The flag comes first: record, saveUnsaved and setEnabled test it under the same lock before they
// queue work, so nothing of theirs can land behind the final flush. Joining next makes sure the
// opening has queued its hand-over before the sync below.
void HistoryFeed::stop() {
    storage_.withLock([](StorageState& state) { state.stopped = true; });
    joinOpening();
    // The opening's hand-over and every command queued before run now, and what a failed write
    // left in memory has a last chance to reach the store.
    queue_->sync([this] { storeOnQueue(std::nullopt); });
}

HistoryFeedSettings HistoryFeed::settings() const {
    return dependencies_.settings ? dependencies_.settings() : HistoryFeedSettings{};
}

// The settings are read again on each call, so a changed retention applies from the next use. An
// entry that started exactly at the cutoff is kept, in memory as well as in an export.
double HistoryFeed::cutoff(double now) const {
    return now - static_cast<double>(retentionDays(settings().retentionDays)) * secondsPerDay;
}

void HistoryFeed::settle(std::optional<std::string> failureText) {
    storage_.withLock([&](StorageState& state) {
        if (failureText) state.message = *failureText;
        state.settled = true;
    });
    // The waiter tests its condition while holding settledMutex_, so taking it here keeps the
    // notification from falling between that test and the wait. The storage lock is already
    // released: waitForStorage takes the two in the opposite order, and holding both here could
    // deadlock.
    const std::lock_guard lock(settledMutex_);
    settledChanged_.notify_all();
}

// Returns at once if the opening has settled, with or without a store, and false if the timeout
// passes first.
bool HistoryFeed::waitForStorage(std::chrono::milliseconds timeout) {
    std::unique_lock lock(settledMutex_);
    return settledChanged_.wait_for(lock, timeout, [this] {
        return storage_.withLock([](StorageState& state) { return state.settled; });
    });
}

// The queue is serial, so an empty block returns only after the commands queued before it have
// run. It does not wait for the storage to open.
void HistoryFeed::waitForPendingRecords() {
    queue_->sync([] {});
}

// Runs on the opening thread, so slow key, file and import work holds up neither the caller nor
// the queue. Commands recorded meanwhile collect in memory; a failure settles with a message and
// leaves the store unset, so they go on collecting there.
void HistoryFeed::openStorage() {
    std::shared_ptr<HistoryStore> store;
    std::vector<HistoryEntry> loaded;
    const bool isolated = dependencies_.fixtureKey.has_value();
    try {
        std::optional<OmbryCrypto::SymmetricKey> key;
        // A fixture key bypasses the resolution and the keychain entirely, and the status later
        // shows the isolated text.
        if (isolated) {
            key.emplace(dependencies_.fixtureKey->bytes());
        } else {
            const auto resolution = dependencies_.resolution
                                        ? dependencies_.resolution()
                                        : Policy::Resolution(Policy::MemoryOnlyReason{
                                              Policy::MemoryOnlyCase::unconfigured, {}});
            // The && short-circuits, so the store file is probed only when the resolution is a
            // Keychain.
            const bool existingOnly = std::holds_alternative<Policy::Keychain>(resolution) &&
                                      HistoryStore::keyPreflight(dependencies_.storeURL);
            key.emplace(HistoryKeyProvider::keyBlocking(resolution, dependencies_.keychainService,
                                                        existingOnly, dependencies_.makeStore));
        }
        store = std::make_shared<HistoryStore>(
            dependencies_.storeURL, HistoryCipher{std::move(*key)}, dependencies_.isSecret);
        store->applyRetention(retentionDays(settings().retentionDays), dependencies_.now());
        if (settings().importShellHistory) {
            for (const auto source : {HistoryEntry::Source::zsh, HistoryEntry::Source::bash,
                                      HistoryEntry::Source::fish}) {
                const auto url = ShellHistoryImporter::defaultURL(source, dependencies_.home);
                // A shell with no default history path, or with a file this user cannot read, is
                // passed over without failing the opening.
                if (!url || ::access(url->c_str(), R_OK) != 0) continue;
                ShellHistoryImporter::importHistory(source, *url, host_, *store,
                                                    dependencies_.now());
            }
            // Shell files can hold commands older than the retention window, so retention runs
            // again after the import and before the ranker's entries are loaded.
            store->applyRetention(retentionDays(settings().retentionDays), dependencies_.now());
        }
        loaded = store->recent(rankerEntries);
    } catch (const HistoryKeyProvider::MemoryOnly& memoryOnly) {
        settle(memoryOnlyText(memoryOnly.reason()));
        return;
    } catch (...) {
        settle(std::string(Texts::unavailable));
        return;
    }
    auto self = shared_from_this();
    // The store is attached on the queue so that it takes its turn among the recorded commands.
    // Settling follows didOpen, so a caller released by waitForStorage finds the store attached.
    queue_->async([self, store = std::move(store), loaded = std::move(loaded), isolated]() mutable {
        self->didOpen(std::move(store), std::move(loaded), isolated);
        self->settle(std::nullopt);
    });
}

void HistoryFeed::didOpen(std::shared_ptr<HistoryStore> store, std::vector<HistoryEntry> entries,
                          bool isolated) {
    // History may have been switched off during the opening. The ranker then stays unfed but the
    // store is still attached, so setEnabled can rebuild from it later.
    const bool enabled = storage_.withLock([](StorageState& state) { return state.enabled; });
    if (enabled && dependencies_.ranker) dependencies_.ranker->record(entries);
    // Attaching has to precede the flush: without a store, storeOnQueue has nowhere to write and
    // leaves the memory entries alone.
    storage_.withLock([&](StorageState& state) { state.attach(store, isolated); });
    // What was recorded while the store opened goes into it now.
    storeOnQueue(std::nullopt);
}

void HistoryFeed::record(FinishedCommand command, std::string sessionID,
                         std::optional<std::string> remoteHost) {
    // Copied before remoteHost is moved into the queued block. The block needs both: host for the
    // entry, and remoteHost to tell whether the command ran elsewhere.
    auto host = remoteHost ? *remoteHost : host_;
    auto self = shared_from_this();
    // Queued under the lock, so a command either precedes stop()'s wait or is refused.
    storage_.withLock([&](StorageState& state) {
        if (!state.enabled || state.stopped) return;
        queue_->async([self, command = std::move(command), sessionID = std::move(sessionID),
                       remoteHost = std::move(remoteHost), host = std::move(host)] {
            self->recordOnQueue(command, sessionID, remoteHost, host);
        });
    });
}

void HistoryFeed::recordOnQueue(const FinishedCommand& command, const std::string& sessionID,
                                const std::optional<std::string>& remoteHost,
                                const std::string& host) {
    // Tested again because the command may have been queued before history was switched off.
    if (!storage_.withLock([](StorageState& state) { return state.enabled; })) return;
    HistoryEntry entry;
    entry.command = command.command;
    entry.cwd = command.directory;
    // A remote command's directory belongs to another machine; looking it up here could attach an
    // unrelated local repository.
    if (!remoteHost && command.directory) {
        if (const auto repository = GitContext::info(*command.directory)) {
            entry.repoRoot = repository->root;
            entry.gitBranch = repository->branch;
        }
    }
    entry.exitCode = command.exitCode;
    if (command.finished) entry.duration = *command.finished - command.started;
    entry.startedAt = command.started;
    entry.session = sessionID;
    entry.host = host;
    entry.source = HistoryEntry::Source::ombry;
    // This test comes before the ranker and the store, so a command judged secret reaches neither
    // of them, nor the memory list.
    if (skipped(entry.command, dependencies_.isSecret)) return;
    if (dependencies_.ranker) dependencies_.ranker->record(entry);
    storeOnQueue(std::move(entry));
}

// Writes everything waiting in memory plus the given entry as one batch; with no entry it only
// flushes. The lock is held to copy the state and again to record the outcome, but not during the
// disk work between, so status readers are not held up by a slow write.
void HistoryFeed::storeOnQueue(std::optional<HistoryEntry> entry) {
    const auto [store, waiting] = storage_.withLock([](StorageState& state) {
        return std::make_pair(state.store,
                              state.store ? state.memory : std::vector<HistoryEntry>());
    });
    const auto limit = cutoff(dependencies_.now());
    if (!store) {
        if (entry) storage_.withLock([&](StorageState& state) { state.remember(*entry, limit); });
        return;
    }
    if (!entry && waiting.empty()) return;
    std::vector<HistoryEntry> batch = waiting;
    if (entry) batch.push_back(*entry);
    // Two flags tell a failure before the append completed, where the entries must stay in memory
    // for another try, from one after it, where keeping them would store them twice.
    bool stored = false;
    bool ranAllSteps = false;
    std::optional<std::string> failure;
    try {
        const auto removed =
            store->applyRetention(retentionDays(settings().retentionDays), dependencies_.now());
        store->append(batch);
        stored = true;
        // The ranker still knows the entries that retention just deleted, so it is rebuilt from
        // what the store now holds.
        if (removed > 0 && dependencies_.ranker)
            dependencies_.ranker->rebuild(store->recent(rankerEntries));
        ranAllSteps = true;
    } catch (const HistoryStoreError& error) {
        // Only an error carrying a system code gets the detailed text; other failures before the
        // append completes fall through to the general one below.
        if (!stored && error.systemError() != 0)
            failure = OmbryCommon::unsavedText("The command history", store->url().parent_path(),
                                               error.systemError(), Texts::unsavedOutcome);
    } catch (...) {
    }
    // An entry the store holds is not kept twice, even when a later step failed (the status
    // still says the step failed).
    const bool laterStepFailed = stored && !ranAllSteps;
    if (!stored && !failure) failure = entry ? Texts::recordFailed : Texts::flushFailed;
    const auto before = storage_.withLock([&](StorageState& state) {
        auto was = state.writeFailure;
        if (stored) {
            // Entries are removed by value, one match for each saved one, instead of clearing the
            // list: recentEntries may have pruned it since the copy was taken. One that is already
            // gone is skipped.
            for (const auto& saved : waiting)
                if (const auto found = std::find(state.memory.begin(), state.memory.end(), saved);
                    found != state.memory.end())
                    state.memory.erase(found);
            if (state.enabled)
                state.message = laterStepFailed ? Texts::recordFailed : state.openMessage;
        } else {
            // The waiting entries were only copied and are still in memory, so just the new one is
            // added.
            if (entry) state.remember(std::move(*entry), limit);
            if (state.enabled) state.message = entry ? Texts::recordFailed : Texts::flushFailed;
        }
        state.writeFailure = failure;
        return was;
    });
    // Reports changes only: two failures with the same text followed by a success give one report
    // of the text and one of nullopt. The call is made outside the lock, so the callback may ask
    // the feed for its status.
    if (before != failure && dependencies_.writeReport) dependencies_.writeReport(failure);
}

void HistoryFeed::saveUnsaved() {
    auto self = shared_from_this();
    storage_.withLock([&](StorageState& state) {
        if (state.stopped) return;
        queue_->async([self] { self->storeOnQueue(std::nullopt); });
    });
}

void HistoryFeed::setEnabled(bool enabled) {
    auto self = shared_from_this();
    storage_.withLock([&](StorageState& state) {
        state.enabled = enabled;
        if (state.stopped) return;
        // Queued so that the rebuild follows the commands recorded before the switch. Switching
        // off empties the ranker but leaves the store and the memory entries as they are.
        queue_->async([self, enabled] {
            if (!self->dependencies_.ranker) return;
            self->dependencies_.ranker->rebuild(enabled ? self->entriesOrMemory(rankerEntries)
                                                        : std::vector<HistoryEntry>{});
        });
    });
}

std::vector<HistoryEntry> HistoryFeed::recentEntries(std::int64_t limit) {
    const auto now = dependencies_.now();
    const auto days = retentionDays(settings().retentionDays);
    const auto memoryCutoff = now - static_cast<double>(days) * secondsPerDay;
    const auto memory =
        storage_.withLock([&](StorageState& state) { return state.pruneMemory(memoryCutoff); });
    const auto store = storage_.withLock([](StorageState& state) { return state.store; });
    if (!store) return lastEntries(memory, limit);
    const auto removed = store->applyRetention(days, now);
    // The limit is enough for the store's share, because memory can only push stored entries out
    // of the result. With a limit of 2, stored starts 10 and 20 and memory starts 15 and 30 merge
    // to 10, 15, 20, 30, and the last two are returned.
    auto stored = store->recent(limit);
    if (removed > 0 && dependencies_.ranker) {
        // The ranker gets its own, separately read selection, since the caller's limit may be much
        // smaller than rankerEntries.
        dependencies_.ranker->rebuild(merged(store->recent(rankerEntries), memory));
    }
    return lastEntries(merged(std::move(stored), memory), limit);
}

// A failed store read still gives an answer: the memory entries alone, with the status changed to
// say that reading failed.
std::vector<HistoryEntry> HistoryFeed::entriesOrMemory(std::int64_t limit) {
    try {
        return recentEntries(limit);
    } catch (...) {
        return storage_.withLock([&](StorageState& state) {
            state.message = Texts::readFailed;
            return lastEntries(state.memory, limit);
        });
    }
}

std::string HistoryFeed::statusMessage() {
    const auto [store, message] = storage_.withLock(
        [](StorageState& state) { return std::make_pair(state.store, state.message); });
    // A write failure reported by the store itself takes precedence over the last message saved in
    // the state.
    if (store && store->writeFailure()) return Texts::writeFailed;
    return message;
}

bool HistoryFeed::isStoreOpen() {
    return storage_.withLock([](StorageState& state) { return state.store != nullptr; });
}

// Running on the queue lets commands recorded earlier finish first, so they are cleared too.
// Without an open store, an existing file is deleted only if it is found to be unencrypted; an
// encrypted one is kept and the call fails.
void HistoryFeed::clear() {
    queue_->sync([this] {
        const auto store = storage_.withLock([](StorageState& state) { return state.store; });
        const auto& url = dependencies_.storeURL;
        std::error_code error;
        if (!store &&
            std::filesystem::symlink_status(url, error).type() !=
                std::filesystem::file_type::not_found &&
            !error) {
            bool encrypted = true;
            try {
                encrypted = HistoryStore::keyPreflight(url);
            } catch (...) {
                // If the probe itself fails, the file counts as encrypted and is therefore kept.
                encrypted = true;
            }
            if (encrypted) throw HistoryStoreError::sql(Texts::clearRetained);
            // SQLite's side files can hold rows of their own, so they go along with the database.
            // They are often absent, which is why ENOENT is not an error.
            for (const auto* suffix : {"", "-wal", "-shm", "-journal"}) {
                const auto path = url.string() + suffix;
                if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
                    throw HistoryStoreError::sql(
                        "The unencrypted legacy history could not be deleted (errno " +
                        std::to_string(errno) + ").");
                }
            }
        }
        // The store comes first: if clearing it throws, the memory entries and the ranker are left
        // unchanged.
        if (store) store->clear();
        storage_.withLock([](StorageState& state) { state.memory.clear(); });
        if (dependencies_.ranker) dependencies_.ranker->rebuild({});
    });
}

std::vector<HistoryEntry> HistoryFeed::exportEntries(std::optional<double> since) {
    return queue_->sync([&] { return exportEntriesOnQueue(since); });
}

// Collecting and encoding happen in one turn of the queue, so no command is recorded between the
// two.
HistoryExport::Snapshot HistoryFeed::exportSnapshot(std::optional<double> since,
                                                    const HistoryExport::Options& options) {
    return queue_->sync(
        [&] { return HistoryExport::snapshot(exportEntriesOnQueue(since), options); });
}

std::vector<HistoryEntry> HistoryFeed::exportEntriesOnQueue(std::optional<double> since) {
    // The later bound wins, so an export cannot reach behind the retention window: with a cutoff
    // of 1000, a since of 400 gives 1000 and one of 1500 gives 1500. No since at all leaves the
    // cutoff.
    const auto start = std::max(since.value_or(-std::numeric_limits<double>::infinity()),
                                cutoff(dependencies_.now()));
    const auto [store, memory] = storage_.withLock(
        [](StorageState& state) { return std::make_pair(state.store, state.memory); });
    std::vector<HistoryEntry> stored;
    if (store) {
        stored = store->exportEntries(start);
    } else if (std::error_code error;
               std::filesystem::symlink_status(dependencies_.storeURL, error).type() !=
               std::filesystem::file_type::not_found) {
        // A history file exists but is not open, so the export is refused; the memory entries
        // alone would pass for the complete history.
        throw HistoryStoreError::encryptionRequired();
    }
    std::vector<HistoryEntry> recent;
    std::copy_if(memory.begin(), memory.end(), std::back_inserter(recent),
                 [start](const HistoryEntry& entry) { return entry.startedAt >= start; });
    // Checked before the merge, so an oversized export fails without being sorted. Exactly
    // maximumEntries is still accepted, as it is in HistoryExport::snapshot.
    if (stored.size() + recent.size() > HistoryExport::maximumEntries) {
        throw HistoryExport::Failure(HistoryExport::FailureCase::tooManyEntries);
    }
    return merged(std::move(stored), recent);
}

}  // namespace OmbryLibrary
