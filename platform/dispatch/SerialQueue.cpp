/*
 * Runs posted work on one thread per queue by driving an Asio io_context there. The thread stays
 * in run() while the work guard is held; async, after and runAndWait post into that context, and
 * the destructor posts the guard's release behind whatever is already queued. The thread's lambda
 * holds its own reference to the Runner, so the context can outlive the queue object.
 */
#include "platform/dispatch/SerialQueue.h"

#include <pthread.h>
#include <unistd.h>

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace OmbryDispatch {

// Shared by the queue object and its thread, so that a queue released on its own thread can
// let the thread finish the remaining work on its own.
struct SerialQueue::Runner {
    asio::io_context context{1};
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> keepAlive{
        context.get_executor()};
    std::thread thread;
    std::atomic<pid_t> threadID{0};
};

std::shared_ptr<SerialQueue> SerialQueue::create(std::string label) {
    return std::shared_ptr<SerialQueue>(new SerialQueue(std::move(label)));
}

SerialQueue::SerialQueue(std::string label)
    : label_(std::move(label)), runner_(std::make_shared<Runner>()) {
    // pthread_setname_np refuses a longer name and would leave the thread's name unchanged.
    std::string threadName = label_.substr(0, 15);
    runner_->thread = std::thread([runner = runner_, threadName] {
        pthread_setname_np(pthread_self(), threadName.c_str());
        runner->threadID = ::gettid();
        runner->threadID.notify_all();
        runner->context.run();
    });
}

SerialQueue::~SerialQueue() {
    // The work guard is released on the queue, so it is touched by one thread only.
    asio::post(runner_->context, [runner = runner_] { runner->keepAlive.reset(); });
    // A thread cannot join itself, so it is detached here and its Runner reference keeps the
    // context valid until run() returns.
    if (runner_->thread.get_id() == std::this_thread::get_id()) {
        runner_->thread.detach();
    } else {
        runner_->thread.join();
    }
}

bool SerialQueue::isCurrent() const { return runner_->thread.get_id() == std::this_thread::get_id(); }

pid_t SerialQueue::threadID() const {
    runner_->threadID.wait(0);
    return runner_->threadID.load();
}

void SerialQueue::async(Work work) { asio::post(runner_->context, std::move(work)); }

void SerialQueue::after(std::chrono::steady_clock::duration delay, Work work) {
    // The delay counts from when this item runs on the queue. The handler holds its own timer, as
    // destroying the timer would cancel the wait.
    asio::post(runner_->context, [runner = runner_, delay, work = std::move(work)]() mutable {
        auto timer = std::make_shared<asio::steady_timer>(runner->context, delay);
        timer->async_wait([timer, work = std::move(work)](const std::error_code&) { work(); });
    });
}

void SerialQueue::runAndWait(const Work& work) {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    asio::post(runner_->context, [&] {
        work();
        std::lock_guard guard(mutex);
        // Set and signalled under the mutex, because the waiter's stack holds all three objects
        // and it may return as soon as it sees done.
        done = true;
        finished.notify_one();
    });
    std::unique_lock lock(mutex);
    finished.wait(lock, [&] { return done; });
}

asio::io_context& SerialQueue::context() { return runner_->context; }

}  // namespace OmbryDispatch
