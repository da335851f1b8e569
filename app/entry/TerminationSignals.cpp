/*
 * Turns termination signals into an orderly end of the event loop. Each signal has its own source
 * on one serial queue, whose handler posts the exit to the application object's thread, and the
 * destructor cancels the sources.
 */
#include "app/entry/TerminationSignals.h"

#include <csignal>

#include <QCoreApplication>
#include <QMetaObject>

namespace Ombry {

TerminationSignals::TerminationSignals()
    : queue_(OmbryDispatch::SerialQueue::create("ombry.termination-signals")) {
    for (int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        auto source = OmbryDispatch::DispatchSource::signal(queue_, signalNumber);
        source.setEventHandler([] {
            // Without an application object there is no event loop to end.
            if (auto* application = QCoreApplication::instance()) {
                QMetaObject::invokeMethod(application, [] { QCoreApplication::exit(0); },
                                          Qt::QueuedConnection);
            }
        });
        source.activate();
        sources_.push_back(std::move(source));
    }
}

TerminationSignals::~TerminationSignals() {
    for (auto& source : sources_) source.cancel();
}

}  // namespace Ombry
