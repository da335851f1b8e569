// Downloads one file of the local model to a destination: the interface the installer holds.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/async/Async.h"

namespace OmbryLibrary {

class ModelFileFetcher {
  public:
    // Called with the body bytes written so far for this file (cumulative, never decreasing), on
    // the fetcher's own thread.
    using Progress = std::function<void(std::int64_t)>;

    virtual ~ModelFileFetcher() = default;

    // Returns once the complete body lies at destination. maximumBytes bounds the body (a server
    // sending more fails with LocalModelError::size). Fails with LocalModelError::http for any
    // status but 200 (an earlier file at destination is then left untouched), with
    // ModelDownloadError for transport failures and time-outs, with LocalModelError::diskFull
    // when the volume fills up, with OmbryAsync::CancellationError when the calling task is
    // cancelled, and with std::filesystem::filesystem_error when the file cannot be put in place.
    virtual OmbryAsync::Awaitable<void> fetch(std::string url, std::filesystem::path destination,
                                              Progress progress,
                                              std::optional<std::int64_t> maximumBytes) = 0;
};

}  // namespace OmbryLibrary
