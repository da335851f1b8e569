// Work for the main thread, queued on the application object.
#include "app/tabs/QtMainThreadPost.h"

#include <QCoreApplication>
#include <utility>

namespace Ombry {

TermMux::MainThreadPost qtMainThreadPost() {
    return [](std::function<void()> work) {
        QMetaObject::invokeMethod(qApp, std::move(work), Qt::QueuedConnection);
    };
}

}  // namespace Ombry
