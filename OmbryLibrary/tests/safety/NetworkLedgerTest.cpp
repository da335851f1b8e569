#include "OmbryLibrary/safety/NetworkLedger.h"

#include <gtest/gtest.h>

#include <atomic>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "ai-core/base/AIDecodingError.h"

namespace {

using OmbryLibrary::NetworkLedger;
using Outcome = NetworkLedger::Entry::Outcome;

TEST(NetworkLedgerTest, CapacityKeepsTheNewestEntries) {
    for (const std::ptrdiff_t capacity : {0, -5}) {
        NetworkLedger ledger(capacity);
        ledger.beginWithHost("m", "a", "GET", "r");
        ledger.beginWithHost("m", "b", "GET", "r");
        ASSERT_EQ(ledger.snapshot().size(), 1U);
        EXPECT_EQ(ledger.snapshot()[0].host, "b");
    }
    NetworkLedger ledger(NetworkLedger::sharedCapacity);
    const auto first = ledger.beginWithHost("m", "first", "GET", "r");
    for (int i = 0; i < 500; ++i) ledger.beginWithHost("m", std::to_string(i), "GET", "r");
    const auto entries = ledger.snapshot();
    ASSERT_EQ(entries.size(), 500U);
    EXPECT_NE(entries.front().id, first);
    EXPECT_EQ(entries.front().host, "0");
    EXPECT_EQ(entries.back().host, "499");
    EXPECT_EQ(NetworkLedger::shared().capacity(), 500U);
}

TEST(NetworkLedgerTest, HostLabelsNeverCarryPathQueryOrUser) {
    struct Case {
        const char* url;
        const char* label;
    };
    for (const auto& example : {
             Case{"https://models.example.com:8443/path/model.gguf?token=secret", "models.example.com:8443"},
             Case{"https://example.com/download?key=abc#frag", "example.com"},
             Case{"https://user:password@example.com/x", "example.com"},
             Case{"http://[::1]:8080/x", "[::1]:8080"},
             Case{"http://host:/x", "host"},
             Case{"file:///tmp/ombry.sock", "local socket"},
             Case{"FILE:///tmp/x", "local socket"},
             Case{"mailto:someone@example.com", "mailto"},
             Case{"not a url", "?"},
             Case{"", "?"},
             Case{"/just/a/path?q=1", "?"},
         }) {
        EXPECT_EQ(NetworkLedger::hostLabel(example.url), example.label) << example.url;
    }
    NetworkLedger ledger(10);
    ledger.begin("Model download", "https://a.example/p?token=x", "GET", "r");
    ledger.beginWithHost("m", "https://b.example:9/q?token=y", "GET", "r");
    ledger.beginWithHost("m", "c.example/path?token=z", "GET", "r");
    const auto entries = ledger.snapshot();
    EXPECT_EQ(entries[0].host, "a.example");
    EXPECT_EQ(entries[1].host, "b.example:9");
    EXPECT_EQ(entries[2].host, "c.example");
    EXPECT_EQ(ledger.exportText().find("token"), std::string::npos);
}

TEST(NetworkLedgerTest, UpdateFinishAndClear) {
    NetworkLedger ledger(10);
    int notified = 0;
    ledger.addObserver([&] { ++notified; });
    const auto id = ledger.begin("Model download", "https://host/x", "GET",
                                 "you turned on the local prediction model");
    EXPECT_EQ(notified, 1);
    ledger.update(id, 1024);
    EXPECT_EQ(notified, 1);
    ledger.finish(id, Outcome::failed, std::nullopt, "timed out");
    EXPECT_EQ(notified, 2);
    auto entry = ledger.snapshot().front();
    EXPECT_EQ(entry.bytes, 1024);
    EXPECT_EQ(entry.outcome, Outcome::failed);
    EXPECT_EQ(entry.detail, "timed out");
    EXPECT_TRUE(entry.finished.has_value());
    ledger.finish(id, Outcome::ok, 2048);
    entry = ledger.snapshot().front();
    EXPECT_EQ(entry.bytes, 2048);
    EXPECT_EQ(entry.outcome, Outcome::ok);
    EXPECT_EQ(entry.detail, std::nullopt);

    ledger.finish(VarekAICore::UUID::random(), Outcome::cancelled);
    EXPECT_EQ(notified, 4);
    EXPECT_EQ(ledger.snapshot().front().outcome, Outcome::ok);

    const auto running = ledger.beginWithHost("m", "h", "GET", "r");
    EXPECT_EQ(ledger.activeEntries().size(), 1U);
    ledger.clearFinished();
    ASSERT_EQ(ledger.snapshot().size(), 1U);
    EXPECT_EQ(ledger.snapshot().front().id, running);
    const auto before = notified;
    ledger.clearFinished();
    EXPECT_EQ(notified, before + 1);
    EXPECT_EQ(ledger.snapshot().size(), 1U);
}

TEST(NetworkLedgerTest, ObserversAddedLaterOrRemovedAreNotCalled) {
    NetworkLedger ledger(10);
    ledger.beginWithHost("m", "h", "GET", "r");
    int late = 0;
    int removed = 0;
    ledger.addObserver([&] { ++late; });
    const auto token = ledger.addObserver([&] { ++removed; });
    EXPECT_EQ(late, 0);
    ledger.removeObserver(token);
    ledger.removeObserver(VarekAICore::UUID::random());
    ledger.beginWithHost("m", "h", "GET", "r");
    EXPECT_EQ(late, 1);
    EXPECT_EQ(removed, 0);
}

TEST(NetworkLedgerTest, ExportTextHasOneLinePerEntry) {
    NetworkLedger ledger(10);
    EXPECT_EQ(ledger.exportText(), "");
    ledger.begin("Model download", "https://models.example:8443/m.gguf", "GET",
                 "you turned on the local prediction model");
    const auto id = ledger.beginWithHost("Other", "local socket", "POST", "why");
    ledger.finish(id, Outcome::ok, 12, "detail is not written");
    const auto text = ledger.exportText();
    const std::regex format(
        "\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ\tModel download\tGET models.example:8443\trunning\t0 B\t"
        "you turned on the local prediction model\n"
        "\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ\tOther\tPOST local socket\tok\t12 B\twhy");
    EXPECT_TRUE(std::regex_match(text, format)) << text;
}

TEST(NetworkLedgerTest, EntryJSONRoundTripsAndRefusesUnknownOutcomes) {
    NetworkLedger ledger(10);
    const auto id = ledger.beginWithHost("m", "h", "GET", "r");
    const auto running = ledger.snapshot().front();
    auto json = running.toJSON();
    EXPECT_FALSE(json.contains("finished"));
    EXPECT_FALSE(json.contains("detail"));
    EXPECT_EQ(NetworkLedger::Entry::fromJSON(json), running);
    ledger.finish(id, Outcome::cancelled, 5, "stopped");
    const auto finished = ledger.snapshot().front();
    EXPECT_EQ(NetworkLedger::Entry::fromJSON(nlohmann::json::parse(finished.toJSON().dump())), finished);

    auto unknown = finished.toJSON();
    unknown["outcome"] = "done";
    EXPECT_THROW(NetworkLedger::Entry::fromJSON(unknown), VarekAICore::AIDecodingError);
    auto missing = finished.toJSON();
    missing.erase("bytes");
    EXPECT_THROW(NetworkLedger::Entry::fromJSON(missing), VarekAICore::AIDecodingError);
    auto nulls = running.toJSON();
    nulls["finished"] = nullptr;
    nulls["detail"] = nullptr;
    EXPECT_EQ(NetworkLedger::Entry::fromJSON(nulls), running);
}

// Eight threads change and read the ledger at once; observers read it again from inside their
// callback, which would deadlock if the lock were held while they run.
TEST(NetworkLedgerTest, EightThreadsAtOnce) {
    constexpr std::ptrdiff_t capacity = 64;
    constexpr int threads = 8;
    constexpr int rounds = 300;
    NetworkLedger ledger(capacity);
    std::atomic<int> calls{0};
    std::atomic<bool> overCapacity{false};
    ledger.addObserver([&] {
        if (ledger.snapshot().size() > static_cast<std::size_t>(capacity)) overCapacity = true;
        ++calls;
    });
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            for (int i = 0; i < rounds; ++i) {
                const auto id = ledger.begin("m" + std::to_string(t), "https://h/" + std::to_string(i),
                                             "GET", "r");
                ledger.update(id, i);
                if (i % 3 == 0) ledger.finish(id, Outcome::ok, i + 1);
                if (i % 50 == 0) ledger.clearFinished();
                if (ledger.activeEntries().size() > static_cast<std::size_t>(capacity)) {
                    overCapacity = true;
                }
                (void)ledger.exportText();
            }
        });
    }
    for (auto& worker : workers) worker.join();
    EXPECT_FALSE(overCapacity);
    EXPECT_LE(ledger.snapshot().size(), static_cast<std::size_t>(capacity));
    // Each begin and finish notifies, and every clear.
    EXPECT_EQ(calls.load(), threads * (rounds + rounds / 3 + rounds / 50));
}

}  // namespace
