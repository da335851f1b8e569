// One per editor window: takes requests to save or remove the window's recovery draft as fast as
// the user types, waits until they have been quiet for delay, waits until the store can be used,
// then hands only the latest request on and reports its outcome.
//
// Invariants: at most one request is pending; generation grows by one with every schedule and
// every cancel; a completion is called at most once, on the main thread, and only while its
// request is still the current one (no newer schedule or cancel since). Cancellation is never
// reported. Everything runs on the main thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

#include "OmbryLibrary/editor/EditorDraft.h"
#include "app/editor/EditorRecoveryClock.h"

namespace Ombry {

class EditorRecoveryService;

class EditorRecoveryScheduler final {
  public:
    struct Save {
        OmbryLibrary::EditorDraft draft;
    };
    struct Remove {
        VarekAICore::UUID id;
    };
    using Request = std::variant<Save, Remove>;

    // Null for success, else the failure.
    using Outcome = std::exception_ptr;
    using Completion = std::function<void(Outcome)>;
    // Asks whether the worker waiting on it was cancelled.
    using IsCancelled = std::function<bool()>;
    // Calls done once the store can be used (null) or with the failure; a cancelled wait gives
    // CancellationError.
    using WaitReady = std::function<void(IsCancelled, Completion done)>;
    // Performs a request and calls done with its outcome; it is never interrupted.
    using Execute = std::function<void(const Request&, Completion done)>;

    // The quiet time of the editor windows.
    static constexpr std::chrono::milliseconds defaultDelay{300};

    EditorRecoveryScheduler(std::chrono::nanoseconds delay, WaitReady waitReady, Execute execute,
                            EditorRecoveryClock& clock);
    ~EditorRecoveryScheduler();
    EditorRecoveryScheduler(const EditorRecoveryScheduler&) = delete;
    EditorRecoveryScheduler& operator=(const EditorRecoveryScheduler&) = delete;

    // Queues the request, replacing a pending one (whose completion is never called).
    void schedule(Request request, Completion completion);
    // Drops the pending request without its completion and cancels the worker; a store
    // operation already running goes on, its completion uncalled.
    void cancel();

    std::uint64_t generation() const { return generation_; }
    bool hasPending() const { return pending_.has_value(); }
    bool hasWorker() const { return worker_ != nullptr; }

    // The readiness wait of the editor windows: prepares the service and polls it every
    // readinessPoll until it has its store or an opening error. The service and the clock
    // outlive the scheduler.
    static constexpr std::chrono::milliseconds readinessPoll{150};
    static WaitReady waitReadyOn(EditorRecoveryService& service, EditorRecoveryClock& clock);
    // The execution of the editor windows: the request as a mutation of the service.
    static Execute executeOn(EditorRecoveryService& service);

  private:
    struct Pending {
        Request request;
        std::uint64_t generation = 0;
        Completion completion;
    };
    struct Worker;

    void startWorkerIfNeeded();
    void sleep(const std::shared_ptr<Worker>& worker);
    void afterSleep(const std::shared_ptr<Worker>& worker);
    void afterReady(const std::shared_ptr<Worker>& worker, Outcome outcome);
    void afterExecute(const std::shared_ptr<Worker>& worker, const Pending& job, Outcome outcome);
    void workerDidFinish(const std::shared_ptr<Worker>& worker);

    std::optional<Pending> pending_;
    std::shared_ptr<Worker> worker_;
    std::uint64_t generation_ = 0;
    WaitReady waitReady_;
    Execute execute_;
    std::chrono::nanoseconds delay_;
    EditorRecoveryClock& clock_;
};

}  // namespace Ombry
