// The Remote & Security window's owner, the typing of commands at a new tab's prompt and the
// "Connect to SMB Server" action.
#include "app/settings/RemoteSettingsPanel.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <utility>

#include "TermMux/launch/PaneLaunch.h"
#include "TermView/view/TerminalSurfaceView.h"
#include "app/profile/AppDefaults.h"
#include "app/session/OpenPanes.h"
#include "app/session/PaneOpening.h"
#include "app/session/WeakPane.h"
#include "app/settings/RemoteSettingsView.h"
#include "app/settings/SMBShareMount.h"
#include "platform/defaults/UserDefaults.h"

namespace Ombry {

namespace {

namespace SMB = OmbryLibrary::SMBMount;

constexpr int addressFieldWidth = 300;
constexpr int addressFieldHeight = 24;

QString localized(const char* english) {
    return QCoreApplication::translate("RemoteSettings", english);
}

// The settings window: closing it tells the panel, which drops it and its model.
class RemoteSettingsWindow final : public QWidget {
  public:
    explicit RemoteSettingsWindow(std::function<void()> willClose)
        : willClose_(std::move(willClose)) {}

  protected:
    void closeEvent(QCloseEvent* event) override {
        // The callback runs while the window is still handling its event, so it must not delete
        // the window at once; windowWillClose uses deleteLater for this reason.
        if (willClose_) willClose_();
        QWidget::closeEvent(event);
    }

  private:
    std::function<void()> willClose_;
};

// Waits for a pane's prompt on the main thread's timer, then pastes the command once.
class PromptTyping final : public QObject {
  public:
    // The application is the parent, so the wait goes on even if the panel is destroyed. Nobody
    // else keeps a pointer: each way out of check either sets another timer or calls deleteLater.
    PromptTyping(std::string command, PaneControls* pane)
        : QObject(QCoreApplication::instance()), command_(std::move(command)), pane_(pane) {
        // The first check waits for the event loop, so typeCommand returns before anything is
        // pasted.
        QTimer::singleShot(0, this, [this] { check(); });
    }

  private:
    void check() {
        // The pane was closed during the wait, so the command is dropped.
        if (!pane_) {
            deleteLater();
            return;
        }
        // Away from the prompt, each timer turn counts one check and leaves. At the prompt, the
        // loop uses up the remaining checks without waiting and falls through to the paste. With
        // 50 checks 100 ms apart, a pane that never reports a prompt gets the text about 5 seconds
        // after the first check.
        while (checks_ < RemoteSettingsPanel::promptChecks) {
            ++checks_;
            if (!pane_->model().atPrompt) {
                QTimer::singleShot(RemoteSettingsPanel::promptCheckIntervalMs, this,
                                   [this] { check(); });
                return;
            }
        }
        // The surface's paste applies the pane's paste rules (and asks before text that holds
        // line breaks) and resets the abbreviation expander first; no Return is added.
        if (auto* view = qobject_cast<TermView::TerminalSurfaceView*>(pane_->surface()))
            view->paste(command_);
        // A surface of another type gets no text, and the object goes away all the same.
        deleteLater();
    }

    std::string command_;
    WeakPane pane_;
    int checks_ = 0;
};

// Blocks in the dialog's own event loop until the user answers. The dialog is on the stack and
// owns its widgets, so they go when the function returns.
std::optional<QString> askAddressInDialog(const QString& last) {
    QDialog dialog;
    dialog.setWindowTitle(localized("Connect to SMB Server"));
    dialog.setWindowModality(Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(&dialog);
    auto* message = new QLabel(localized("Connect to SMB Server"), &dialog);
    QFont bold = message->font();
    bold.setBold(true);
    message->setFont(bold);
    layout->addWidget(message);
    auto* informative =
        new QLabel(localized("The desktop mounts the share and asks for credentials "
                             "if needed; a new tab opens there."),
                   &dialog);
    informative->setWordWrap(true);
    layout->addWidget(informative);
    auto* field = new QLineEdit(last, &dialog);
    field->setPlaceholderText(QStringLiteral("smb://server/share"));
    field->setFixedSize(addressFieldWidth, addressFieldHeight);
    layout->addWidget(field);
    auto* buttons = new QDialogButtonBox(&dialog);
    QPushButton* connectButton =
        buttons->addButton(localized("Connect"), QDialogButtonBox::AcceptRole);
    buttons->addButton(localized("Cancel"), QDialogButtonBox::RejectRole);
    // Return in the address field then presses Connect.
    connectButton->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    field->setFocus();
    // Escape or closing the dialog counts as Cancel. An accepted empty field is not a cancel: its
    // empty text is returned and left to connectSMB to parse.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return field->text();
}

void showAlertBox(const QString& message, const QString& informative) {
    QMessageBox box(QMessageBox::Warning, message, message, QMessageBox::Ok);
    // The message can hold a server name the user typed, so it is shown literally and not read as
    // markup.
    box.setTextFormat(Qt::PlainText);
    box.setInformativeText(informative);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

}  // namespace

RemoteSettingsPanel::Seams RemoteSettingsPanel::machineSeams() {
    // The values follow the order of the members in Seams. The empty braces leave the model's part
    // at its defaults, which means the application's own settings and programs.
    return {askAddressInDialog, showAlertBox, mountSMBShare, {}};
}

RemoteSettingsPanel::RemoteSettingsPanel(OpenPanes& panes, PaneOpening& opening, Seams seams)
    : panes_(panes), opening_(opening), seams_(std::move(seams)) {}

OmbryDefaults::UserDefaults& RemoteSettingsPanel::settingsDefaults() {
    auto* chosen = seams_.model.defaults;
    return chosen ? *chosen : AppDefaults::shared();
}

RemoteSettingsPanel::~RemoteSettingsPanel() {
    // The window's close callback points at this panel, so an open window must not outlive it.
    // After a close the pointer is null and this does nothing.
    delete window_.data();
}

bool RemoteSettingsPanel::respondsTo(std::string_view action) const {
    return action == showAction || action == connectSMBAction;
}

void RemoteSettingsPanel::perform(std::string_view action, int) {
    if (action == showAction) show();
    if (action == connectSMBAction) connectSMB();
}

void RemoteSettingsPanel::show() {
    if (window_) {
        window_->raise();
        window_->activateWindow();
        // The refresh waits for the next turn of the event loop, after the window has been raised.
        // The model is the timer's context, so the call is dropped if the model is deleted first.
        if (model_)
            QTimer::singleShot(0, model_, [model = model_] {
                if (model) model->refresh();
            });
        return;
    }
    auto* window = new RemoteSettingsWindow([this] { windowWillClose(); });
    // windowWillClose schedules the deletion, so Qt's own deletion on close stays off and there is
    // a single path.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->setWindowTitle(localized("Remote & Security"));
    window->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                           Qt::WindowMaximizeButtonHint);
    // The model is a child of the window and is deleted with it. It is made before the view, which
    // reads it while being built.
    auto* model = new RemoteSettingsModel(seams_.model, window);
    auto* scroll = new QScrollArea(window);
    scroll->setWidgetResizable(true);
    // The scroll area takes ownership of the view.
    scroll->setWidget(new RemoteSettingsView(*model));
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
    window->resize(windowWidth, windowHeight);
    window_ = window;
    model_ = model;
    window->show();
    window->raise();
    window->activateWindow();
    // The window is already showing; the identities and the agent's keys arrive later through the
    // model's signals.
    model->refresh();
}

void RemoteSettingsPanel::windowWillClose() {
    // The deletion is deferred because this runs inside the window's own close event. Both
    // pointers are cleared now, so a show() before the deletion builds a new window instead of
    // raising the closing one.
    if (window_) window_->deleteLater();
    window_ = nullptr;
    model_ = nullptr;
}

PaneControls* RemoteSettingsPanel::openLocalTab(const std::optional<std::string>& directory) {
    TermMux::PaneLaunchRequest request;
    request.directory = directory;
    if (TabbedWindow* front = panes_.frontWindow()) return opening_.openInTab(*front, request);
    return opening_.openInWindow(request);
}

void RemoteSettingsPanel::typeInNewTab(const std::string& command) {
    // When no tab could be opened the command is dropped.
    if (PaneControls* pane = openLocalTab(std::nullopt)) typeCommand(command, pane);
}

void RemoteSettingsPanel::typeCommand(const std::string& command, PaneControls* pane) {
    new PromptTyping(command, pane);
}

void RemoteSettingsPanel::connectSMB() {
    const QString last =
        QString::fromStdString(settingsDefaults().string(SMB::lastAddressKey).value_or(""));
    const auto typed = seams_.askAddress(last);
    if (!typed) return;
    // Text that does not parse as a share address ends here with an alert; it is neither stored
    // nor mounted.
    const auto address = SMB::url(typed->toStdString());
    if (!address) {
        seams_.alert(QString::fromUtf8(SMB::Failure::invalidURL().what()), QString());
        return;
    }
    // Stored before the mount is tried, so an address that fails is still offered the next time,
    // ready to be corrected.
    settingsDefaults().set(SMB::lastAddressKey, address->text);
    // A failure is told also when the panel went meanwhile.
    seams_.mount(*address, [self = QPointer<RemoteSettingsPanel>(this), host = address->host,
                            alert = seams_.alert](std::optional<std::string> folder,
                                                  std::optional<SMB::Failure> failure) {
        // A folder means success, and any failure passed with it is ignored. With the panel gone
        // the share stays mounted but no tab opens.
        if (folder) {
            if (self) self->openLocalTab(folder);
            return;
        }
        // A cancelled mount, or an end with neither folder nor failure, is not reported.
        if (!failure || failure->failureCase() == SMB::Failure::Case::cancelled) return;
        // A host of "nas" gives "Could not connect to nas"; an empty one gives "Could not connect
        // to the server".
        const QString server =
            host.empty() ? QStringLiteral("the server") : QString::fromStdString(host);
        alert(QStringLiteral("Could not connect to ") + server, QString::fromUtf8(failure->what()));
    });
}

}  // namespace Ombry
