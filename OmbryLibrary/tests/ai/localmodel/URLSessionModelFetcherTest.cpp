/*
 * Downloads from a local HTTPS server and checks each outcome in three places: the destination
 * file, the type of error thrown and the newest ledger entry. A successful fetch returns a
 * receipt, and the ledger entry stays running until that receipt is told what became of the file.
 * A failed fetch must leave the earlier file as it was, which is why many tests first write "keep
 * me". Two tests shorten the time limits to provoke timeouts, and one table maps libcurl codes to
 * causes and sentences without any server.
 */
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <mutex>

#include "OmbryLibrary/ai/localmodel/LocalModelError.h"
#include "OmbryLibrary/ai/localmodel/ModelDownloadError.h"
#include "OmbryLibrary/ai/localmodel/URLSessionModelFetcher.h"
#include "OmbryLibrary/safety/NetworkLedger.h"
#include "OmbryLibrary/tests/support/AsyncWait.h"
#include "OmbryLibrary/tests/support/ChildProcess.h"
#include "OmbryLibrary/tests/support/LoopbackHTTPS.h"
#include "OmbryLibrary/tests/support/TemporaryFolder.h"

namespace OmbryLibrary {
namespace {

using Outcome = NetworkLedger::Entry::Outcome;
using Testing::contentsOf;
using Testing::runAndWait;
using Testing::startAndWait;
using Testing::TemporaryFolder;
using Testing::writeFile;

// Has to produce the same bytes as the test server sends, since downloads are compared with it.
// The values run 3, 10, 17 and so on, wrapping at 251: index 35 gives 248 and index 36 gives 4.
// The sequence repeats only after 251 bytes, so a lost or shifted block changes the content.
std::string pattern(std::size_t count) {
    std::string bytes;
    for (std::size_t index = 0; index < count; ++index)
        bytes += static_cast<char>((index * 7 + 3) % 251);
    return bytes;
}

using HttpsServer = Testing::LoopbackHTTPS;

class URLSessionModelFetcherTest : public ::testing::Test {
  protected:
    // Builds a client that writes to the fixture's ledger and accepts the local server's
    // certificate, without which the TLS check would reject the connection. The default idle limit
    // of 60 seconds keeps slow responses from timing out in tests about something else.
    URLSessionModelFetcher fetcher(std::chrono::milliseconds idle = std::chrono::seconds(60)) {
        URLSessionModelFetcher::Options options;
        options.idleLimit = idle;
        options.certificateAuthorities = server.certificate;
        return URLSessionModelFetcher(ledger, options);
    }
    // Returns a copy of the newest entry, so it has to be called again after a receipt changes the
    // outcome. At least one fetch must have been recorded, because back() on an empty list is
    // undefined.
    NetworkLedger::Entry lastEntry() { return ledger.snapshot().back(); }
    // Runs a fetch that is expected to fail and returns the error for closer checks. An exception
    // of another type escapes and fails the test, as does a fetch that succeeds, through the
    // runtime_error at the end.
    template <typename Error>
    Error fetchFailure(URLSessionModelFetcher& client, const std::string& url,
                       std::optional<std::int64_t> maximum = std::nullopt) {
        try {
            runAndWait(loop, client.fetch(url, destination, {}, maximum));
        } catch (const Error& error) {
            return error;
        }
        throw std::runtime_error("the fetch did not fail as expected");
    }

    // Must come before the server and the destination, because members are initialized in order of
    // declaration and both use its path.
    TemporaryFolder folder{"model-fetcher"};
    HttpsServer server{folder.path};
    NetworkLedger ledger{50};
    OmbryAsync::ManualRunLoop loop;
    std::filesystem::path destination = folder.path / "downloads" / "model.gguf";

    // The downloads get a subfolder of their own, so the tests can count its entries without
    // meeting anything else kept in the temporary folder.
    void SetUp() override { std::filesystem::create_directories(destination.parent_path()); }
};

TEST_F(URLSessionModelFetcherTest, a200ReplacesTheFileWithMonotoneProgress) {
    // The old file is made readable for others, so the later check for mode 0600 shows that the
    // new file does not take over the old permissions.
    writeFile(destination, "an older file");
    ::chmod(destination.c_str(), 0644);
    auto client = fetcher();
    // Guards the list in case progress is reported from another thread. The checks below read it
    // without the lock because the fetch has finished by then.
    std::mutex mutex;
    std::vector<std::int64_t> progress;
    // The maximum of 20000 equals the size of the body, which shows that the limit itself is still
    // allowed.
    auto receipt = runAndWait(loop, client.fetch(
                                        server.url("/slow/20000"), destination,
                                        [&](std::int64_t bytes) {
                                            std::lock_guard lock(mutex);
                                            progress.push_back(bytes);
                                        },
                                        20000));
    EXPECT_EQ(contentsOf(destination), pattern(20000));
    struct stat status {};
    ASSERT_EQ(::stat(destination.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    // With several reports the order check below means something, and back() has an element to
    // return.
    ASSERT_GT(progress.size(), 2u);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progress.back(), 20000);
    // The whole body arrived, but the entry stays running until the file is known to be used.
    EXPECT_EQ(lastEntry().outcome, Outcome::running);
    EXPECT_EQ(lastEntry().bytes, 20000);
    // Telling the receipt that the file was put to use is what turns the entry from running to ok.
    receipt.installed();
    const auto entry = lastEntry();
    EXPECT_EQ(entry.module, "Model download");
    EXPECT_EQ(entry.method, "GET");
    EXPECT_EQ(entry.reason, "you turned on the local prediction model");
    EXPECT_EQ(entry.host, "127.0.0.1:" + server.port);
    EXPECT_EQ(entry.outcome, Outcome::ok);
    EXPECT_EQ(entry.bytes, 20000);
    EXPECT_FALSE(entry.detail);
    // Only the destination is left: no temporary file beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(destination.parent_path()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST_F(URLSessionModelFetcherTest, anyOtherStatusKeepsTheOldFile) {
    auto client = fetcher();
    // Being in the 2xx range is not enough: 206 would bring only a part of the file and 204 no
    // body, so both fail just like 404 and 500.
    for (int status : {206, 404, 500, 204}) {
        SCOPED_TRACE(status);
        writeFile(destination, "keep me");
        const auto error = fetchFailure<LocalModelError>(
            client, server.url("/status/" + std::to_string(status) + "/50"));
        EXPECT_EQ(error, LocalModelError::http(status));
        EXPECT_EQ(contentsOf(destination), "keep me");
        EXPECT_EQ(lastEntry().outcome, Outcome::failed);
        // The status is carried by the thrown error; the ledger entry gets no detail for it.
        EXPECT_FALSE(lastEntry().detail);
    }
}

TEST_F(URLSessionModelFetcherTest, redirectsStayOnHTTPS) {
    auto client = fetcher();
    // The redirect is followed because its target is https too, and the 100 bytes come from that
    // target.
    runAndWait(loop, client.fetch(server.url("/redirect/https"), destination, {}, std::nullopt))
        .installed();
    EXPECT_EQ(contentsOf(destination), pattern(100));
    EXPECT_EQ(lastEntry().outcome, Outcome::ok);

    writeFile(destination, "keep me");
    // Leaving https on the way is refused even though the first address was fine, and the old file
    // survives.
    const auto error = fetchFailure<ModelDownloadError>(client, server.url("/redirect/http"));
    EXPECT_EQ(error.failureCase(), ModelDownloadFailureCase::notHTTPS);
    EXPECT_EQ(contentsOf(destination), "keep me");
    EXPECT_EQ(lastEntry().outcome, Outcome::failed);
    // The detail holds the number of the client library's error code, the same one the thrown
    // error carries.
    EXPECT_EQ(lastEntry().detail, "URL error " + std::to_string(error.clientCode()));
    // A plain http address is refused before anything is sent.
    EXPECT_EQ(fetchFailure<ModelDownloadError>(client, "http://127.0.0.1:" + server.port + "/ok/10")
                  .failureCase(),
              ModelDownloadFailureCase::notHTTPS);
}

TEST_F(URLSessionModelFetcherTest, tooManyBytesFailWithTheSizeError) {
    auto client = fetcher();
    // Both paths send more than the 1000 bytes allowed; the second has a body of 5000.
    for (const auto* path : {"/flood", "/ok/5000"}) {
        SCOPED_TRACE(path);
        writeFile(destination, "keep me");
        // The error names the destination file, not the path in the address.
        EXPECT_EQ(fetchFailure<LocalModelError>(client, server.url(path), 1000),
                  LocalModelError::size("model.gguf"));
        EXPECT_EQ(contentsOf(destination), "keep me");
    }
}

TEST_F(URLSessionModelFetcherTest, idleAndTricklingTransfersTimeOut) {
    auto client = fetcher(std::chrono::seconds(2));
    // The first path goes silent and the second sends too little to count as activity, so both end
    // in the same timeout.
    for (const auto* path : {"/stall/100000", "/drip"}) {
        SCOPED_TRACE(path);
        const auto started = std::chrono::steady_clock::now();
        const auto error = fetchFailure<ModelDownloadError>(client, server.url(path));
        EXPECT_EQ(error.failureCase(), ModelDownloadFailureCase::timedOut);
        // The bound lies well under the 60-second default, so the test also shows that the
        // 2-second limit was applied.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
        EXPECT_EQ(lastEntry().outcome, Outcome::failed);
        EXPECT_EQ(lastEntry().detail, "URL error " + std::to_string(error.clientCode()));
    }
}

// A server trickling above the idle floor (2 KiB/s against 1 KiB/s) is never idle; the average
// rate since the start, below its floor once the grace period is over, ends it.
TEST_F(URLSessionModelFetcherTest, aTransferTooSlowToFinishIsStoppedByTheAverageRule) {
    // Set up by hand because fetcher() offers only the idle limit.
    URLSessionModelFetcher::Options options;
    options.idleLimit = std::chrono::seconds(2);
    options.averageRateGrace = std::chrono::seconds(3);
    // At 2048 bytes per second about 6 KB have arrived after the 3 seconds of grace, where this
    // average would require 24576, so the transfer is stopped.
    options.minimumAverageBytesPerSecond = 8192;
    options.certificateAuthorities = server.certificate;
    URLSessionModelFetcher client(ledger, options);
    writeFile(destination, "keep me");
    // Atomic because the progress callback may run on another thread than the checks.
    std::atomic<std::int64_t> received = 0;
    // Only a starting value that the handler overwrites. Its case is other, so it could not be
    // mistaken for the expected tooSlow.
    ModelDownloadError error(ModelDownloadFailureCase::other, 0);
    try {
        runAndWait(loop, client.fetch(server.url("/trickle/2048"), destination,
                                      [&](std::int64_t bytes) { received = bytes; },
                                      std::nullopt));
        FAIL() << "the trickle was not stopped";
    } catch (const ModelDownloadError& caught) {
        error = caught;
    }
    EXPECT_EQ(error.failureCase(), ModelDownloadFailureCase::tooSlow);
    EXPECT_STREQ(error.what(),
                 "The model download was too slow to finish in reasonable time, so it was "
                 "stopped. Nothing was installed.");
    // It moved (the idle rule alone would have let it run), and was stopped all the same.
    EXPECT_GT(received.load(), 2048);
    EXPECT_EQ(contentsOf(destination), "keep me");
    EXPECT_EQ(lastEntry().outcome, Outcome::failed);
    EXPECT_EQ(lastEntry().detail, "URL error " + std::to_string(error.clientCode()));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(destination.parent_path()),
                            std::filesystem::directory_iterator()),
              1);
}

// A connection refused and a body cut off at any byte: the cause in the sentence, the old file
// kept, nothing beside it.
TEST_F(URLSessionModelFetcherTest, aRefusedOrCutConnectionSaysSo) {
    auto client = fetcher();
    // The cuts cover no body at all, a single byte, the middle and one byte short of the end: 4999
    // of 5000 bytes is still a failure.
    const struct {
        std::string url;
        ModelDownloadFailureCase expected;
    } cases[] = {
        {"https://127.0.0.1:1/ok/10", ModelDownloadFailureCase::noConnection},
        {server.url("/cutat/0/5000"), ModelDownloadFailureCase::cutOff},
        {server.url("/cutat/1/5000"), ModelDownloadFailureCase::cutOff},
        {server.url("/cutat/2500/5000"), ModelDownloadFailureCase::cutOff},
        {server.url("/cutat/4999/5000"), ModelDownloadFailureCase::cutOff},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        writeFile(destination, "keep me");
        // The maximum matches the full 5000 bytes, so the size rule cannot be the one that ends
        // the transfer.
        const auto error = fetchFailure<ModelDownloadError>(client, c.url, 5000);
        EXPECT_EQ(error.failureCase(), c.expected);
        // For these causes the sentence depends on the case alone, so an error built with code 0
        // reads the same.
        EXPECT_STREQ(error.what(), ModelDownloadError(c.expected, 0).what());
        EXPECT_EQ(contentsOf(destination), "keep me");
        EXPECT_EQ(lastEntry().outcome, Outcome::failed);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(destination.parent_path()),
                                std::filesystem::directory_iterator()),
                  1);
    }
}

// What the receipt is told is what the ledger keeps: a refused file with its reason, and one
// that nobody told about as not installed.
TEST_F(URLSessionModelFetcherTest, theLedgerRecordsWhatBecameOfTheFile) {
    auto client = fetcher();
    const std::string reason = "The downloaded file model.gguf has an unexpected size. It was deleted.";
    // The transfer itself succeeds here; it is the receipt that turns the entry into a failure,
    // with the given reason as its detail.
    runAndWait(loop, client.fetch(server.url("/ok/300"), destination, {}, std::nullopt))
        .refused(reason);
    EXPECT_EQ(lastEntry().outcome, Outcome::failed);
    // The bytes received stay on record although the file was refused.
    EXPECT_EQ(lastEntry().bytes, 300);
    EXPECT_EQ(lastEntry().detail, reason);
    { auto dropped = runAndWait(loop, client.fetch(server.url("/ok/30"), destination, {}, 30)); }
    // The receipt above went out of scope at the end of its block without being told anything, and
    // its destruction closed the entry as failed.
    EXPECT_EQ(lastEntry().outcome, Outcome::failed);
    EXPECT_EQ(lastEntry().detail, FetchReceipt::unfinished);
    runAndWait(loop, client.fetch(server.url("/ok/30"), destination, {}, 30)).cancelled();
    EXPECT_EQ(lastEntry().outcome, Outcome::cancelled);
    // Three fetches leave three entries, so settling a receipt updates the entry of its fetch and
    // adds none.
    EXPECT_EQ(ledger.snapshot().size(), 3u);
}

TEST(ModelDownloadErrorTest, theClientsCodesByCause) {
    // Pairs each libcurl code with the cause and the full sentence shown to the person. Several
    // codes differ only in wording that matters to the reader, such as a name that does not
    // resolve and a connection that is refused.
    const struct {
        CURLcode code;
        ModelDownloadFailureCase expected;
        const char* sentence;
    } cases[] = {
        {CURLE_COULDNT_RESOLVE_HOST, ModelDownloadFailureCase::nameNotResolved,
         "The model server's name could not be resolved: check the network connection. Nothing "
         "was installed."},
        {CURLE_COULDNT_CONNECT, ModelDownloadFailureCase::noConnection,
         "Could not connect to the model server (no network connection, or the server refused "
         "it). Nothing was installed."},
        {CURLE_OPERATION_TIMEDOUT, ModelDownloadFailureCase::timedOut,
         "The model download timed out: the server sent almost nothing for too long. Nothing was "
         "installed."},
        {CURLE_PARTIAL_FILE, ModelDownloadFailureCase::cutOff,
         "The connection to the model server closed before the file was complete. Nothing was "
         "installed."},
        {CURLE_PEER_FAILED_VERIFICATION, ModelDownloadFailureCase::insecure,
         "The model server's secure connection could not be verified. Nothing was installed."},
        {CURLE_UNSUPPORTED_PROTOCOL, ModelDownloadFailureCase::notHTTPS,
         "The model server sent the download to an address that is not https, which is refused. "
         "Nothing was installed."},
        {CURLE_OUT_OF_MEMORY, ModelDownloadFailureCase::other,
         "The model download failed (Out of memory). Nothing was installed."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // The library's own text appears only in the sentence for other, as "(Out of memory)"; the
        // remaining causes have fixed sentences.
        const auto error = ModelDownloadError::fromClientCode(c.code, curl_easy_strerror(c.code));
        EXPECT_EQ(error.failureCase(), c.expected);
        EXPECT_EQ(error.clientCode(), c.code);
        EXPECT_STREQ(error.what(), c.sentence);
    }
}

TEST_F(URLSessionModelFetcherTest, cancellingTheTaskCancelsTheDownload) {
    auto client = fetcher();
    std::atomic<bool> receiving = false;
    // Started without waiting, so the test can act while the transfer runs. The body is large and
    // slow so that it is still under way when the cancellation comes.
    auto started = loop.start<FetchReceipt>(client.fetch(
        server.url("/slow/2000000"), destination, [&](std::int64_t) { receiving = true; },
        std::nullopt));
    // Turns the loop by hand until the first progress report, so that a running transfer is
    // cancelled and not one that has yet to begin. The restart lets poll work again after the loop
    // has run out of things to do.
    ASSERT_TRUE(Testing::waitUntil([&] {
        loop.context().restart();
        loop.context().poll();
        return receiving.load();
    }));
    started.task.cancel();
    // Cancelling only asks the task to stop, so its end is awaited before the result is taken. The
    // closure has a name and therefore outlives the coroutine that uses its captures.
    auto wait = [&]() -> OmbryAsync::Awaitable<void> { co_await started.task.finished(); };
    startAndWait<void>(loop, wait());
    // Taking the result of the cancelled task throws instead of returning a receipt.
    EXPECT_THROW(started.take(), OmbryAsync::CancellationError);
    EXPECT_EQ(lastEntry().outcome, Outcome::cancelled);
    EXPECT_FALSE(lastEntry().detail);
    // No earlier file was written in this test, so the partial download must not have left one at
    // the destination.
    EXPECT_FALSE(std::filesystem::exists(destination));
}

}  // namespace
}  // namespace OmbryLibrary
