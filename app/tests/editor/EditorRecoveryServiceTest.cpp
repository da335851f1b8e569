/*
 * Checks how EditorRecoveryService queues, supersedes and refuses work on the drafts store, how it
 * opens that store, and which sentence it gives for a failure. The queueing tests hand the service
 * a GatedLoader, which holds the opening until release(), and a MainInbox, which stores what the
 * service posts to the main thread. Posted work runs only inside drainUntil(), so a test can look
 * at the service between a call and its outcome. caseOf() turns an outcome into a comparable
 * value, with nullopt for success. The opening tests call Service::open() directly on folders
 * inside a TemporaryFolder.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>

#include "OmbryLibrary/tests/support/TemporaryFolder.h"
#include "VarekSecurity/keychain/KeychainError.h"
#include "VarekSecurity/keychain/KeychainGroupPolicy.h"
#include "app/editor/EditorRecoveryService.h"
#include "platform/keychain/testing/TestKeyring.h"

using namespace Ombry;
using namespace std::chrono_literals;
using Service = EditorRecoveryService;
using Case = OmbryLibrary::EditorDraftFailureCase;
using OmbryLibrary::Testing::TemporaryFolder;

namespace {

// The main thread's queue of the service, drained by the test.
class MainInbox {
  public:
    // The returned function keeps a pointer to this inbox, so the inbox must outlive the service
    // that posts to it; the tests declare it first, so it is destroyed later.
    Service::MainPost post() {
        return [this](std::function<void()> work) {
            std::lock_guard guard(mutex_);
            work_.push_back(std::move(work));
            arrived_.notify_all();
        };
    }
    // Runs posted work until the condition holds; false after the deadline.
    bool drainUntil(const std::function<bool()>& condition, std::chrono::seconds limit = 30s) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        // The condition is evaluated outside the mutex, so it may call into the service. The
        // outcome variables it reads are written by posted work, which this same thread runs.
        while (!condition()) {
            std::function<void()> next;
            {
                std::unique_lock lock(mutex_);
                // The deadline matters only while the queue is empty: work already there is still
                // taken after it, and the condition gets one last look before the result is
                // returned.
                if (!arrived_.wait_until(lock, deadline, [&] { return !work_.empty(); }))
                    return condition();
                next = std::move(work_.front());
                work_.pop_front();
            }
            // Run with the mutex released, since the work may post again and post() takes the same
            // mutex, which is not recursive.
            next();
        }
        return true;
    }

  private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<std::function<void()>> work_;
};

// A loader that waits until the test opens the gate.
struct GatedLoader {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    int calls = 0;
    std::shared_ptr<Service::Store> store;
    std::exception_ptr failure;
    Service::Loader loader() {
        return [this] {
            // The wait below gives the mutex up, so release() can take it. Once open the gate
            // stays open, and later calls return or throw at once.
            std::unique_lock lock(mutex);
            ++calls;
            changed.wait(lock, [&] { return open; });
            if (failure) std::rethrow_exception(failure);
            return store;
        };
    }
    void release() {
        std::lock_guard guard(mutex);
        open = true;
        changed.notify_all();
    }
};

OmbryCrypto::SymmetricKey fixtureKey() {
    return OmbryCrypto::SymmetricKey(std::vector<std::uint8_t>(32, 9));
}

// Only EditorDraftFailure is translated; an outcome of another type leaves this function as an
// exception.
std::optional<Case> caseOf(const Service::Outcome& outcome) {
    if (!outcome) return std::nullopt;
    try {
        std::rethrow_exception(outcome);
    } catch (const OmbryLibrary::EditorDraftFailure& failure) {
        return failure.failureCase();
    }
}

OmbryLibrary::EditorDraft draftOf(const VarekAICore::UUID& id, std::string text) {
    OmbryLibrary::EditorDraft draft;
    draft.id = id;
    draft.path = "/tmp/notes.txt";
    draft.baseline.resolvedPath = draft.path;
    draft.text = std::move(text);
    return draft;
}

TEST(EditorRecoveryServiceTest, aSupersededWriteIsSkippedAndReportedAsSuccess) {
    TemporaryFolder temporary;
    MainInbox main;
    GatedLoader gate;
    gate.store = std::make_shared<Service::Store>(temporary.path / "drafts", fixtureKey());
    std::vector<VarekAICore::UUID> scheduled;
    Service service(
        gate.loader(), [&](const auto& id) { scheduled.push_back(id); }, main.post());
    const auto id = VarekAICore::UUID::random();
    std::vector<std::string> ran;
    std::vector<std::optional<Case>> outcomes;
    // Both writes carry the same id and are queued while the gate is shut, so the second replaces
    // the first before either can run.
    for (const char* text : {"first", "second"}) {
        service.mutate(
            id,
            [&, text](Service::Store& store) {
                // text is a copy of the loop's pointer, since this runs after the loop has moved
                // on; the literal it points to lasts for the whole program.
                ran.push_back(text);
                store.save(draftOf(id, text));
            },
            [&](Service::Outcome outcome) { outcomes.push_back(caseOf(outcome)); });
    }
    // Both count as pending, and the scheduled callback has fired for each, although the store has
    // not opened yet.
    EXPECT_EQ(service.pendingOperations(), 2);
    EXPECT_EQ(scheduled.size(), 2u);
    gate.release();
    ASSERT_TRUE(main.drainUntil([&] { return outcomes.size() == 2; }));
    EXPECT_EQ(ran, std::vector<std::string>{"second"});
    EXPECT_EQ(outcomes, (std::vector<std::optional<Case>>{std::nullopt, std::nullopt}));
    EXPECT_EQ(service.pendingOperations(), 0);
    EXPECT_EQ(gate.store->inventory().drafts.at(0).text, "second");
}

TEST(EditorRecoveryServiceTest, theNinthPendingMutationIsBusyAndTheOthersGoOn) {
    TemporaryFolder temporary;
    MainInbox main;
    GatedLoader gate;
    gate.store = std::make_shared<Service::Store>(temporary.path / "drafts", fixtureKey());
    Service service(gate.loader(), {}, main.post());
    std::vector<std::optional<Case>> outcomes;
    int ran = 0;
    // The ids are random, so no mutation supersedes another and each needs a place of its own: i =
    // 0 to 7 fill the eight places, and i = 8 is turned away.
    for (int i = 0; i < 9; ++i)
        service.mutate(
            VarekAICore::UUID::random(), [&](Service::Store&) { ++ran; },
            [&](Service::Outcome outcome) { outcomes.push_back(caseOf(outcome)); });
    EXPECT_EQ(service.pendingOperations(), 8);
    // The gate is still shut, so the one outcome that can arrive here is the refusal; the eight
    // accepted mutations cannot finish before release().
    ASSERT_TRUE(main.drainUntil([&] { return outcomes.size() == 1; }));
    EXPECT_EQ(outcomes[0], Case::busy);
    gate.release();
    ASSERT_TRUE(main.drainUntil([&] { return outcomes.size() == 9; }));
    EXPECT_EQ(ran, 8);
    EXPECT_EQ(std::count(outcomes.begin(), outcomes.end(), std::nullopt), 8);
}

TEST(EditorRecoveryServiceTest, aFailedOpeningFailsEveryCallAndTheNextPrepareRetries) {
    MainInbox main;
    GatedLoader gate;
    gate.failure = std::make_exception_ptr(OmbryLibrary::EditorDraftFailure(Case::unavailable));
    gate.release();
    Service service(gate.loader(), {}, main.post());
    std::optional<Case> mutation;
    std::optional<Case> inventory;
    bool inventoryDone = false;
    bool mutationDone = false;
    service.mutate(
        VarekAICore::UUID::random(), [](Service::Store&) {},
        [&](Service::Outcome outcome) {
            mutation = caseOf(outcome);
            mutationDone = true;
        });
    service.inventory([&](Service::Store::Inventory, Service::Outcome outcome) {
        inventory = caseOf(outcome);
        inventoryDone = true;
    });
    ASSERT_TRUE(main.drainUntil([&] { return mutationDone && inventoryDone; }));
    EXPECT_EQ(mutation, Case::unavailable);
    EXPECT_EQ(inventory, Case::unavailable);
    EXPECT_EQ(caseOf(service.initializationError()), Case::unavailable);
    EXPECT_EQ(service.pendingOperations(), 0);
    EXPECT_EQ(gate.calls, 1);  // both waited on one opening
    // prepare() drops the remembered error and starts a second opening. The gate's failure is
    // still set, so the error comes back while the inbox is drained, and calls goes from 1 to 2.
    service.prepare();
    EXPECT_FALSE(service.initializationError());
    ASSERT_TRUE(main.drainUntil([&] { return service.initializationError() != nullptr; }));
    EXPECT_EQ(gate.calls, 2);
}

TEST(EditorRecoveryServiceTest, theDefaultOpeningChoosesTheFixtureKeyOrTheKeychainOrNothing) {
    TemporaryFolder temporary;
    Service::OpeningInputs qa;
    qa.folder = temporary.path / "qa" / "Editor Recovery";
    qa.fixtureKey = fixtureKey();
    // No access group is needed under the QA profile.
    EXPECT_TRUE(Service::open(qa));

    // True only if open() throws an EditorDraftFailure of the case unavailable; a store that
    // opens, or another case, gives false.
    const auto refused = [&](Service::OpeningInputs inputs) {
        try {
            Service::open(inputs);
        } catch (const OmbryLibrary::EditorDraftFailure& failure) {
            return failure.failureCase() == Case::unavailable;
        }
        return false;
    };
    Service::OpeningInputs inputs;
    inputs.folder = temporary.path / "Editor Recovery";
    inputs.bundleIdentifier = "com.vareklab.ombry";
    EXPECT_TRUE(refused(inputs));  // memory-only: no group
    // An empty group and one whose build variable was never expanded are refused just like a
    // missing one.
    for (const char* group : {"", "V4R3KLAB01.$(PRODUCT_BUNDLE_IDENTIFIER)"}) {
        inputs.accessGroup = group;
        EXPECT_TRUE(refused(inputs)) << group;
    }
    inputs.accessGroup = "V4R3KLAB01.com.vareklab.ombry";
    // The group is well formed by now, so the missing bundle identifier alone causes the refusal.
    inputs.bundleIdentifier.reset();
    EXPECT_TRUE(refused(inputs));
}

TEST(EditorRecoveryServiceTest, theKeychainOpeningKeepsDraftsUnderTheKeyringKey) {
    OmbryKeychain::Testing::TestKeyring::shared();
    TemporaryFolder temporary;
    Service::OpeningInputs inputs;
    inputs.folder = temporary.path / "Editor Recovery";
    inputs.accessGroup = "V4R3KLAB01.com.vareklab.ombry";
    inputs.bundleIdentifier = "test.recovery.service." + std::to_string(::getpid());
    const auto draft = draftOf(VarekAICore::UUID::random(), "kept");
    // The store is opened once to write and once more to read, and the second opening must arrive
    // at the same key; a fresh key each time would fail the comparison.
    Service::open(inputs)->save(draft);
    EXPECT_EQ(Service::open(inputs)->inventory().drafts.at(0), draft);
}

// A locked keyring makes the build memory-only, so recovery is unavailable.
TEST(EditorRecoveryServiceTest, InChildLockedKeyringMakesRecoveryUnavailable) {
    // Without the setting the test skips itself, because it locks the keyring that other tests in
    // the same process share.
    if (OmbryKeychain::Testing::childSetting("OMBRY_RECOVERY_LOCKED_CHILD").empty())
        GTEST_SKIP() << "runs in a child process";
    auto& keyring = OmbryKeychain::Testing::TestKeyring::shared();
    keyring.lock();
    namespace Policy = VarekSecurity::KeychainGroupPolicy;
    const auto resolution = Policy::configuration(Policy::buildSettings("com.vareklab.ombry"));
    ASSERT_FALSE(std::holds_alternative<Policy::Keychain>(resolution));
    TemporaryFolder temporary;
    Service::OpeningInputs inputs;
    inputs.folder = temporary.path / "Editor Recovery";
    inputs.bundleIdentifier = "com.vareklab.ombry";
    if (const auto* keychain = std::get_if<Policy::Keychain>(&resolution))
        inputs.accessGroup = keychain->group;
    try {
        Service::open(inputs);
        FAIL() << "opened";
    } catch (const OmbryLibrary::EditorDraftFailure& failure) {
        EXPECT_EQ(failure.failureCase(), Case::unavailable);
    }
    // The refusal must come before the folder is created, so a failed opening leaves nothing on
    // disk.
    EXPECT_FALSE(std::filesystem::exists(inputs.folder));
}

TEST(EditorRecoveryServiceTest, aLockedKeyringMakesRecoveryUnavailable) {
    const auto run = OmbryKeychain::Testing::runSelf(
        "EditorRecoveryServiceTest.InChildLockedKeyringMakesRecoveryUnavailable",
        {{"OMBRY_RECOVERY_LOCKED_CHILD", "1"}}, false);
    EXPECT_EQ(run.exitStatus, 0) << run.output << run.errors;
    // A skipped test also exits with 0, so the status alone does not show that the child ran the
    // body. GoogleTest leaves skipped tests out of this count, which would then read 0 tests.
    EXPECT_NE(run.output.find("[  PASSED  ] 1 test"), std::string::npos) << run.output;
}

// A draft that could not be written for a reason of the file system names the drafts' folder and
// the system's words for the cause after the fixed sentence; other failures keep theirs alone.
TEST(EditorRecoveryServiceTest, AFullDiskNamesTheFolderAndTheCause) {
    // On Linux ENOSPC is 28, which yields both the number in the fixed sentence and the closing
    // words for the cause.
    const auto full = Service::sentenceOf(std::make_exception_ptr(OmbryLibrary::EditorDraftFailure::io(ENOSPC)));
    EXPECT_EQ(full.toStdString(),
              "Recovery could not be saved or read (errno 28). Existing drafts were retained. In \u201C" +
                  Service::draftsFolder().string() + "\u201D: No space left on device.");
    EXPECT_EQ(Service::draftsFolder().filename(), Service::folderName);
    const auto busy = Service::sentenceOf(std::make_exception_ptr(OmbryLibrary::EditorDraftFailure(Case::busy)));
    EXPECT_EQ(busy, QStringLiteral("Recovery is busy. Retry after pending recovery work finishes."));
    // The keyring refusing the drafts' key: a sentence, then (the disk having room) the
    // keyring's words for what it answered.
    const auto keyring =
        Service::sentenceOf(std::make_exception_ptr(VarekSecurity::KeychainError::unexpected(-25291)));
    EXPECT_EQ(keyring.toStdString(),
              std::string(Service::keyringRefused) +
                  " The keyring (the Secret Service on the session bus) could not be reached or "
                  "refused the request.");
}

}  // namespace
