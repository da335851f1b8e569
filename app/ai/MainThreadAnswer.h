// Runs one model request as a task and hands its answer to a closure on the main thread, through
// the Qt event loop, only while the context object still exists. A request that throws answers
// its empty value.
#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <functional>
#include <utility>

#include "platform/async/Async.h"
#include "platform/async/Task.h"

namespace Ombry {

namespace detail {

template <typename T>
OmbryAsync::Awaitable<void> answerOnMainThread(OmbryAsync::Awaitable<T> request,
                                               QPointer<QObject> context,
                                               std::function<void(T)> then) {
    T answer{};
    try {
        auto asking = std::move(request);
        answer = co_await std::move(asking);
    } catch (...) {
        answer = T{};
    }
    QMetaObject::invokeMethod(
        qApp,
        [context, then = std::move(then), answer = std::move(answer)]() mutable {
            if (context) then(std::move(answer));
        },
        Qt::QueuedConnection);
}

}  // namespace detail

template <typename T>
OmbryAsync::Task answerOnMainThread(OmbryAsync::Awaitable<T> request, QObject* context,
                                    std::function<void(T)> then) {
    return OmbryAsync::Task::spawn(detail::answerOnMainThread<T>(
        std::move(request), QPointer<QObject>(context), std::move(then)));
}

}  // namespace Ombry
