// Alerts, the chooser, windows and posting to the main thread, with Qt.
#include "app/persistent/PersistentTerminalDialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/menu/MenuModel.h"
#include "app/persistent/PersistentTerminalController.h"
#include "app/persistent/PersistentTerminalWindow.h"

namespace Ombry::PersistentTerminal {
namespace {

QString text(const char* english) {
    return localizedTitle(PersistentTerminalController::table, english);
}

// The controller's view of a Qt window; letting go of it lets the widget go.
class QtWindow final : public TermMux::PersistentTerminal::Window {
  public:
    explicit QtWindow(PersistentTerminalWindow* window) : window_(window), model_(window->model()) {}
    ~QtWindow() override {
        if (window_) window_->deleteLater();
    }
    void bringToFront() override { model_->bringToFront(); }
    void handle(const TermSession::DaemonTerminalSurfaceSession::Event& event) override {
        model_->handle(event);
    }
    void ticketRemovalFinished(bool removed) override { model_->ticketRemovalFinished(removed); }
    void daemonStopped() override { model_->daemonStopped(); }

  private:
    QPointer<PersistentTerminalWindow> window_;
    std::shared_ptr<TermMux::PersistentTerminalWindowModel> model_;
};

class QtInterface final : public TermMux::PersistentTerminal::Interface {
  public:
    void showAlert(const char* english, const std::string& cause) override {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Ombry"), text(english),
                        QMessageBox::Ok);
        if (!cause.empty()) box.setInformativeText(QString::fromStdString(cause));
        box.setWindowModality(Qt::ApplicationModal);
        box.exec();
    }

    std::optional<TermMux::PersistentTerminal::Choice> chooseSession(
        const std::vector<std::string>& titles,
        const std::vector<TermMux::PersistentTerminal::Identity>& identities,
        const std::vector<bool>& ended, bool hasMore) override {
        QDialog dialog;
        dialog.setWindowModality(Qt::ApplicationModal);
        dialog.setWindowTitle(QStringLiteral("Ombry"));
        auto* layout = new QVBoxLayout(&dialog);
        layout->addWidget(new QLabel(text("Reconnect to a Persistent Terminal"), &dialog));
        if (hasMore) layout->addWidget(new QLabel(text("Showing the first 64 saved sessions."), &dialog));
        auto* sessions = new QComboBox(&dialog);
        sessions->setFixedSize(260, 26);
        sessions->setAccessibleName(text("Persistent Terminal Session"));
        for (std::size_t index = 0; index < titles.size(); ++index) {
            const auto title = QString::fromStdString(titles[index]);
            const bool hasEnded = index < ended.size() && ended[index];
            sessions->addItem(hasEnded ? text(PersistentTerminalController::endedTitleFormat).arg(title)
                                       : title);
        }
        layout->addWidget(sessions);
        auto* buttons = new QDialogButtonBox(&dialog);
        auto* reconnect = buttons->addButton(text("Reconnect"), QDialogButtonBox::AcceptRole);
        buttons->addButton(text("Cancel"), QDialogButtonBox::RejectRole);
        auto* forget = buttons->addButton(text("Forget Ended Session"), QDialogButtonBox::ActionRole);
        reconnect->setDefault(true);
        bool forgetChosen = false;
        QObject::connect(forget, &QPushButton::clicked, &dialog, [&] {
            forgetChosen = true;
            dialog.accept();
        });
        QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        layout->addWidget(buttons);
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        const int index = sessions->currentIndex();
        if (index < 0 || static_cast<std::size_t>(index) >= identities.size()) return std::nullopt;
        return TermMux::PersistentTerminal::Choice{identities[static_cast<std::size_t>(index)],
                                                   forgetChosen};
    }

    std::shared_ptr<TermMux::PersistentTerminal::Window> makeWindow(
        const std::string& title, std::shared_ptr<TermSession::DaemonTerminalSurfaceSession> session,
        std::function<void()> onClose) override {
        auto* window = new PersistentTerminalWindow(QString::fromStdString(title), std::move(session),
                                                    std::move(onClose));
        return std::make_shared<QtWindow>(window);
    }

    void post(std::function<void()> work) override {
        if (auto* application = QCoreApplication::instance())
            QMetaObject::invokeMethod(application, std::move(work), Qt::QueuedConnection);
    }
};

}  // namespace

std::shared_ptr<TermMux::PersistentTerminal::Interface> qtInterface() {
    return std::make_shared<QtInterface>();
}

}  // namespace Ombry::PersistentTerminal
