// The application's front of the command history: it opens the encrypted history database
// once, or keeps the history in memory when it cannot; records every finished command of the
// panes; answers recent entries, clear and export; and keeps one status text that says which of
// these holds.
// Invariants: all changing state sits in one Locked box and no store, ranker or file work runs
// inside it; recording, flushing, clear and export run on the feed's serial queue in order;
// memory holds only entries that are not in the store (before it opened, or that a failed write
// left there until a later one stores them), at most maximumMemoryEntries; once
// stop() returned, no thread of the feed reads its settings, ranker or store again.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "OmbryLibrary/history/HistoryEntry.h"
#include "OmbryLibrary/history/HistoryExport.h"
#include "OmbryLibrary/history/HistoryKeyProvider.h"
#include "OmbryLibrary/history/HistoryStore.h"
#include "common/Locked.h"
#include "platform/dispatch/SerialQueue.h"

namespace OmbryLibrary {

// What the feed reads of the settings, each time it needs them.
struct HistoryFeedSettings {
    std::optional<bool> enabled;                // absent (or not a boolean) means enabled
    std::optional<std::int64_t> retentionDays;  // used when 1...3650, else 90
    bool importShellHistory = false;
};

// Where the prediction ranker hears about entries; the feed calls it outside its lock.
class HistoryRankerSink {
  public:
    virtual ~HistoryRankerSink() = default;
    virtual void record(const HistoryEntry& entry) = 0;
    virtual void record(const std::vector<HistoryEntry>& entries) = 0;
    virtual void rebuild(const std::vector<HistoryEntry>& entries) = 0;
};

// One finished command of a pane, as the session's command log gave it.
struct FinishedCommand {
    std::string command;
    std::optional<std::string> directory;
    double started = 0;              // seconds since 2001
    std::optional<double> finished;  // seconds since 2001
    std::optional<std::int32_t> exitCode;
};

class HistoryFeed final : public std::enable_shared_from_this<HistoryFeed> {
  public:
    static constexpr std::size_t maximumMemoryEntries = 50'000;
    static constexpr std::int64_t rankerEntries = 200'000;
    static constexpr std::int64_t defaultRetentionDays = 90;
    static constexpr std::int64_t maximumRetentionDays = 3650;
    static constexpr double secondsPerDay = 86'400;
    static constexpr const char* queueLabel = "ombry.history.feed";
    static constexpr const char* keychainServiceSuffix = ".storage";

    struct Texts {
        static constexpr const char* starting = "History is starting in memory-only mode.";
        static constexpr const char* disabled = "History recording is disabled.";
        static constexpr const char* encrypted = "History is encrypted on this computer.";
        static constexpr const char* isolated =
            "Isolated QA history uses a fixture key. Data stays in the QA profile.";
        static constexpr const char* unavailable =
            "Encrypted history is unavailable. New commands remain in memory only.";
        static constexpr const char* flushFailed =
            "History could not be saved. Recent entries remain in memory.";
        static constexpr const char* recordFailed =
            "History could not be saved. New entries remain in memory.";
        static constexpr const char* readFailed =
            "Encrypted history could not be read. Existing files have been retained.";
        static constexpr const char* writeFailed =
            "History could not be saved to disk. Check storage and encryption availability.";
        static constexpr const char* unsavedOutcome =
            "New commands stay in memory and are saved once the folder can be written again.";
        static constexpr const char* clearRetained =
            "Encrypted history is unavailable; its existing file has been retained. Try again when "
            "storage is open.";
    };

    // Everything the feed works with; only the application builds the one for the user.
    struct Dependencies {
        std::filesystem::path storeURL;
        std::function<HistoryFeedSettings()> settings;
        // The keyring decision and the key store factory; ignored when fixtureKey is set.
        std::function<VarekSecurity::KeychainGroupPolicy::Resolution()> resolution;
        std::string keychainService;
        HistoryKeyProvider::StoreFactory makeStore = HistoryKeyProvider::keychainStore;
        // The isolated QA profile's key: the keyring is not used.
        std::optional<OmbryCrypto::SymmetricKey> fixtureKey;
        // Whose shell histories are imported.
        std::filesystem::path home;
        // Seconds since 2001.
        std::function<double()> now;
        HistoryStore::SecretTest isSecret;
        // The local host name; the system's when absent.
        std::optional<std::string> host;
        std::shared_ptr<HistoryRankerSink> ranker;
        // Told on the feed's queue when the open store stops taking what is recorded (the
        // sentence names its folder and the cause: "No space left on device") and when it takes
        // everything again (none).
        std::function<void(std::optional<std::string> failure)> writeReport;
    };

    // Creates the feed and, unless recording is off in the settings, starts opening its storage
    // on a thread of its own.
    static std::shared_ptr<HistoryFeed> make(Dependencies dependencies);

    // The history database of an application: "history.sqlite" in the QA profile's support
    // folder when there is one, else in $XDG_DATA_HOME/ombry-dev for an identifier ending in
    // ".dev", else at the default location. Its folder is the application data folder.
    static std::filesystem::path storeURL(
        const std::string& applicationIdentifier,
        const std::optional<std::filesystem::path>& qaSupportFolder);
    // The secret test that keeps credentials out of the history.
    static HistoryStore::SecretTest defaultSecretTest();

    // The memory-only short text of a reason.
    static std::string memoryOnlyText(
        const VarekSecurity::KeychainGroupPolicy::MemoryOnlyReason& reason);
    // The retention in days for a setting.
    static std::int64_t retentionDays(std::optional<std::int64_t> setting);
    // The host name from gethostname's buffer, or "localhost" when the call failed.
    static std::string hostName(const char* buffer, std::size_t size, bool failed);
    static std::string systemHostName();

    const std::string& host() const { return host_; }

    // Returns at once; the work runs on the feed's queue. target is the SSH host of a remote
    // command.
    void record(FinishedCommand command, std::string sessionID,
                std::optional<std::string> remoteHost);
    void setEnabled(bool enabled);
    // Tries again, on the feed's queue, to store what the open store did not take before; those
    // entries wait in memory meanwhile (and are read with the others).
    void saveUnsaved();
    // The newest limit entries of store and memory, oldest first. Throws the store's errors.
    std::vector<HistoryEntry> recentEntries(std::int64_t limit);
    // The same, never throwing: a failure sets the read-failure text and answers from memory.
    std::vector<HistoryEntry> entriesOrMemory(std::int64_t limit);
    std::string statusMessage();
    bool isStoreOpen();
    // Deletes the whole history; throws the store's errors.
    void clear();
    // The entries an export holds, oldest first; since counts seconds from 2001. Throws the
    // store's errors and HistoryExport::Failure.
    std::vector<HistoryEntry> exportEntries(std::optional<double> since);
    // The export file of those entries with the options, built on the feed's queue. Throws the
    // store's errors and HistoryExport::Failure.
    HistoryExport::Snapshot exportSnapshot(std::optional<double> since,
                                           const HistoryExport::Options& options);

    // Waits until the storage opening has finished (opened, failed or never started) and the
    // hand-over ran; false when the wait timed out.
    bool waitForStorage(std::chrono::milliseconds timeout);
    // Waits until every command queued before has been handled.
    void waitForPendingRecords();
    // Shut-down, before what the settings read goes: waits for the storage opening and for every
    // command queued before, and refuses new recording from then on. Reads on the caller's thread
    // still answer. Call it from one thread (the owner's); a second call does nothing more.
    void stop();

    explicit HistoryFeed(Dependencies dependencies);
    ~HistoryFeed();
    HistoryFeed(const HistoryFeed&) = delete;
    HistoryFeed& operator=(const HistoryFeed&) = delete;

  private:
    struct StorageState {
        std::shared_ptr<HistoryStore> store;
        std::string message = Texts::starting;
        // The message of the open store while it takes every entry.
        std::string openMessage;
        // Why the open store did not take the entries waiting in memory.
        std::optional<std::string> writeFailure;
        bool enabled = true;
        std::vector<HistoryEntry> memory;
        bool settled = false;  // the opening has finished one way or the other
        bool stopped = false;  // stop() began: no new work for the queue

        void setEnabled(bool value);
        void attach(std::shared_ptr<HistoryStore> opened, bool isolated);
        void remember(HistoryEntry entry, double cutoff);
        std::vector<HistoryEntry> pruneMemory(double cutoff);
    };

    void openStorage();
    // Joins the opening thread unless it is the calling one (its last holder may be it).
    void joinOpening();
    void didOpen(std::shared_ptr<HistoryStore> store, std::vector<HistoryEntry> entries,
                 bool isolated);
    void settle(std::optional<std::string> failureText);
    std::vector<HistoryEntry> exportEntriesOnQueue(std::optional<double> since);
    void recordOnQueue(const FinishedCommand& command, const std::string& sessionID,
                       const std::optional<std::string>& remoteHost, const std::string& host);
    // Hands the open store the entries waiting in memory and the new one, if any: what it does
    // not take waits in memory, and a change of the store's taking everything is reported.
    void storeOnQueue(std::optional<HistoryEntry> entry);
    double cutoff(double now) const;
    HistoryFeedSettings settings() const;

    Dependencies dependencies_;
    OmbryCommon::Locked<StorageState> storage_;
    std::shared_ptr<OmbryDispatch::SerialQueue> queue_;
    std::string host_;
    std::mutex settledMutex_;
    std::condition_variable settledChanged_;
    // The storage opening, started by make(); it holds the feed until it ends.
    std::thread opening_;
};

}  // namespace OmbryLibrary
