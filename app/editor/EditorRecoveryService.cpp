/*
 * Opens the draft store once and runs the reads and writes of drafts on it, in the background,
 * with results handed back on the main thread. A request passes through store(), which either
 * posts the open store or queues the caller until a detached thread has finished opening; the work
 * then goes to the serial queue and its outcome comes back through main_. Exceptions are caught on
 * the thread where they arise and travel as exception_ptr values. Work on other threads holds a
 * weak reference to alive_, tested on the main thread before the service is touched, so once the
 * service is gone its callbacks are not called.
 */
#include "app/editor/EditorRecoveryService.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <limits>
#include <thread>

#include "OmbryLibrary/history/HistoryFeed.h"
#include "VarekSecurity/keychain/KeychainError.h"
#include "VarekSecurity/keychain/KeychainGroupPolicy.h"
#include "app/history/KeyringRefusalCause.h"
#include "app/profile/AppValidationProfile.h"
#include "common/UnsavedText.h"
#include "platform/async/RunHere.h"
#include "platform/dispatch/SerialQueue.h"

namespace Ombry {
namespace {

using Failure = OmbryLibrary::EditorDraftFailure;
using FailureCase = OmbryLibrary::EditorDraftFailureCase;
using Store = OmbryLibrary::EditorDraftStore;

// Without an application object the work is dropped, so a completion inside it is not called.
void postToQt(std::function<void()> work) {
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
}

}  // namespace

EditorRecoveryService::EditorRecoveryService(
    Loader loader, std::function<void(const VarekAICore::UUID&)> didSchedule, MainPost main)
    : main_(main ? std::move(main) : MainPost(postToQt)),
      queue_(OmbryDispatch::SerialQueue::create(queueLabel)),
      revisions_(
          std::make_shared<OmbryCommon::Locked<std::map<VarekAICore::UUID, std::uint64_t>>>()),
      loader_(std::move(loader)),
      didSchedule_(std::move(didSchedule)),
      alive_(std::make_shared<bool>(true)) {}

EditorRecoveryService::~EditorRecoveryService() = default;

// After a failed opening neither flag is set, so a further call tries again. The old error goes
// first, or a caller polling initializationError() would take it for the result of the new
// attempt.
void EditorRecoveryService::prepare() {
    if (ready_ || initializing_) return;
    initializationError_ = nullptr;
    store([](std::shared_ptr<Store>, Outcome) {});
}

// The callback goes through main_ even when the store is already open, so callers meet one order
// of events in both cases.
void EditorRecoveryService::store(std::function<void(std::shared_ptr<Store>, Outcome)> done) {
    if (ready_) {
        main_([store = ready_, done = std::move(done), alive = std::weak_ptr(alive_)] {
            if (alive.lock()) done(store, nullptr);
        });
        return;
    }
    // Only the first caller starts a thread; the others join the list. Three calls during one
    // opening give one run of the loader and three callbacks, in the order of the calls.
    waiting_.push_back(std::move(done));
    if (initializing_) return;
    initializing_ = true;
    // Opening blocks on the keyring and the file system: never on the main thread.
    std::thread([loader = loader_, main = main_, alive = std::weak_ptr(alive_), this] {
        std::shared_ptr<Store> store;
        Outcome failure;
        try {
            store = loader ? loader() : open(applicationInputs());
        } catch (...) {
            failure = std::current_exception();
        }
        // The thread works on copies of the loader and of main_, and merely carries this along; it
        // is used after the alive check, on the main thread.
        main([alive, store, failure, this] {
            if (alive.lock()) finishOpening(store, failure);
        });
    }).detach();
}

void EditorRecoveryService::finishOpening(std::shared_ptr<Store> store, Outcome failure) {
    initializing_ = false;
    if (store) {
        ready_ = store;
        initializationError_ = nullptr;
    } else {
        // A loader that returns null without throwing counts as unavailable, so waiting callers
        // get a store or an error, never neither.
        initializationError_ =
            failure ? failure : std::make_exception_ptr(Failure(FailureCase::unavailable));
    }
    // The list is emptied before the callbacks run because one of them may call store() again,
    // which can append to waiting_ and would invalidate the loop's iterators.
    auto waiting = std::exchange(waiting_, {});
    for (auto& done : waiting) done(ready_, ready_ ? nullptr : initializationError_);
}

void EditorRecoveryService::inventory(std::function<void(Store::Inventory, Outcome)> done) {
    store([this, done = std::move(done), alive = std::weak_ptr(alive_)](
              std::shared_ptr<Store> store, Outcome failure) {
        if (failure) return done({}, failure);
        queue_->async([store, done, main = main_, alive] {
            Store::Inventory inventory;
            Outcome result;
            try {
                inventory = store->inventory();
            } catch (...) {
                result = std::current_exception();
            }
            main([alive, done, inventory = std::move(inventory), result] {
                if (alive.lock()) done(inventory, result);
            });
        });
    });
}

void EditorRecoveryService::mutate(const VarekAICore::UUID& id, Operation operation,
                                   Completion done) {
    // With 8 mutations in flight the ninth is refused before it gets a version, so it does not
    // supersede a queued write of the same draft. The version limit keeps the counter from
    // wrapping to 0.
    if (pendingOperations_ >= maximumPendingOperations ||
        nextVersion_ == std::numeric_limits<std::uint64_t>::max()) {
        main_([done = std::move(done), alive = std::weak_ptr(alive_)] {
            if (alive.lock()) done(std::make_exception_ptr(Failure(FailureCase::busy)));
        });
        return;
    }
    ++pendingOperations_;
    const std::uint64_t version = ++nextVersion_;
    revisions_->withLock([&](auto& table) { table[id] = version; });
    if (didSchedule_) didSchedule_(id);
    // Ends the mutation on the main thread: the count and the id's entry while it is still ours.
    auto finish = [this, id, version, done](Outcome outcome) {
        // The count drops before done is called, so a completion can schedule the next mutation
        // into the freed place.
        --pendingOperations_;
        revisions_->withLock([&](auto& table) {
            if (const auto found = table.find(id); found != table.end() && found->second == version)
                table.erase(found);
        });
        done(outcome);
    };
    store([this, id, version, operation = std::move(operation), finish,
           alive = std::weak_ptr(alive_)](std::shared_ptr<Store> store, Outcome failure) {
        if (failure) return finish(failure);
        queue_->async(
            [store, id, version, operation, finish, revisions = revisions_, main = main_, alive] {
                Outcome result;
                // The check is made when the queue reaches the job, not when it is scheduled. If
                // versions 1 and 2 of one draft are waiting, job 1 finds 2 in the table, skips its
                // operation and reports success, and finish leaves the entry alone; job 2 then
                // runs and erases it.
                const bool current = revisions->withLock([&](auto& table) {
                    const auto found = table.find(id);
                    return found != table.end() && found->second == version;
                });
                // A newer mutation of the same draft was scheduled: this one is superseded.
                if (current) {
                    try {
                        operation(*store);
                    } catch (...) {
                        result = std::current_exception();
                    }
                }
                main([alive, finish, result] {
                    if (alive.lock()) finish(result);
                });
            });
    });
}

// The failure must not be null, since rethrow_exception needs an exception to throw.
QString EditorRecoveryService::sentenceOf(const Outcome& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const Failure& error) {
        QString sentence = QString::fromUtf8(error.what());
        // A failure of the file system: its folder and the system's words ("No space left on
        // device") after the fixed sentence's errno.
        if (error.failureCase() == FailureCase::io && error.error() != 0)
            sentence += QStringLiteral(" ") + QString::fromStdString(OmbryCommon::causeText(
                                                  draftsFolder(), error.error()));
        return sentence;
    } catch (const VarekSecurity::KeychainError& error) {
        return QCoreApplication::translate("EditorRecovery", keyringRefused) + QStringLiteral(" ") +
               keyringRefusalCause(draftsFolder(), error);
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("Recovery failed. Existing drafts were retained.");
    }
}

// The last component of the history path is replaced: /a/b.db would give /a/Editor Recovery.
std::filesystem::path EditorRecoveryService::draftsFolder() {
    const auto* profile = AppValidationProfile::active();
    return OmbryLibrary::HistoryFeed::storeURL(
               bundleIdentifier(), profile ? std::optional(profile->support) : std::nullopt)
               .parent_path() /
           folderName;
}

EditorRecoveryService::OpeningInputs EditorRecoveryService::applicationInputs() {
    namespace Policy = VarekSecurity::KeychainGroupPolicy;
    OpeningInputs inputs;
    const auto* profile = AppValidationProfile::active();
    const std::string& identifier = bundleIdentifier();
    // An empty identifier stays absent, which open() treats as unavailable unless a fixture key is
    // present.
    if (!identifier.empty()) inputs.bundleIdentifier = identifier;
    if (const auto resolution = Policy::configuration(Policy::buildSettings(identifier));
        const auto* keychain = std::get_if<Policy::Keychain>(&resolution))
        inputs.accessGroup = keychain->group;
    inputs.folder = draftsFolder();
    if (profile && profile->fixtureKey) inputs.fixtureKey.emplace(profile->fixtureKey->bytes());
    return inputs;
}

std::shared_ptr<Store> EditorRecoveryService::open(const OpeningInputs& inputs) {
    if (inputs.fixtureKey)
        return std::make_shared<Store>(inputs.folder,
                                       OmbryCrypto::SymmetricKey(inputs.fixtureKey->bytes()));
    // A group that still contains "$(", such as "$(PREFIX)drafts", holds an unexpanded build
    // variable and is not used.
    const bool usableGroup = inputs.accessGroup && !inputs.accessGroup->empty() &&
                             inputs.accessGroup->find("$(") == std::string::npos;
    if (!usableGroup || !inputs.bundleIdentifier) throw Failure(FailureCase::unavailable);
    // The identifier "a.b" gives the service name "a.b.storage". A changed suffix would look for
    // the key under another name.
    return OmbryAsync::runHere(Store::keychain(inputs.folder, *inputs.accessGroup,
                                     *inputs.bundleIdentifier + keychainServiceSuffix));
}

}  // namespace Ombry
