#pragma once

#include "platform/async/Async.h"
#include "platform/async/OneShot.h"
#include "platform/async/Task.h"

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>

#include <chrono>

#include <memory>
#include <stdexcept>
#include <thread>
#include <variant>

namespace OmbryAsync {

// A single-threaded run loop that the caller drives by hand, made the default executor while it
// lives: everything spawned runs on the calling thread, only when the loop is settled. With a
// VirtualClock this makes asynchronous code run deterministically in tests.
class ManualRunLoop final {
public:
    template <typename T>
    using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

    // A started coroutine: its task and its outcome.
    template <typename T>
    struct Started {
        Task task;
        std::shared_ptr<OneShot<Value<T>>> outcome;
        bool isDone() const { return outcome->isSettled(); }
        Value<T> take() { return outcome->take(); }
    };

    ManualRunLoop() { setDefaultExecutor(context_.get_executor()); }
    ~ManualRunLoop() {
        settleAndLetGo();
        resetDefaultExecutor();
    }
    ManualRunLoop(const ManualRunLoop&) = delete;
    ManualRunLoop& operator=(const ManualRunLoop&) = delete;

    // Runs everything that is ready, until nothing is.
    void settle() {
        for (;;) {
            context_.restart();
            if (context_.poll() == 0) break;
        }
    }

    // Spawns the coroutine as a task and runs what is ready.
    template <typename T>
    Started<T> start(Awaitable<T> body) {
        auto outcome = OneShot<Value<T>>::make();
        Task task = Task::spawn(capture<T>(std::move(body), outcome));
        settle();
        return Started<T>{task, outcome};
    }

    // Runs the coroutine until nothing is ready; it must have ended by then.
    template <typename T>
    Value<T> run(Awaitable<T> body) {
        auto started = start<T>(std::move(body));
        if (!started.isDone()) throw std::logic_error("the coroutine is still waiting");
        return started.take();
    }

    // Starts the coroutine and runs the loop while other threads (a model's, a download's) post
    // its continuations, until it ends; throws std::runtime_error after the deadline rather than
    // hanging. A late coroutine is cancelled and given a second deadline to end first, so that
    // nothing it still uses (the caller's locals) goes away under it.
    template <typename T>
    Started<T> startAndWait(Awaitable<T> body,
                            std::chrono::seconds deadline = std::chrono::seconds(120)) {
        auto started = start<T>(std::move(body));
        if (!runUntilDone(started, deadline)) {
            started.task.cancel();
            runUntilDone(started, deadline);
            throw std::runtime_error("the coroutine did not end in time");
        }
        return started;
    }

    template <typename T>
    Value<T> runAndWait(Awaitable<T> body) {
        return startAndWait<T>(std::move(body)).take();
    }

    asio::io_context& context() { return context_; }

private:
    // Runs what is ready, then waits a little while another thread still holds the loop's
    // executor as outstanding work: a thread that has just handed a result back destroys its copy
    // of the executor after the hand-back, and that copy must not outlive the loop. Only ready
    // handlers run; work that never ends by itself (a pending timer) is given up on after the
    // bound, and destroyed with the loop as before.
    void settleAndLetGo(std::chrono::milliseconds bound = std::chrono::milliseconds(1000)) {
        const auto end = std::chrono::steady_clock::now() + bound;
        for (;;) {
            settle();
            // poll stops the loop once no outstanding work is left.
            if (context_.stopped() || std::chrono::steady_clock::now() > end) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // Runs the loop until the started coroutine has ended; false at the deadline.
    template <typename T>
    bool runUntilDone(const Started<T>& started, std::chrono::seconds deadline) {
        const auto end = std::chrono::steady_clock::now() + deadline;
        auto guard = asio::make_work_guard(context_);
        while (!started.isDone()) {
            if (std::chrono::steady_clock::now() > end) return false;
            context_.restart();
            context_.run_for(std::chrono::milliseconds(20));
        }
        guard.reset();
        settle();
        return true;
    }

    template <typename T>
    static Awaitable<void> capture(Awaitable<T> body, std::shared_ptr<OneShot<Value<T>>> outcome) {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(body);
                outcome->resolve(std::monostate{});
            } else {
                outcome->resolve(co_await std::move(body));
            }
        } catch (...) {
            outcome->fail(std::current_exception());
        }
    }

    asio::io_context context_;
};

}  // namespace OmbryAsync
