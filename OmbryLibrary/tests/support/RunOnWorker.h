// Runs an awaitable to its end on a worker thread of its own, as the application runs a request
// on a task, and hands back its value on the test's thread. For awaitables that end without the
// test's thread doing anything meanwhile.
#pragma once

#include <memory>
#include <thread>

#include <asio/io_context.hpp>

#include "platform/async/OneShot.h"
#include "platform/async/Task.h"

namespace OmbryLibrary::Testing {

template <typename T>
T runOnWorker(OmbryAsync::Awaitable<T> body) {
    auto outcome = OmbryAsync::OneShot<T>::make();
    auto capture = [](OmbryAsync::Awaitable<T> body,
                      std::shared_ptr<OmbryAsync::OneShot<T>> outcome) -> OmbryAsync::Awaitable<void> {
        try {
            outcome->resolve(co_await std::move(body));
        } catch (...) {
            outcome->fail(std::current_exception());
        }
    };
    asio::io_context worker;
    OmbryAsync::Task::spawn(worker.get_executor(), capture(std::move(body), outcome));
    std::thread([&worker] { worker.run(); }).join();
    return outcome->take();
}

}  // namespace OmbryLibrary::Testing
