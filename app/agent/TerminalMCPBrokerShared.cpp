/*
 * Keeps one broker for the whole process, made on first use and shared by every caller. broker()
 * makes it under a lock and remembers a failure as well as a success, socketPath() goes through
 * broker(), and stop() forgets the result so that the next use tries again.
 */
#include "app/agent/TerminalMCPBrokerShared.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <mutex>

#include "app/agent/TerminalMCPController.h"
#include "app/agent/TerminalMCPProposals.h"

namespace Ombry {
namespace {

using OmbryLibrary::TerminalMCPBroker;

struct SharedBroker {
    std::mutex lock;
    bool tried = false;  // made, or failed to be made, since the last stop
    std::shared_ptr<TerminalMCPBroker> broker;
};

SharedBroker& shared() {
    // Made on the first call; the language guarantees that threads arriving together initialise it
    // once.
    static SharedBroker instance;
    return instance;
}

// Queued onto the Qt main thread; dropped when no application runs.
void onMainQueue(std::function<void()> work) {
    if (auto* application = QCoreApplication::instance())
        QMetaObject::invokeMethod(application, std::move(work), Qt::QueuedConnection);
}

}  // namespace

std::shared_ptr<TerminalMCPBroker> TerminalMCPBrokerShared::broker() {
    auto& instance = shared();
    std::lock_guard guard(instance.lock);
    if (!instance.tried) {
        // Set before the attempt, so a failure is remembered and later calls answer null at once.
        instance.tried = true;
        try {
            instance.broker = TerminalMCPBroker::make(
                OmbryLibrary::TerminalMCPActivity::shared(), onMainQueue,
                TerminalMCPProposals::receive, TerminalMCPController::deliver);
        } catch (const TerminalMCPBroker::Failure&) {
            instance.broker = nullptr;  // unavailable until the next stop
        }
    }
    return instance.broker;
}

std::optional<std::string> TerminalMCPBrokerShared::socketPath() {
    if (auto made = broker()) return made->socketPath();
    return std::nullopt;
}

void TerminalMCPBrokerShared::stop() {
    auto& instance = shared();
    // Taken out under the lock and stopped outside it, so callers of broker() need not wait for
    // the stop. A repeated call finds null.
    std::shared_ptr<TerminalMCPBroker> stopped;
    {
        std::lock_guard guard(instance.lock);
        stopped = std::move(instance.broker);
        instance.tried = false;
    }
    if (stopped) stopped->stop();
}

}  // namespace Ombry
