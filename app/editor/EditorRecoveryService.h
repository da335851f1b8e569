// The recovery service of the editor windows (the application root owns one and hands it to each
// window it opens): opens the draft store on first need (with the QA profile's fixed key, else
// keychain-backed, else unavailable: recovery drafts have no memory-only mode), runs every store
// operation on the serial queue "ombry.editor.recovery", and skips a write that a newer mutation
// of the same draft has superseded.
//
// Invariants: all state but the versions table is touched on the main thread only; the table
// is shared with the queue behind its lock. At most maximumPendingOperations mutations are in
// flight. Once open, the store is kept for the life of the service.
#pragma once

#include <QString>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "OmbryLibrary/editor/EditorDraftStore.h"
#include "app/editor/EditorRecoveryClock.h"
#include "common/Locked.h"
#include "platform/crypto/SymmetricKey.h"

namespace OmbryDispatch {
class SerialQueue;
}

namespace Ombry {

class EditorRecoveryService final {
  public:
    using Store = OmbryLibrary::EditorDraftStore;
    using Outcome = std::exception_ptr;  // null for success
    using Completion = std::function<void(Outcome)>;
    // Opens the store; runs off the main thread and may block.
    using Loader = std::function<std::shared_ptr<Store>()>;
    using Operation = std::function<void(Store&)>;
    // Puts work on the main thread's queue.
    using MainPost = std::function<void(std::function<void()>)>;

    // More pending mutations than this make the next one busy.
    static constexpr std::int64_t maximumPendingOperations = 8;
    static constexpr const char* queueLabel = "ombry.editor.recovery";
    static constexpr const char* folderName = "Editor Recovery";
    static constexpr const char* keyringRefused =
        "The recovery copies' key could not be read from or stored in the keyring.";
    static constexpr const char* keychainServiceSuffix = ".storage";

    // A service whose store comes from loader (the default opening when empty); didSchedule
    // hears every scheduled mutation's id; main runs completions (Qt's event loop when empty).
    explicit EditorRecoveryService(Loader loader = {},
                                   std::function<void(const VarekAICore::UUID&)> didSchedule = {},
                                   MainPost main = {});
    ~EditorRecoveryService();

    // The timers of the windows' draft work over this service (CLOCK_BOOTTIME).
    EditorRecoveryClock& clock() { return *clock_; }

    // Starts opening the store when it is neither open nor being opened; clears an old error.
    void prepare();
    // The opened store, opening it first when needed.
    void store(std::function<void(std::shared_ptr<Store>, Outcome)> done);
    // The store's inventory, computed on the queue.
    void inventory(std::function<void(Store::Inventory, Outcome)> done);
    // Runs the operation on the queue unless a newer mutation of the same id was scheduled
    // since (then it succeeds without running). busy beyond maximumPendingOperations.
    void mutate(const VarekAICore::UUID& id, Operation operation, Completion done);

    // The sentence of a failure, for the status tooltip and the alerts.
    static QString sentenceOf(const Outcome& failure);
    // "Editor Recovery" beside the history database (the QA profile's support folder under it).
    static std::filesystem::path draftsFolder();

    bool isReady() const { return ready_ != nullptr; }
    Outcome initializationError() const { return initializationError_; }
    std::int64_t pendingOperations() const { return pendingOperations_; }

    // What the default opening decides from.
    struct OpeningInputs {
        std::optional<std::string> accessGroup;  // absent when the build runs memory-only
        std::optional<std::string> bundleIdentifier;
        std::filesystem::path folder;  // "Editor Recovery" beside the history database
        std::optional<OmbryCrypto::SymmetricKey> fixtureKey;  // the QA profile's
    };
    // The inputs of the running application.
    static OpeningInputs applicationInputs();
    // The QA key when present; else the keychain store when group and identifier are usable;
    // else unavailable. Blocks.
    static std::shared_ptr<Store> open(const OpeningInputs& inputs);

  private:
    void finishOpening(std::shared_ptr<Store> store, Outcome failure);
    void runOnQueue(std::function<void()> work);

    MainPost main_;
    std::shared_ptr<OmbryDispatch::SerialQueue> queue_;
    std::shared_ptr<OmbryCommon::Locked<std::map<VarekAICore::UUID, std::uint64_t>>> revisions_;
    std::uint64_t nextVersion_ = 0;
    std::int64_t pendingOperations_ = 0;
    bool initializing_ = false;
    std::vector<std::function<void(std::shared_ptr<Store>, Outcome)>> waiting_;
    std::shared_ptr<Store> ready_;
    Outcome initializationError_;
    Loader loader_;
    std::function<void(const VarekAICore::UUID&)> didSchedule_;
    // Cleared when the service goes, so late results from other threads are dropped.
    std::shared_ptr<bool> alive_;
    std::unique_ptr<EditorRecoveryClock> clock_ = EditorRecoveryClock::boottime();
};

}  // namespace Ombry
