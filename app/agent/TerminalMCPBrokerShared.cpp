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
    std::once_flag made;
    std::shared_ptr<TerminalMCPBroker> broker;
};

SharedBroker& shared() {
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
    std::call_once(instance.made, [&instance] {
        try {
            instance.broker = TerminalMCPBroker::make(
                OmbryLibrary::TerminalMCPActivity::shared(), onMainQueue,
                TerminalMCPProposals::receive, TerminalMCPController::deliver);
        } catch (const TerminalMCPBroker::Failure&) {
            instance.broker = nullptr;  // unavailable for the life of the process
        }
    });
    return instance.broker;
}

std::optional<std::string> TerminalMCPBrokerShared::socketPath() {
    if (auto made = broker()) return made->socketPath();
    return std::nullopt;
}

void TerminalMCPBrokerShared::stop() {
    auto& instance = shared();
    bool wasMade = true;
    std::call_once(instance.made, [&wasMade] { wasMade = false; });  // never made: stays so
    if (wasMade && instance.broker) instance.broker->stop();
}

}  // namespace Ombry
