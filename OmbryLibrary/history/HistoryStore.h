// The command history on disk: one SQLite file whose rows are each sealed with the history key
// (schema 2), or the older plaintext layout (schema 1), still read so that a file can be
// upgraded and used without a key away from the default location.
// Invariants: every use of the handle runs on the store's own serial queue; with a cipher the
// schema is 2 and the key was verified before the constructor returned; a sealed row's payload
// opens only under its own identity and its clear started_at equals the sealed start.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "OmbryLibrary/history/HistoryEntry.h"
#include "OmbryLibrary/history/HistoryStoreError.h"
#include "common/Locked.h"
#include "platform/crypto/SymmetricKey.h"
#include "platform/crypto/ThreadState.h"
#include "platform/dispatch/SerialQueue.h"

namespace OmbryLibrary {

class HistoryConnection;
class HistoryStatement;

// The 32-byte history key.
struct HistoryCipher {
    OmbryCrypto::SymmetricKey key;
};

class HistoryStore final {
  public:
    using SecretTest = std::function<bool(std::string_view)>;

    static constexpr std::size_t maximumCommandBytes = 4096;
    static constexpr std::int32_t currentVersion = 2;
    static constexpr int busyTimeoutMilliseconds = 2000;
    static constexpr const char* queueLabel = "ombry.history";
    // Fixed once files exist: every payload and the key check depend on them.
    static constexpr std::string_view recordLabel = "ombry.history.v2|";              // 17 bytes
    static constexpr std::string_view keyCheckContext = "ombry.history.key-check.1";  // 25 bytes
    static constexpr std::string_view checkPlaintext = "Ombry history key check";     // 23 bytes
    static constexpr const char* writeFailureText =
        "History could not be saved. This write did not persist; check storage and encryption "
        "availability.";

    // "history.sqlite" in the application data folder ($XDG_DATA_HOME/ombry).
    static std::filesystem::path defaultURL();
    // True when the file holds encrypted history, so only its existing key opens it. Never
    // changes the file. Throws HistoryStoreError.
    static bool keyPreflight(const std::filesystem::path& url);
    // A first scalar that is neither space nor tab, at most 4,096 UTF-8 bytes, not blank.
    static bool isRecordable(std::string_view command);

    // Opens or creates the file. Throws HistoryStoreError, the envelope's failure from the key
    // check, or std::filesystem::filesystem_error when the folder cannot be made.
    HistoryStore(std::filesystem::path url, std::optional<HistoryCipher> cipher,
                 SecretTest isSecret);
    ~HistoryStore();
    HistoryStore(const HistoryStore&) = delete;
    HistoryStore& operator=(const HistoryStore&) = delete;

    const std::filesystem::path& url() const { return url_; }
    bool isEncrypted() const { return cipher_.has_value(); }
    std::optional<std::string> writeFailure() const;

    bool accepts(std::string_view command) const;
    // Queues the write and returns at once; false when the entry is not accepted.
    bool record(const HistoryEntry& entry);
    // The accepted entries in one transaction; returns how many were kept.
    std::size_t append(const std::vector<HistoryEntry>& entries);
    void waitForPendingWrites();
    // Oldest first: the newest limit entries, or all.
    std::vector<HistoryEntry> recent(std::optional<std::int64_t> limit);
    // Oldest first, from since (seconds since 2001); bounded by the export limits.
    std::vector<HistoryEntry> exportEntries(std::optional<double> since);
    std::int64_t count();
    void deleteCommand(std::string_view command);
    void clear();
    // Times given as now or since count seconds from 2001, like HistoryEntry::startedAt.
    // Deletes what started before now minus max(days, 1) days; returns the count deleted.
    std::int64_t applyRetention(std::int64_t days, double now);
    bool hasImported(HistoryEntry::Source source);
    // Stores the entries and marks the source imported, in one transaction; 0 when the source
    // was imported already.
    std::size_t recordImport(HistoryEntry::Source source, const std::vector<HistoryEntry>& entries,
                             const std::filesystem::path& path, double now);

  private:
    struct Reading {
        std::optional<std::int64_t> limit;
        std::optional<double> since;  // seconds since 2001
        std::optional<std::size_t> byteBudget;
    };

    // Runs on the store's queue and waits; errors come back to the caller. The queue's thread may
    // live until the process ends, so it hands back the crypto library's per-thread state after
    // each piece of work.
    template <typename Body>
    decltype(auto) onQueue(Body&& body) {
        return queue_->sync([&body]() -> decltype(auto) {
            const OmbryCrypto::ThreadStateRelease release;
            return std::forward<Body>(body)();
        });
    }

    void prepareSchema();
    void upgradeAndVerifyKey(std::int32_t fromVersion);
    void insertRows(const std::vector<HistoryEntry>& entries, bool ownTransaction);
    void insertSealed(const std::vector<HistoryEntry>& entries, bool ownTransaction);
    void insertPlain(const std::vector<HistoryEntry>& entries, bool ownTransaction);
    std::vector<HistoryEntry> select(const Reading& reading);
    std::vector<HistoryEntry> selectSealed(const Reading& reading);
    std::vector<HistoryEntry> selectPlain(const Reading& reading);
    bool hasImportedOnQueue(HistoryEntry::Source source);
    std::vector<std::uint8_t> seal(std::string_view plaintext, std::string_view context) const;
    std::vector<std::uint8_t> open(std::span<const std::uint8_t> sealed,
                                   std::string_view context) const;

    std::filesystem::path url_;
    std::shared_ptr<OmbryDispatch::SerialQueue> queue_;
    std::shared_ptr<HistoryConnection> connection_;
    std::optional<HistoryCipher> cipher_;
    SecretTest isSecret_;
    std::unique_ptr<HistoryStatement> insert_;
    std::unique_ptr<OmbryCommon::Locked<std::optional<std::string>>> writeFailure_;
};

}  // namespace OmbryLibrary
