// Runs a coroutine on a test's manual run loop until it ends, while other threads (a download
// thread, a model's thread) post its continuation; fails after a deadline rather than hanging.
#pragma once

#include <asio/executor_work_guard.hpp>
#include <chrono>
#include <stdexcept>

#include "platform/async/ManualRunLoop.h"

namespace OmbryLibrary::Testing {

template <typename T>
OmbryAsync::ManualRunLoop::Started<T> startAndWait(
    OmbryAsync::ManualRunLoop& loop, OmbryAsync::Awaitable<T> body,
    std::chrono::seconds deadline = std::chrono::seconds(120)) {
    auto started = loop.start<T>(std::move(body));
    const auto end = std::chrono::steady_clock::now() + deadline;
    auto guard = asio::make_work_guard(loop.context());
    while (!started.isDone()) {
        if (std::chrono::steady_clock::now() > end)
            throw std::runtime_error("the coroutine did not end in time");
        loop.context().restart();
        loop.context().run_for(std::chrono::milliseconds(20));
    }
    guard.reset();
    loop.settle();
    return started;
}

template <typename T>
OmbryAsync::ManualRunLoop::Value<T> runAndWait(OmbryAsync::ManualRunLoop& loop,
                                               OmbryAsync::Awaitable<T> body) {
    return startAndWait<T>(loop, std::move(body)).take();
}

}  // namespace OmbryLibrary::Testing
