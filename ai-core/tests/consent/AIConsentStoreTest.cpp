/*
 * Exercises consent stores backed by a settings file and by memory. The tests on file storage work
 * from both ends: some save through a store and inspect the raw file, others write the file by
 * hand and read it through a new store. The central rule is that a stored value which cannot be
 * read in full grants nothing and stays byte for byte as it was. A small wrapper around the memory
 * store records revocations, which shows the order and the stopping point of a blanket revocation.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>
#include <fstream>
#include <sstream>
#include <thread>

#include "ai-core/consent/AIConsentRecordArray.h"
#include "ai-core/consent/AIConsentStore.h"
#include "ai-core/consent/InMemoryAIConsentStore.h"
#include "ai-core/consent/UserDefaultsAIConsentStore.h"
#include "ai-core/tests/support/AIConsentTestSupport.h"
#include "ai-core/tests/support/AITestSupport.h"
#include "platform/crypto/Base64.h"

using namespace VarekAICore;
using namespace VarekAICore::Testing;
using OmbryAsync::Awaitable;
using OmbryDefaults::UserDefaults;

namespace {

// Shared by the stores and the hand-written files. If the two differed, the damaged values would
// sit under a key that no store reads.
constexpr const char* consentKey = "ai.consent";

// Owns a directory of its own for as long as the object lives, and removes it with everything
// inside.
struct TemporaryFolder {
    std::filesystem::path path;
    TemporaryFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "ombry-consent-XXXXXX").string();
        // mkdtemp replaces the six X characters in place and returns the same buffer, so the
        // pattern has to be a writable string that is still alive here.
        path = ::mkdtemp(pattern.data());
    }
    ~TemporaryFolder() {
        // The overload taking an error code reports failure without a filesystem exception, which
        // must not leave a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

// Reads in binary mode so that comparisons see the exact bytes. A file that cannot be opened gives
// an empty string, so comparing two reads means something only once the file has been written.
std::string fileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Encodes the bytes as they are, including sequences that are not valid UTF-8.
std::string base64(std::string_view text) {
    return OmbryCrypto::Base64::encode(
        {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

class AIConsentStoreTest : public AsyncTest {
  protected:
    // Must stay declared before the file path, which is initialised from it.
    TemporaryFolder folder;
    // The config folder does not exist at first, so a first save through a store has to create it.
    std::filesystem::path file = folder.path / "config" / UserDefaults::kFileName;

    // Builds new UserDefaults along with the store, so an answer has to come from the file and not
    // from what an earlier instance still holds.
    std::shared_ptr<UserDefaultsAIConsentStore> freshStore() {
        return std::make_shared<UserDefaultsAIConsentStore>(std::make_shared<UserDefaults>(file),
                                                            consentKey);
    }
    // The consent value as the file stores it, decoded from its data tag.
    std::string storedText() {
        auto data = UserDefaults(file).data(consentKey);
        // The placeholder can never equal the expected JSON, so a missing value shows up as a
        // readable mismatch.
        if (!data) return "<no data>";
        return std::string(data->bytes.begin(), data->bytes.end());
    }
    // Writes the file by hand with this JSON value under the consent key.
    void writeByHand(const std::string& value) {
        // The value goes in as raw JSON, so callers bring their own quotes and braces. The stream
        // is a temporary that closes at the end of the statement, so the file is complete on
        // return.
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary)
            << R"({"other": 1, ")" << consentKey << R"(": )" << value << "}";
    }
    // Wraps the text the way a store's data value is tagged: the text [] becomes {"$data":
    // "W10="}.
    void writeConsentText(std::string_view text) {
        writeByHand(R"({"$data": ")" + base64(text) + R"("})");
    }
    // Drives the asynchronous lookup to its end on the fixture's loop. The default arguments name
    // the pair that the file tests use most often, and an empty result means no record.
    std::optional<AIConsentRecord> lookUp(AIConsentStore& store, const char* featureRaw = "a",
                                          const char* providerRaw = "p") {
        return loop.run(store.record(feature(featureRaw), providerID(providerRaw)));
    }
};

TEST_F(AIConsentStoreTest, AGrantSurvivesANewStoreAndASecondProcess) {
    const AIConsentRecord grant = grantedRecord("a", "p");
    loop.run(freshStore()->save(grant));
    EXPECT_EQ(lookUp(*freshStore()), grant);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child must leave through _exit. A normal return would run the fixture's destructors and
    // delete the folder that the parent still uses. Its exit code tells the outcomes apart: 0 for
    // an equal record, 2 for a different or absent one, 3 for an exception.
    if (child == 0) {
        // The second process reads the file on its own.
        int code = 1;
        try {
            // The child gets its own loop instead of using the copy of the parent's loop that it
            // inherited through the fork.
            OmbryAsync::ManualRunLoop childLoop;
            auto store = freshStore();
            auto found = childLoop.run(store->record(feature("a"), providerID("p")));
            code = found == grant ? 0 : 2;
        } catch (...) {
            code = 3;
        }
        ::_exit(code);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The exit code is meaningful only after a normal exit, so a child killed by a signal has to
    // be caught here first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(AIConsentStoreTest, StoredBytesAreTheCompactSortedArrayOrderedByRecordKey) {
    auto store = freshStore();
    loop.run(store->save(grantedRecord("a", "p", {}, AIDate{5})));
    EXPECT_EQ(storedText(), R"([{"dataClasses":[],"feature":"a","grantedAt":5,"policyVersion":3,)"
                            R"("provider":"p","tier":"third-party-cloud"}])");
    loop.run(store->save(grantedRecord("a.b", "p", {AIDataClass::userText}, AIDate{0.25})));
    // Records are stored by their joined key, and "a.b|p" comes before "a|p" because a dot has a
    // lower character code than a bar.
    EXPECT_EQ(storedText(),
              R"([{"dataClasses":["user-text"],"feature":"a.b","grantedAt":0.25,"policyVersion":3,)"
              R"("provider":"p","tier":"third-party-cloud"},)"
              R"({"dataClasses":[],"feature":"a","grantedAt":5,"policyVersion":3,)"
              R"("provider":"p","tier":"third-party-cloud"}])");
    // The listing orders by feature instead.
    auto listed = loop.run(store->allRecords());
    ASSERT_EQ(listed.size(), 2u);
    // Compared as features alone, "a" is a prefix of "a.b" and comes first. Such a pair is needed
    // to tell the two orders apart.
    EXPECT_EQ(listed[0].feature.rawValue, "a");
    EXPECT_EQ(listed[1].feature.rawValue, "a.b");
}

TEST_F(AIConsentStoreTest, AnUnreadableValueGrantsNothingAndIsNeverOverwritten) {
    // Where this record accompanies a flaw, it is sound in itself. A store that salvaged the
    // readable entries would find it, so the empty lookups prove that the value is refused as a
    // whole.
    const std::string goodRecord =
        R"({"dataClasses":[],"feature":"a","grantedAt":1,"policyVersion":3,"provider":"p","tier":"t"})";
    // The brackets balance, so this is well-formed JSON nested 200 levels deep, and 201 once it
    // sits inside the array.
    const std::string deep = std::string(200, '[') + std::string(200, ']');
    struct Case {
        const char* name;
        std::string value;  // the JSON value under the key
    };
    // Several cases are chosen so that little else could explain the refusal. The duplicate key
    // repeats the same value, so no conflict is involved. The oversized text is a valid array
    // followed by spaces, which JSON permits, so only its length is wrong. The quoted [] would be
    // an empty array if a store took plain strings in place of tagged data.
    const std::vector<Case> cases = {
        {"broken JSON", R"({"$data": ")" + base64("[{\"feature\":") + R"("})"},
        {"a string where data belongs", R"("[]")"},
        {"a number where data belongs", "7"},
        {"a fractional policy version",
         R"({"$data": ")" +
             base64(
                 "[" + goodRecord +
                 R"(,{"dataClasses":[],"feature":"b","grantedAt":1,"policyVersion":3.5,"provider":"p","tier":"t"}])") +
             R"("})"},
        {"a missing key",
         R"({"$data": ")" +
             base64(
                 "[" + goodRecord +
                 R"(,{"dataClasses":[],"feature":"b","policyVersion":3,"provider":"p","tier":"t"}])") +
             R"("})"},
        {"an invalid identifier",
         R"({"$data": ")" +
             base64(
                 "[" + goodRecord +
                 R"(,{"dataClasses":[],"feature":"b|c","grantedAt":1,"policyVersion":3,"provider":"p","tier":"t"}])") +
             R"("})"},
        {"not an array", R"({"$data": ")" + base64(goodRecord) + R"("})"},
        {"duplicate keys",
         R"({"$data": ")" +
             base64(
                 R"([{"dataClasses":[],"feature":"a","feature":"a","grantedAt":1,"policyVersion":3,"provider":"p","tier":"t"}])") +
             R"("})"},
        {"deep nesting", R"({"$data": ")" + base64("[" + goodRecord + "," + deep + "]") + R"("})"},
        {"invalid UTF-8", R"({"$data": ")" + base64("[" + goodRecord + ",\"\xC0\xAF\"]") + R"("})"},
        {"several megabytes", R"({"$data": ")" +
                                  base64("[" + goodRecord + "]" +
                                         std::string(3 * AIConsentRecordArray::maximumBytes, ' ')) +
                                  R"("})"},
    };
    for (const Case& c : cases) {
        writeByHand(c.value);
        // Taken after the hand-written value and before any store exists, so it is the state that
        // every later call has to preserve.
        const std::string before = fileBytes(file);
        auto store = freshStore();
        EXPECT_FALSE(lookUp(*store).has_value()) << c.name;
        EXPECT_TRUE(loop.run(store->allRecords()).empty()) << c.name;
        // A new grant is refused, not written over the damaged value, even though it would make
        // the file readable again.
        EXPECT_EQ(failureCode([&] { loop.run(store->save(grantedRecord("a", "p"))); }),
                  "policy-denied")
            << c.name;
        EXPECT_EQ(
            failureCode([&] { loop.run(store->revoke(feature("a"), providerID("p"), AIDate{9})); }),
            "policy-denied")
            << c.name;
        // Unlike the single revocation, the blanket one reports success here, in line with the
        // empty listing above.
        EXPECT_EQ(failureCode([&] { loop.run(store->revokeAll(AIDate{9})); }), "no error")
            << c.name;
        // Compares the whole file, after both refused writes and the blanket revocation, so the
        // unrelated entry is covered too.
        EXPECT_EQ(fileBytes(file), before) << c.name;
    }
    // The valid record alone reads, so the cases above failed for their flaw.
    writeConsentText("[" + goodRecord + "]");
    EXPECT_TRUE(lookUp(*freshStore()).has_value());
}

TEST_F(AIConsentStoreTest, DuplicatePairsReadAsTheLaterAndAreWrittenBackOnce) {
    writeConsentText(
        R"([{"dataClasses":[],"feature":"a","grantedAt":1,"policyVersion":3,"provider":"p","tier":"t"},)"
        R"({"dataClasses":[],"feature":"a","grantedAt":2,"policyVersion":3,"provider":"p","tier":"t"}])");
    auto store = freshStore();
    EXPECT_EQ(lookUp(*store)->grantedAt, AIDate{2});
    // Revoking rewrites the array from the records as read, which is what drops the duplicate: two
    // entries go in, and one comes out with grant date 2.
    loop.run(store->revoke(feature("a"), providerID("p"), AIDate{7}));
    EXPECT_EQ(storedText(), R"([{"dataClasses":[],"feature":"a","grantedAt":2,"policyVersion":3,)"
                            R"("provider":"p","revokedAt":7,"tier":"t"}])");
    // A second revocation keeps the first date; a pair without a record is not written.
    loop.run(store->revoke(feature("a"), providerID("p"), AIDate{8}));
    const std::string before = fileBytes(file);
    loop.run(store->revoke(feature("none"), providerID("p"), AIDate{8}));
    EXPECT_EQ(fileBytes(file), before);
    // Still 7, although the second call passed 8.
    EXPECT_EQ(lookUp(*store)->revokedAt, AIDate{7});
    // A fresh grant replaces the revoked record entirely.
    loop.run(store->save(grantedRecord("a", "p")));
    // Comparing the whole record also proves that the old revocation date and the tier "t" are
    // gone.
    EXPECT_EQ(lookUp(*store), grantedRecord("a", "p"));
}

TEST_F(AIConsentStoreTest, NonFiniteDatesAreNotWritten) {
    auto store = freshStore();
    loop.run(store->save(grantedRecord("a", "p")));
    // A good record is in place first, so the comparison shows that the failed save neither added
    // the new pair nor damaged the existing one. JSON has no way to write infinity.
    const std::string before = fileBytes(file);
    EXPECT_EQ(
        failureCode([&] { loop.run(store->save(grantedRecord("b", "p", {}, AIDate{INFINITY}))); }),
        "other");
    EXPECT_EQ(fileBytes(file), before);
}

// Revokes through a store and counts; fails the revocation of the record of feature "fail".
class CountingStore final : public AIConsentStore {
  public:
    explicit CountingStore(std::vector<AIConsentRecord> records) : inner(records) {}
    Awaitable<std::optional<AIConsentRecord>> record(AIFeatureID f, AIProviderID p) override {
        return inner.record(std::move(f), std::move(p));
    }
    Awaitable<void> save(AIConsentRecord r) override { return inner.save(std::move(r)); }
    // Not a coroutine itself: the name is noted and the failure thrown at the call, before
    // anything is awaited. Noting comes first, so a failed attempt is listed too, and it has to
    // read the feature before that is moved on.
    Awaitable<void> revoke(AIFeatureID f, AIProviderID p, AIDate at) override {
        revoked.push_back(f.rawValue);
        if (f.rawValue == "fail") throw AIError::busy();
        return inner.revoke(std::move(f), std::move(p), at);
    }
    // Forwarded unchanged. The blanket revocation is not overridden in this class, so the
    // inherited one runs and reaches the records through these overrides.
    Awaitable<std::vector<AIConsentRecord>> allRecords() override { return inner.allRecords(); }

    InMemoryAIConsentStore inner;
    std::vector<std::string> revoked;
};

TEST_F(AIConsentStoreTest, RevokeAllSkipsRevokedRecordsAndStopsAtTheFirstFailure) {
    AIConsentRecord earlier = grantedRecord("b", "p");
    earlier.revokedAt = AIDate{1};
    // Given in the order c, b, a, so the expected a, c shows that revocation follows the listing
    // order and not the order of insertion.
    CountingStore store({grantedRecord("c", "p"), earlier, grantedRecord("a", "p")});
    loop.run(store.revokeAll(AIDate{50}));
    EXPECT_EQ(store.revoked, (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(lookUp(store, "b")->revokedAt, AIDate{1});
    EXPECT_EQ(lookUp(store, "c")->revokedAt, AIDate{50});

    CountingStore failing(
        {grantedRecord("a", "p"), grantedRecord("fail", "p"), grantedRecord("z", "p")});
    EXPECT_EQ(failureCode([&] { loop.run(failing.revokeAll(AIDate{60})); }), "busy");
    EXPECT_EQ(failing.revoked, (std::vector<std::string>{"a", "fail"}));
    // Nothing is rolled back: the record handled before the failure stays revoked, while the one
    // after it was never tried.
    EXPECT_EQ(lookUp(failing, "a")->revokedAt, AIDate{60});
    EXPECT_FALSE(lookUp(failing, "z")->isRevoked());
}

TEST_F(AIConsentStoreTest, InMemoryStoreKeepsTheLaterOfTwoRecordsAndListsInOrder) {
    // Three records go in but two share a pair, so two remain, and the listing has to sort them.
    InMemoryAIConsentStore store({grantedRecord("a", "p", {}, AIDate{1}), grantedRecord("a.b", "p"),
                                  grantedRecord("a", "p", {}, AIDate{2})});
    EXPECT_EQ(lookUp(store)->grantedAt, AIDate{2});
    loop.run(store.revoke(feature("a"), providerID("p"), AIDate{3}));
    loop.run(store.revoke(feature("a"), providerID("p"), AIDate{4}));
    // Revoking a pair that has no record must not create one; the listing size below would
    // otherwise be 3.
    loop.run(store.revoke(feature("x"), providerID("p"), AIDate{4}));
    EXPECT_EQ(lookUp(store)->revokedAt, AIDate{3});
    auto listed = loop.run(store.allRecords());
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].feature.rawValue, "a");
    EXPECT_EQ(listed[1].feature.rawValue, "a.b");
    loop.run(store.save(grantedRecord("a", "p")));
    EXPECT_FALSE(lookUp(store)->isRevoked());
}

TEST_F(AIConsentStoreTest, ConcurrentGrantsFromManyInstancesAreAllKept) {
    // All threads share this object while each has its own store. The grants live in one array
    // under one key, so two saves that started from the same array would lose a record unless they
    // were kept apart.
    auto defaults = std::make_shared<UserDefaults>(file);
    std::vector<std::thread> threads;
    constexpr int grants = 16;
    for (int i = 0; i < grants; ++i) {
        // The index is captured by value because the loop goes on changing it. The rest is
        // captured by reference and outlives the threads, which are joined below.
        threads.emplace_back([&, i] {
            // Each thread runs its own context: the default executor belongs to the test's loop.
            asio::io_context context;
            UserDefaultsAIConsentStore store(defaults, consentKey);
            const std::string featureRaw = "f" + std::to_string(i);
            // The detached token discards an exception from the save, so a failed grant shows up
            // only as a missing record in the final count.
            asio::co_spawn(context, store.save(grantedRecord(featureRaw.c_str(), "p")),
                           asio::detached);
            // Returns once the save has finished, so the store on this thread's stack outlives the
            // coroutine that uses it.
            context.run();
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(loop.run(freshStore()->allRecords()).size(), static_cast<std::size_t>(grants));
}

}  // namespace
