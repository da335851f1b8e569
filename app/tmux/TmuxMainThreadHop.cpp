// The coordinator's hop to the main thread: the application's event loop.
#include <QCoreApplication>
#include <QMetaObject>

#include "app/tmux/TmuxNativeAttachmentCoordinator.h"

namespace Ombry {

TmuxNativeAttachmentCoordinator::MainHop TmuxNativeAttachmentCoordinator::mainThreadHop() {
    return [](std::function<void()> work) {
        if (auto* application = QCoreApplication::instance()) {
            QMetaObject::invokeMethod(application, std::move(work), Qt::QueuedConnection);
        }
    };
}

}  // namespace Ombry
