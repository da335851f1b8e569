// A gate a test closes to hold transfers after their first progress report, until it opens the
// gate again or the run is told to stop (which then ends the transfer as a stopped one would).
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "OmbryLibrary/sftp/TransferBackend.h"
#include "platform/async/Async.h"

namespace OmbryLibrary::Testing {

class TransferGate final {
  public:
    void close() {
        const std::lock_guard lock(mutex_);
        open_ = false;
    }
    void open() {
        {
            const std::lock_guard lock(mutex_);
            open_ = true;
        }
        changed_.notify_all();
    }
    // Transfers now held at the gate.
    int waiting() {
        const std::lock_guard lock(mutex_);
        return waiting_;
    }
    // Reports the position, then waits while the gate is closed; throws once told to stop.
    void pass(std::uint64_t position, const TransferBackend::Progress& progress,
              const TransferBackend::ShouldStop& shouldStop) {
        if (progress) progress(position);
        std::unique_lock lock(mutex_);
        ++waiting_;
        while (!open_ && !(shouldStop && shouldStop()))
            changed_.wait_for(lock, std::chrono::milliseconds(5));
        --waiting_;
        if (shouldStop && shouldStop()) throw OmbryAsync::CancellationError();
    }
    // A progress callable that holds the transfer at its first report.
    TransferBackend::Progress holding(const TransferBackend::Progress& progress,
                                      const TransferBackend::ShouldStop& shouldStop) {
        auto first = std::make_shared<bool>(true);
        return [this, progress, shouldStop, first](std::uint64_t position) {
            if (!*first) {
                if (progress) progress(position);
                return;
            }
            *first = false;
            pass(position, progress, shouldStop);
        };
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = true;
    int waiting_ = 0;
};

}  // namespace OmbryLibrary::Testing
