// The queue of file transfers between this machine and SSH hosts: items in the order they were
// queued, at most maxConcurrent runs at once in that order, pause, resume, cancel and clear, and
// one change callback. Each run writes a hidden partial file, checks that the size did not
// change, optionally compares SHA-256 digests of source and copy, and only then renames the
// result into place under the conflict policy. A paused download resumes from its partial file
// only when the copy can be verified.
//
// Main thread only. Runs work off the main thread on their own copy of the item and come back
// only through the main queue, holding the queue weakly; they share with it nothing but their
// StopFlag. Invariants: every item that is not done has a job; runs_ holds an entry for an id
// exactly while a run of that item is in progress (a paused or cancelled run until it ends);
// only the main thread changes items().
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OmbryLibrary/sftp/StopFlag.h"
#include "OmbryLibrary/sftp/TransferBackend.h"
#include "OmbryLibrary/sftp/TransferConflictPolicy.h"
#include "OmbryLibrary/sftp/TransferItem.h"

namespace OmbryLibrary {

class TransferQueue final : public std::enable_shared_from_this<TransferQueue> {
  public:
    static constexpr int defaultMaxConcurrent = 2;
    // Local digests are computed in reads of this many bytes.
    static constexpr std::size_t hashReadSize = 1'048'576;
    // Renames tried before a keep-both publish gives up as skipped.
    static constexpr int publishAttempts = 999;
    // The most a download whose size the host did not give may write (the free space of the
    // destination's file system bounds it too); past it the run fails with unsizedTooLarge.
    static constexpr std::uint64_t defaultUnsizedDownloadLimit = 16ULL * 1024 * 1024 * 1024;

    // Runs work on the main thread, later.
    using MainQueue = std::function<void(std::function<void()>)>;
    // Runs a transfer's body off the main thread.
    using Worker = std::function<void(std::function<void()>)>;
    // How a connect closure hands back its result, on the main thread: a backend, or the error.
    using Connected = std::function<void(std::shared_ptr<TransferBackend>, std::exception_ptr)>;
    // Called on the main thread; calls its argument once, on the main thread.
    using Connect = std::function<void(Connected)>;

    struct Job {
        Connect connect;
        std::function<void()> onSuccess;  // main thread, after a successful run
    };

    // worker: empty runs each transfer on a thread of its own.
    explicit TransferQueue(MainQueue mainQueue, Worker worker = {});
    static std::shared_ptr<TransferQueue> make(MainQueue mainQueue, Worker worker = {});

    const std::vector<TransferItem>& items() const { return items_; }
    const TransferItem* item(const VarekAICore::UUID& id) const;
    int maxConcurrent() const { return maxConcurrent_; }
    void setMaxConcurrent(int count) { maxConcurrent_ = count; }
    TransferConflictPolicy conflictPolicy() const { return conflictPolicy_; }
    // Applies to runs started later.
    void setConflictPolicy(TransferConflictPolicy policy) { conflictPolicy_ = policy; }
    std::uint64_t unsizedDownloadLimit() const { return unsizedDownloadLimit_; }
    // Applies to runs started later.
    void setUnsizedDownloadLimit(std::uint64_t bytes) { unsizedDownloadLimit_ = bytes; }
    void setOnChange(std::function<void()> onChange) { onChange_ = std::move(onChange); }
    // True while a run of the item is in progress (also a paused or cancelled one not yet ended).
    bool hasRun(const VarekAICore::UUID& id) const { return runs_.contains(id); }

    // Queues the item unless one with its id is there already; returns the id.
    VarekAICore::UUID enqueue(TransferItem item, Connect connect,
                              std::function<void()> onSuccess = {});
    VarekAICore::UUID enqueue(TransferItem item, std::shared_ptr<TransferBackend> backend);
    // A queued or running item, unless its run is publishing.
    void pause(const VarekAICore::UUID& id);
    // A paused, cancelled or failed item is queued again.
    void resume(const VarekAICore::UUID& id);
    // A queued, running, paused or verifying item, unless its run is publishing.
    void cancel(const VarekAICore::UUID& id);
    // Removes done and cancelled items whose run has ended, and the partial files of cancelled
    // downloads among them.
    void clearFinished();

    // One run, off the main thread, on its own copy of the item: the updated item, or throws.
    // A download writes at most the size the host gave (more is incompleteFile), at most the
    // free space of the partial file's file system (ENOSPC), and without a size at most
    // unsizedLimit (unsizedTooLarge); a run that ends for want of space or past the limit
    // removes its partial file.
    static TransferItem perform(TransferItem item, TransferBackend& backend,
                                TransferConflictPolicy policy, StopFlag& stop,
                                const TransferBackend::Progress& progress,
                                std::uint64_t unsizedLimit = defaultUnsizedDownloadLimit);
    // Renames the partial file into place: the path written. Throws std::system_error or
    // TransferFailure skipped.
    static std::string publishLocal(const std::string& partial, const std::string& destination,
                                    TransferConflictPolicy policy);
    static std::string publishRemote(const std::string& partial, const std::string& destination,
                                     TransferBackend& backend, TransferConflictPolicy policy);
    // lstat: the size of a regular file; EINVAL for anything else; a missing file is 0 when
    // missingIsZero, else its error.
    static std::uint64_t localFileSize(const std::string& path, bool missingIsZero);
    // 64 lowercase hexadecimal digits, read in hashReadSize pieces.
    static std::string localSHA256(const std::string& path);

  private:
    struct RunOutcome {
        std::optional<TransferItem> item;
        std::exception_ptr error;
    };
    struct Progress;

    TransferItem* find(const VarekAICore::UUID& id);
    void changed();
    void schedule();
    void start(const TransferItem& item);
    void finish(const VarekAICore::UUID& id, RunOutcome outcome);
    void record(const VarekAICore::UUID& id, std::uint64_t transferred,
                const std::shared_ptr<StopFlag>& flag);
    // pause and cancel: stops the run unless it is publishing; false when it was publishing.
    bool stopRun(const VarekAICore::UUID& id);

    MainQueue mainQueue_;
    Worker worker_;
    std::vector<TransferItem> items_;
    int maxConcurrent_ = defaultMaxConcurrent;
    TransferConflictPolicy conflictPolicy_ = TransferConflictPolicy::keepBoth;
    std::uint64_t unsizedDownloadLimit_ = defaultUnsizedDownloadLimit;
    std::function<void()> onChange_;
    std::map<VarekAICore::UUID, Job> jobs_;
    std::map<VarekAICore::UUID, std::shared_ptr<StopFlag>> runs_;
};

}  // namespace OmbryLibrary
