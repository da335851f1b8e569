// Runs a coroutine on a test's manual run loop until it ends, while other threads (a download
// thread, a model's thread) post its continuation; fails after a deadline rather than hanging.
#pragma once

#include <chrono>

#include "platform/async/ManualRunLoop.h"

namespace OmbryLibrary::Testing {

template <typename T>
OmbryAsync::ManualRunLoop::Started<T> startAndWait(
    OmbryAsync::ManualRunLoop& loop, OmbryAsync::Awaitable<T> body,
    std::chrono::seconds deadline = std::chrono::seconds(120)) {
    return loop.startAndWait<T>(std::move(body), deadline);
}

template <typename T>
OmbryAsync::ManualRunLoop::Value<T> runAndWait(OmbryAsync::ManualRunLoop& loop,
                                               OmbryAsync::Awaitable<T> body) {
    return loop.runAndWait<T>(std::move(body));
}

}  // namespace OmbryLibrary::Testing
