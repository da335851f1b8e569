// The scheduler's worker loop, written as steps that each continue in a callback on the main
// thread: sleep out the quiet time, wait for the store, execute, report.
#include "app/editor/EditorRecoveryScheduler.h"

#include "app/editor/EditorRecoveryService.h"
#include "platform/async/Async.h"

namespace Ombry {

// A run of the loop. It reaches its scheduler only while the scheduler lives.
struct EditorRecoveryScheduler::Worker {
    EditorRecoveryScheduler* scheduler = nullptr;
    bool cancelled = false;
    std::uint64_t watched = 0;  // g: the generation whose quiet time is being slept out
    std::optional<EditorRecoveryClock::Timer> sleeping;
};

namespace {

bool isCancellation(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const OmbryAsync::CancellationError&) {
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

EditorRecoveryScheduler::EditorRecoveryScheduler(std::chrono::nanoseconds delay,
                                                 WaitReady waitReady, Execute execute,
                                                 EditorRecoveryClock& clock)
    : waitReady_(std::move(waitReady)),
      execute_(std::move(execute)),
      delay_(delay),
      clock_(clock) {}

EditorRecoveryScheduler::~EditorRecoveryScheduler() {
    // The pending request dies uncalled; a running worker is left to find its scheduler gone.
    if (worker_) {
        worker_->scheduler = nullptr;
        if (worker_->sleeping) clock_.cancel(*worker_->sleeping);
    }
}

void EditorRecoveryScheduler::schedule(Request request, Completion completion) {
    ++generation_;
    pending_ = Pending{std::move(request), generation_, std::move(completion)};
    startWorkerIfNeeded();
}

void EditorRecoveryScheduler::cancel() {
    ++generation_;
    pending_.reset();
    if (!worker_ || worker_->cancelled) return;
    worker_->cancelled = true;
    // A sleeping worker wakes at once to wind down, as a cancelled sleep does.
    if (worker_->sleeping) {
        clock_.cancel(*worker_->sleeping);
        worker_->sleeping.reset();
        clock_.after(std::chrono::nanoseconds::zero(), [worker = worker_] {
            if (worker->scheduler) worker->scheduler->workerDidFinish(worker);
        });
    }
}

void EditorRecoveryScheduler::startWorkerIfNeeded() {
    if (worker_ || !pending_) return;
    auto worker = std::make_shared<Worker>();
    worker->scheduler = this;
    worker_ = worker;
    // The task starts on a later turn of the main loop, as an unstructured task does.
    clock_.after(std::chrono::nanoseconds::zero(), [worker] {
        EditorRecoveryScheduler* self = worker->scheduler;
        if (!self) return;
        if (worker->cancelled || !self->pending_) return self->workerDidFinish(worker);
        worker->watched = self->pending_->generation;
        self->sleep(worker);
    });
}

void EditorRecoveryScheduler::sleep(const std::shared_ptr<Worker>& worker) {
    worker->sleeping = clock_.after(delay_, [worker] {
        worker->sleeping.reset();
        if (EditorRecoveryScheduler* self = worker->scheduler) self->afterSleep(worker);
    });
}

void EditorRecoveryScheduler::afterSleep(const std::shared_ptr<Worker>& worker) {
    if (worker->cancelled) return workerDidFinish(worker);
    if (generation_ != worker->watched) {
        // Something newer came during the sleep: it gets a whole quiet time of its own.
        if (!pending_) return workerDidFinish(worker);
        worker->watched = pending_->generation;
        return sleep(worker);
    }
    waitReady_([worker] { return worker->cancelled; },
               [worker](Outcome outcome) {
                   if (EditorRecoveryScheduler* self = worker->scheduler)
                       self->afterReady(worker, std::move(outcome));
               });
}

void EditorRecoveryScheduler::afterReady(const std::shared_ptr<Worker>& worker, Outcome outcome) {
    if (outcome) {
        if (!isCancellation(outcome) && pending_ && pending_->generation == generation_) {
            auto failed = std::move(*pending_);
            pending_.reset();
            failed.completion(outcome);
        }
        return workerDidFinish(worker);
    }
    if (worker->cancelled || !pending_) return workerDidFinish(worker);
    auto job = std::make_shared<Pending>(std::move(*pending_));
    pending_.reset();
    execute_(job->request, [worker, job](Outcome result) {
        if (EditorRecoveryScheduler* self = worker->scheduler)
            self->afterExecute(worker, *job, std::move(result));
    });
}

void EditorRecoveryScheduler::afterExecute(const std::shared_ptr<Worker>& worker,
                                           const Pending& job, Outcome outcome) {
    if (!worker->cancelled && job.generation == generation_) job.completion(outcome);
    // The completion may have scheduled or cancelled; the scheduler is still this one.
    if (worker->cancelled || !pending_) return workerDidFinish(worker);
    worker->watched = pending_->generation;
    sleep(worker);
}

void EditorRecoveryScheduler::workerDidFinish(const std::shared_ptr<Worker>& worker) {
    if (worker_ == worker) worker_.reset();
    worker->scheduler = nullptr;
    startWorkerIfNeeded();
}

EditorRecoveryScheduler::WaitReady EditorRecoveryScheduler::waitReadyOn(
    EditorRecoveryService& service, EditorRecoveryClock& clock) {
    return [&service, &clock](IsCancelled isCancelled, Completion done) {
        service.prepare();
        auto poll = std::make_shared<std::function<void()>>();
        *poll = [&service, &clock, isCancelled, done, weakPoll = std::weak_ptr(poll)] {
            if (isCancelled())
                return done(std::make_exception_ptr(OmbryAsync::CancellationError()));
            if (service.isReady()) return done(nullptr);
            if (auto failure = service.initializationError()) return done(failure);
            if (auto next = weakPoll.lock()) clock.after(readinessPoll, [next] { (*next)(); });
        };
        (*poll)();
    };
}

EditorRecoveryScheduler::Execute EditorRecoveryScheduler::executeOn(
    EditorRecoveryService& service) {
    return [&service](const Request& request, Completion done) {
        if (const auto* save = std::get_if<Save>(&request)) {
            service.mutate(
                save->draft.id,
                [draft = save->draft](OmbryLibrary::EditorDraftStore& store) { store.save(draft); },
                std::move(done));
        } else {
            const auto id = std::get<Remove>(request).id;
            service.mutate(
                id, [id](OmbryLibrary::EditorDraftStore& store) { store.remove(id); },
                std::move(done));
        }
    };
}

}  // namespace Ombry
