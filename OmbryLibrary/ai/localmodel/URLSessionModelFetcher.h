// ModelFileFetcher over libcurl: one HTTPS GET per call, on a thread of its own, streamed into a
// private temporary file beside the destination and renamed into place only for a 200 answer.
// Every download is recorded in the network ledger, and its entry ends only when the caller
// tells through the receipt what became of the file. Only https is spoken, redirects included; a
// transfer that moves (almost) no byte for the idle limit is ended, and so is one whose average
// rate after a grace period would take unreasonably long; the body may not exceed the expected
// size.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>

#include "OmbryLibrary/ai/localmodel/ModelFileFetcher.h"

namespace OmbryLibrary {

class NetworkLedger;

class URLSessionModelFetcher final : public ModelFileFetcher {
  public:
    static constexpr std::chrono::seconds defaultIdleLimit{60};
    // A transfer slower than this over a whole idle limit counts as stalled (a server trickling
    // bytes would otherwise hold the download open for ever).
    static constexpr long minimumBytesPerSecond = 1024;
    // Past the grace period a transfer must average at least this rate since its start: a
    // server trickling just above the idle floor would take days (the pinned model at this
    // floor takes about four hours).
    static constexpr std::chrono::seconds defaultAverageRateGrace{60};
    static constexpr std::int64_t defaultMinimumAverageBytesPerSecond = 32 * 1024;
    static constexpr long maximumRedirects = 5;
    static constexpr const char* userAgent = "Ombry";
    static constexpr const char* ledgerModule = "Model download";
    static constexpr const char* ledgerReason = "you turned on the local prediction model";

    struct Options {
        std::chrono::milliseconds idleLimit = defaultIdleLimit;
        std::chrono::milliseconds averageRateGrace = defaultAverageRateGrace;
        std::int64_t minimumAverageBytesPerSecond = defaultMinimumAverageBytesPerSecond;
        // Certificate authorities to trust instead of the system's (tests' own authority).
        std::optional<std::filesystem::path> certificateAuthorities;
    };

    // The ledger outlives the fetcher; the shared ledger by default.
    URLSessionModelFetcher();
    URLSessionModelFetcher(NetworkLedger& ledger, Options options);

    OmbryAsync::Awaitable<FetchReceipt> fetch(std::string url, std::filesystem::path destination,
                                              Progress progress,
                                              std::optional<std::int64_t> maximumBytes) override;

  private:
    NetworkLedger* ledger_;
    Options options_;
};

}  // namespace OmbryLibrary
