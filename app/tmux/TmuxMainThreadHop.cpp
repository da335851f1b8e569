/*
 * Queues each piece of work on the application's event loop, even when called on the main thread,
 * and drops it without an application object.
 */
#include "app/tmux/TmuxMainThreadHop.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace Ombry {

TermMux::TmuxNativeAttachmentCoordinator::MainHop tmuxMainThreadHop() {
    return [](std::function<void()> work) {
        if (auto* application = QCoreApplication::instance()) {
            QMetaObject::invokeMethod(application, std::move(work), Qt::QueuedConnection);
        }
    };
}

}  // namespace Ombry
