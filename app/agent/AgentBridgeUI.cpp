#include "app/agent/AgentBridgeUI.h"

#include <QCoreApplication>
#include <QTimer>

#include "app/library/PromptSheets.h"

namespace Ombry {

std::function<AgentBridgeUI::Clock::time_point()>& AgentBridgeUI::now() {
    static std::function<Clock::time_point()> clock = [] { return Clock::now(); };
    return clock;
}

std::function<void(std::chrono::seconds, AgentBridgeUI::Work)>& AgentBridgeUI::schedule() {
    static std::function<void(std::chrono::seconds, Work)> timer = [](std::chrono::seconds after,
                                                                      Work work) {
        if (auto* application = QCoreApplication::instance())
            QTimer::singleShot(after, application, std::move(work));
    };
    return timer;
}

std::function<QAbstractButton*(QMessageBox&)>& AgentBridgeUI::runModal() {
    static std::function<QAbstractButton*(QMessageBox&)> run = [](QMessageBox& alert) {
        alert.setWindowModality(Qt::ApplicationModal);
        alert.exec();
        return alert.clickedButton();
    };
    return run;
}

std::function<void(TabbedWindow&, QMessageBox*)>& AgentBridgeUI::showSheet() {
    static std::function<void(TabbedWindow&, QMessageBox*)> show = [](TabbedWindow& window,
                                                                      QMessageBox* alert) {
        PromptSheets::showAsSheet(window, alert);
    };
    return show;
}

}  // namespace Ombry
