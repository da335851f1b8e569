/*
 * Each fetch opens a ledger entry, then shares one Transfer between the awaiting coroutine and a
 * worker thread that sits in curl's blocking call. curl calls back into writeBody with body bytes
 * and into checkProgress for the stop conditions; these note in the Transfer what curl's own
 * result code cannot tell. The coroutine joins the worker, and only then reads those plain fields
 * and turns them, with curl's code and the HTTP status, into a single exception or a rename into
 * place. On success the ledger entry stays open and passes to the returned receipt.
 */
#include "OmbryLibrary/ai/localmodel/URLSessionModelFetcher.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "OmbryLibrary/ai/localmodel/LocalModelError.h"
#include "OmbryLibrary/ai/localmodel/ModelDownloadError.h"
#include "OmbryLibrary/safety/NetworkLedger.h"
#include "common/PrivateFile.h"
#include "platform/async/OneShot.h"

namespace OmbryLibrary {

namespace {

using Outcome = NetworkLedger::Entry::Outcome;

// Repeated and concurrent calls run the global start a single time, so fetch can call this again
// at no real cost.
void startCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// One transfer's state, shared by the waiting task and the transfer thread.
struct Transfer {
    // Atomic because the waiting side sets it while the transfer thread polls it; the other fields
    // have no such protection and are read by fetch only after the join.
    std::atomic<bool> cancelRequested{false};
    // Set when fetch creates the Transfer, before the thread starts, so name lookup and connecting
    // count towards the average rate.
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    std::chrono::milliseconds averageRateGrace{0};
    std::int64_t minimumAverageBytesPerSecond = 0;
    bool tooSlow = false;  // ended by the average-rate rule
    // Borrowed from the PrivateFileWriter in fetch; nothing here closes it.
    int file = -1;
    std::int64_t written = 0;
    std::optional<std::int64_t> maximumBytes;
    bool exceeded = false;
    int writeError = 0;  // errno of a failed write; 0 while writes succeed
    ModelFileFetcher::Progress progress;
};

// Returning fewer bytes than were offered makes curl end with a general write error, so the cause
// is left in exceeded or writeError for fetch to find.
std::size_t writeBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const auto bytes = static_cast<std::int64_t>(size * count);
    // Tested before writing, so no byte beyond the limit reaches the file. With a limit of 1000
    // and 900 written, a block of 100 passes and one of 101 is refused. This also covers servers
    // that announce no length.
    if (transfer.maximumBytes && transfer.written + bytes > *transfer.maximumBytes) {
        transfer.exceeded = true;
        return 0;
    }
    std::size_t done = 0;
    // write may take only part of a block or be interrupted by a signal; the loop resumes at the
    // first byte not yet written.
    while (done < size * count) {
        const auto result = ::write(transfer.file, data + done, size * count - done);
        if (result < 0 && errno == EINTR) continue;
        if (result <= 0) {
            // A result of 0 sets no errno, so EIO stands in: writeError must be non-zero for fetch
            // to see a failed write.
            transfer.writeError = result < 0 ? errno : EIO;
            return 0;
        }
        done += static_cast<std::size_t>(result);
    }
    transfer.written += bytes;
    if (transfer.progress && bytes > 0) transfer.progress(transfer.written);
    return size * count;
}

// Ends the transfer when it is cancelled, or when past the grace period its average rate since
// the start is below the floor.
int checkProgress(void* user, curl_off_t, curl_off_t received, curl_off_t, curl_off_t) {
    // curl also calls this while no data arrives, so a cancellation is noticed on a silent
    // connection. A non-zero return ends the transfer with CURLE_ABORTED_BY_CALLBACK.
    auto& transfer = *static_cast<Transfer*>(user);
    if (transfer.cancelRequested.load()) return 1;
    const auto elapsed = std::chrono::steady_clock::now() - transfer.started;
    if (elapsed >= transfer.averageRateGrace && transfer.minimumAverageBytesPerSecond > 0) {
        const double seconds = std::chrono::duration<double>(elapsed).count();
        // With the default floor of 32768 bytes per second and 60 seconds of grace, a transfer
        // with fewer than 1966080 bytes at the 60 second mark ends here.
        if (static_cast<double>(received) / seconds <
            static_cast<double>(transfer.minimumAverageBytesPerSecond)) {
            // Cancellation ends with the same curl code, so this flag is what lets fetch tell the
            // two apart.
            transfer.tooSlow = true;
            return 1;
        }
    }
    return 0;
}

struct CurlResult {
    CURLcode code = CURLE_OK;
    long status = 0;
};

struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};

// Blocks until the transfer ends, so it runs on the worker thread. The status stays 0 when no HTTP
// answer arrived.
CurlResult perform(const std::string& url, Transfer& transfer,
                   const URLSessionModelFetcher::Options& options) {
    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    if (!easy) return {CURLE_FAILED_INIT, 0};
    auto* handle = easy.get();
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    // The first option governs the given address, the second the targets of redirects; both are
    // needed to keep plain http out.
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, URLSessionModelFetcher::maximumRedirects);
    curl_easy_setopt(handle, CURLOPT_USERAGENT, URLSessionModelFetcher::userAgent);
    // Keeps curl from using signals for its time-outs, which does not work reliably in a program
    // with several threads.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, writeBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
    // Without this curl never calls checkProgress, and neither cancellation nor the average-rate
    // rule would take effect.
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, checkProgress);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &transfer);
    // Idle limit: connecting, and then any stretch without progress, may last at most this long.
    const auto idle = std::max<long>(1, static_cast<long>(options.idleLimit.count()));
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, idle);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT,
                     URLSessionModelFetcher::minimumBytesPerSecond);
    // curl takes whole seconds here, so the limit is rounded up: 1500 ms becomes 2 seconds. A 0
    // would switch the rule off.
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, std::max<long>(1, (idle + 999) / 1000));
    // Lets curl refuse an announced length that is too large before the body starts. A limit of 0
    // means no limit to curl, but writeBody then still refuses the first byte.
    if (transfer.maximumBytes) {
        curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE,
                         static_cast<curl_off_t>(*transfer.maximumBytes));
    }
    if (options.certificateAuthorities) {
        curl_easy_setopt(handle, CURLOPT_CAINFO, options.certificateAuthorities->c_str());
    }
    CurlResult result;
    result.code = curl_easy_perform(handle);
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &result.status);
    return result;
}

}  // namespace

URLSessionModelFetcher::URLSessionModelFetcher()
    : URLSessionModelFetcher(NetworkLedger::shared(), Options{}) {}

// curl's global start belongs on a long-lived thread, ahead of any transfer: made on a pool
// thread that lives until exit, it leaves that thread's TLS library state behind.
URLSessionModelFetcher::URLSessionModelFetcher(NetworkLedger& ledger, Options options)
    : ledger_(&ledger), options_(std::move(options)) {
    startCurlOnce();
}

OmbryAsync::Awaitable<FetchReceipt> URLSessionModelFetcher::fetch(
    std::string url, std::filesystem::path destination, Progress progress,
    std::optional<std::int64_t> maximumBytes) {
    startCurlOnce();
    // The callbacks below capture this pointer instead of the fetcher, so a receipt may outlive
    // the fetcher but not the ledger.
    auto* ledger = ledger_;
    const auto entry = ledger->begin(ledgerModule, url, "GET", ledgerReason);
    auto transfer = std::make_shared<Transfer>();
    transfer->maximumBytes = maximumBytes;
    transfer->averageRateGrace = options_.averageRateGrace;
    transfer->minimumAverageBytesPerSecond = options_.minimumAverageBytesPerSecond;
    // Runs on the worker thread, called from writeBody after each block is written.
    transfer->progress = [ledger, entry, progress](std::int64_t bytes) {
        ledger->update(entry, bytes);
        if (progress) progress(bytes);
    };
    // A private temporary file beside the destination, so the final rename stays on one volume.
    OmbryCommon::PrivateFileWriter download(destination, {.mark = "download-"});
    if (download.error() != 0) {
        ledger->finish(entry, Outcome::failed);
        throw std::filesystem::filesystem_error(
            "cannot create the download file", destination,
            std::error_code(download.error(), std::generic_category()));
    }
    transfer->file = download.descriptor();
    const std::filesystem::path temporary = download.temporary();

    auto done = OmbryAsync::OneShot<CurlResult>::make();
    // The thread owns copies of all it uses, the Transfer through a shared pointer, and refers to
    // nothing in the coroutine's frame.
    std::thread worker([transfer, done, url, options = options_] {
        done->resolve(perform(url, *transfer, options));
    });
    CurlResult result;
    try {
        // g++ 12 mishandles temporaries inside a co_await expression: await a local.
        auto waiting = done->value(OmbryAsync::Notification::OnCancel::keepWaiting,
                                   [transfer] { transfer->cancelRequested = true; });
        // Cancelling only raises the flag; the worker ends at its next checkProgress call, and the
        // case is then sorted out below.
        result = co_await std::move(waiting);
    } catch (...) {
        // Destroying a thread that was not joined would terminate the program, and the worker may
        // still be writing to the descriptor. So it is told to stop and joined before the file is
        // discarded.
        transfer->cancelRequested = true;
        worker.join();
        download.discard();
        ledger->finish(entry, Outcome::failed);
        throw;
    }
    worker.join();

    std::exception_ptr failure;
    auto outcome = Outcome::failed;
    std::optional<std::string> detail;
    const auto clientCode = static_cast<int>(result.code);
    // The order matters: special causes come before curl's general code. A slow transfer and a
    // cancelled one share a code, and a failed write or an exceeded limit shows up as a mere write
    // error.
    if (transfer->tooSlow) {
        detail = fmt::format("URL error {}", clientCode);
        failure = std::make_exception_ptr(
            ModelDownloadError(ModelDownloadFailureCase::tooSlow, clientCode));
    } else if (transfer->cancelRequested || result.code == CURLE_ABORTED_BY_CALLBACK) {
        // A cancellation that comes in after the last byte still counts, and the complete body is
        // then not put in place.
        outcome = Outcome::cancelled;
        failure = std::make_exception_ptr(OmbryAsync::CancellationError());
    } else if (transfer->exceeded || result.code == CURLE_FILESIZE_EXCEEDED) {
        failure = std::make_exception_ptr(LocalModelError::size(destination.filename().string()));
    } else if (transfer->writeError == ENOSPC || transfer->writeError == EDQUOT ||
               transfer->writeError == EFBIG) {
        // A full volume, an exhausted quota and the file size limit are all reported as a full
        // disk.
        failure = std::make_exception_ptr(LocalModelError::diskFull());
    } else if (transfer->writeError != 0) {
        failure = std::make_exception_ptr(std::filesystem::filesystem_error(
            "cannot write the download file", temporary,
            std::error_code(transfer->writeError, std::generic_category())));
    } else if (result.code != CURLE_OK && result.code != CURLE_HTTP_RETURNED_ERROR) {
        detail = fmt::format("URL error {}", clientCode);
        failure = std::make_exception_ptr(
            ModelDownloadError::fromClientCode(clientCode, curl_easy_strerror(result.code)));
    } else if (result.status != 200) {
        // Tested last, since the status decides only once the transfer itself went well. The body
        // of an error page was streamed to the temporary file like any other and is discarded
        // below.
        failure = std::make_exception_ptr(LocalModelError::http(result.status));
    }
    if (failure) {
        download.discard();
        ledger->finish(entry, outcome, std::nullopt, detail);
        std::rethrow_exception(failure);
    }

    if (const int error = download.commit()) {
        ledger->finish(entry, Outcome::failed);
        throw std::filesystem::filesystem_error("cannot put the download in place", destination,
                                                std::error_code(error, std::generic_category()));
    }
    std::error_code sizeError;
    // The file is already in place, so a failure to read its size does not fail the download; the
    // ledger just gets no byte count.
    const auto size = std::filesystem::file_size(destination, sizeError);
    const auto bytes =
        sizeError ? std::nullopt : std::optional<std::int64_t>(static_cast<std::int64_t>(size));
    // The entry stays running until the caller tells what became of the file: a whole body that
    // the installer then refuses is a failed download, not a good one.
    co_return FetchReceipt([ledger, entry, bytes](FetchReceipt::Fate fate,
                                                  const std::string& reason) {
        switch (fate) {
            case FetchReceipt::Fate::installed:
                ledger->finish(entry, Outcome::ok, bytes);
                break;
            case FetchReceipt::Fate::refused:
                ledger->finish(entry, Outcome::failed, bytes, reason);
                break;
            case FetchReceipt::Fate::cancelled:
                ledger->finish(entry, Outcome::cancelled, bytes);
                break;
        }
    });
}

}  // namespace OmbryLibrary
