// Downloads one file of the local model to a destination: the interface the installer holds.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/async/Async.h"

namespace OmbryLibrary {

// What became of a fetched file, told once to whoever records the download: in use once the
// installation ended well, refused with the reason, or given up because the installation was
// cancelled. Copies share one record; when the last copy goes untold, the file counts as
// refused: its installation did not finish.
class FetchReceipt {
  public:
    enum class Fate { installed, refused, cancelled };
    using Settle = std::function<void(Fate, const std::string& reason)>;
    static constexpr const char* unfinished = "The installation did not finish.";

    FetchReceipt() = default;  // nothing to tell
    explicit FetchReceipt(Settle settle) : record_(std::make_shared<Record>(std::move(settle))) {}

    void installed() { tell(Fate::installed, {}); }
    void refused(const std::string& reason) { tell(Fate::refused, reason); }
    void cancelled() { tell(Fate::cancelled, {}); }

  private:
    struct Record {
        explicit Record(Settle s) : settle(std::move(s)) {}
        Record(const Record&) = delete;
        Record& operator=(const Record&) = delete;
        ~Record() {
            if (settle) settle(Fate::refused, unfinished);
        }
        Settle settle;
    };
    void tell(Fate fate, const std::string& reason) {
        if (!record_) return;
        if (auto settle = std::exchange(record_->settle, {})) settle(fate, reason);
    }
    std::shared_ptr<Record> record_;
};

class ModelFileFetcher {
  public:
    // Called with the body bytes written so far for this file (cumulative, never decreasing), on
    // the fetcher's own thread.
    using Progress = std::function<void(std::int64_t)>;

    virtual ~ModelFileFetcher() = default;

    // Returns once the complete body lies at destination, with the receipt on which the caller
    // tells what became of the file. maximumBytes bounds the body (a server sending more fails
    // with LocalModelError::size). Fails with LocalModelError::http for any status but 200 (an
    // earlier file at destination is then left untouched), with ModelDownloadError for transport
    // failures, time-outs and transfers too slow to finish, with LocalModelError::diskFull when
    // the volume fills up, with OmbryAsync::CancellationError when the calling task is
    // cancelled, and with std::filesystem::filesystem_error when the file cannot be put in place.
    virtual OmbryAsync::Awaitable<FetchReceipt> fetch(std::string url,
                                                      std::filesystem::path destination,
                                                      Progress progress,
                                                      std::optional<std::int64_t> maximumBytes) = 0;
};

}  // namespace OmbryLibrary
