// Work run on another thread (a queue that owns some state) and awaited here: the work sees a
// flag that turns true when the awaiting task is cancelled, and the await lasts until the work
// has ended, so nothing it borrows from the awaiting frame outlives it.
#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include "platform/async/OneShot.h"

namespace OmbryAsync {

// post: hands a function to the other thread. The work's exception is rethrown here.
inline Awaitable<void> offloaded(std::function<void(std::function<void()>)> post,
                                 std::function<void(const std::atomic<bool>& cancelled)> work) {
    auto done = OneShot<bool>::make();
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    post([work = std::move(work), done, cancelled] {
        try {
            work(*cancelled);
            done->resolve(true);
        } catch (...) {
            done->fail(std::current_exception());
        }
    });
    // g++ 12 mishandles temporaries inside a co_await expression: await a local.
    auto waiting =
        done->value(Notification::OnCancel::keepWaiting, [cancelled] { *cancelled = true; });
    co_await std::move(waiting);
}

}  // namespace OmbryAsync
