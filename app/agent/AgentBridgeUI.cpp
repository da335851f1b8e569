/*
 * Supplies the desktop defaults for the bridge's clock, delayed work and questions to the user.
 */
#include "app/agent/AgentBridgeUI.h"

#include <QCoreApplication>
#include <QTimer>

#include "app/library/PromptSheets.h"

namespace Ombry {

AgentBridgeUI::Clock::time_point AgentBridgeUI::monotonicNow() {
    return Clock::now();
}

void AgentBridgeUI::afterOnMainThread(std::chrono::seconds after, Work work) {
    // The application is the timer's context object: the work runs on its thread and is dropped if
    // the application goes first.
    if (auto* application = QCoreApplication::instance())
        QTimer::singleShot(after, application, std::move(work));
}

QAbstractButton* AgentBridgeUI::runApplicationModal(QMessageBox& alert) {
    alert.setWindowModality(Qt::ApplicationModal);
    alert.exec();
    return alert.clickedButton();
}

void AgentBridgeUI::showWindowSheet(TabbedWindow& window, QMessageBox* alert) {
    PromptSheets::showAsSheet(window, alert);
}

}  // namespace Ombry
