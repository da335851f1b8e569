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

std::string pattern(std::size_t count) {
    std::string bytes;
    for (std::size_t index = 0; index < count; ++index)
        bytes += static_cast<char>((index * 7 + 3) % 251);
    return bytes;
}

using HttpsServer = Testing::LoopbackHTTPS;

class URLSessionModelFetcherTest : public ::testing::Test {
  protected:
    URLSessionModelFetcher fetcher(std::chrono::milliseconds idle = std::chrono::seconds(60)) {
        return URLSessionModelFetcher(ledger, {idle, server.certificate});
    }
    NetworkLedger::Entry lastEntry() { return ledger.snapshot().back(); }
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

    TemporaryFolder folder{"model-fetcher"};
    HttpsServer server{folder.path};
    NetworkLedger ledger{50};
    OmbryAsync::ManualRunLoop loop;
    std::filesystem::path destination = folder.path / "downloads" / "model.gguf";

    void SetUp() override { std::filesystem::create_directories(destination.parent_path()); }
};

TEST_F(URLSessionModelFetcherTest, a200ReplacesTheFileWithMonotoneProgress) {
    writeFile(destination, "an older file");
    ::chmod(destination.c_str(), 0644);
    auto client = fetcher();
    std::mutex mutex;
    std::vector<std::int64_t> progress;
    runAndWait(loop, client.fetch(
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
    ASSERT_GT(progress.size(), 2u);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progress.back(), 20000);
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
    for (int status : {206, 404, 500, 204}) {
        SCOPED_TRACE(status);
        writeFile(destination, "keep me");
        const auto error = fetchFailure<LocalModelError>(
            client, server.url("/status/" + std::to_string(status) + "/50"));
        EXPECT_EQ(error, LocalModelError::http(status));
        EXPECT_EQ(contentsOf(destination), "keep me");
        EXPECT_EQ(lastEntry().outcome, Outcome::failed);
        EXPECT_FALSE(lastEntry().detail);
    }
}

TEST_F(URLSessionModelFetcherTest, redirectsStayOnHTTPS) {
    auto client = fetcher();
    runAndWait(loop, client.fetch(server.url("/redirect/https"), destination, {}, std::nullopt));
    EXPECT_EQ(contentsOf(destination), pattern(100));

    writeFile(destination, "keep me");
    const auto error = fetchFailure<ModelDownloadError>(client, server.url("/redirect/http"));
    EXPECT_EQ(contentsOf(destination), "keep me");
    EXPECT_EQ(lastEntry().outcome, Outcome::failed);
    EXPECT_EQ(lastEntry().detail, "URL error " + std::to_string(error.clientCode()));
    // A plain http address is refused before anything is sent.
    fetchFailure<ModelDownloadError>(client, "http://127.0.0.1:" + server.port + "/ok/10");
}

TEST_F(URLSessionModelFetcherTest, tooManyBytesFailWithTheSizeError) {
    auto client = fetcher();
    for (const auto* path : {"/flood", "/ok/5000"}) {
        SCOPED_TRACE(path);
        writeFile(destination, "keep me");
        EXPECT_EQ(fetchFailure<LocalModelError>(client, server.url(path), 1000),
                  LocalModelError::size("model.gguf"));
        EXPECT_EQ(contentsOf(destination), "keep me");
    }
}

TEST_F(URLSessionModelFetcherTest, idleAndTricklingTransfersTimeOut) {
    auto client = fetcher(std::chrono::seconds(2));
    for (const auto* path : {"/stall/100000", "/drip"}) {
        SCOPED_TRACE(path);
        const auto started = std::chrono::steady_clock::now();
        const auto error = fetchFailure<ModelDownloadError>(client, server.url(path));
        EXPECT_EQ(error.failureCase(), VarekAICore::URLLoadingErrorCode::timedOut);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
        EXPECT_EQ(lastEntry().outcome, Outcome::failed);
        EXPECT_EQ(lastEntry().detail, "URL error " + std::to_string(error.clientCode()));
    }
}

TEST_F(URLSessionModelFetcherTest, cancellingTheTaskCancelsTheDownload) {
    auto client = fetcher();
    std::atomic<bool> receiving = false;
    auto started = loop.start<void>(client.fetch(
        server.url("/slow/2000000"), destination, [&](std::int64_t) { receiving = true; },
        std::nullopt));
    ASSERT_TRUE(Testing::waitUntil([&] {
        loop.context().restart();
        loop.context().poll();
        return receiving.load();
    }));
    started.task.cancel();
    auto wait = [&]() -> OmbryAsync::Awaitable<void> { co_await started.task.finished(); };
    startAndWait<void>(loop, wait());
    EXPECT_THROW(started.take(), OmbryAsync::CancellationError);
    EXPECT_EQ(lastEntry().outcome, Outcome::cancelled);
    EXPECT_FALSE(lastEntry().detail);
    EXPECT_FALSE(std::filesystem::exists(destination));
}

}  // namespace
}  // namespace OmbryLibrary
