// Mounting a share through platform/smb, with the credentials dialog the server's questions need.
#include "app/settings/SMBShareMount.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

#include "platform/smb/ShareMount.h"

namespace Ombry {

namespace {

namespace SMB = OmbryLibrary::SMBMount;
using OmbrySMB::CredentialRequest;
using OmbrySMB::Credentials;
using OmbrySMB::MountOutcome;

QString localized(const char* english) {
    return QCoreApplication::translate("RemoteSettings", english);
}

// Queues the work on the application object's thread and returns at once. Even when called from
// that thread, the work waits for the event loop, so captures must own what they use.
template <typename Work>
void onMainThread(Work work) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
}

// The server's question as a modal dialog; none when the user cancels.
std::optional<Credentials> askCredentials(const CredentialRequest& request) {
    // Lives on the stack and owns the widgets below as children. exec() runs a nested event loop,
    // so other queued work can run while the question is open.
    QDialog dialog;
    dialog.setWindowTitle(localized("Connect to SMB Server"));
    dialog.setWindowModality(Qt::ApplicationModal);
    auto* form = new QFormLayout(&dialog);
    auto* message = new QLabel(QString::fromStdString(request.message), &dialog);
    // Without this the label would guess the format and could render markup found in the server's
    // message.
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);
    form->addRow(message);
    QCheckBox* anonymous = nullptr;
    if (request.anonymousAllowed) {
        anonymous = new QCheckBox(localized("Connect as guest"), &dialog);
        form->addRow(anonymous);
    }
    auto* user = new QLineEdit(QString::fromStdString(request.defaultUser), &dialog);
    auto* domain = new QLineEdit(QString::fromStdString(request.defaultDomain), &dialog);
    auto* password = new QLineEdit(&dialog);
    password->setEchoMode(QLineEdit::Password);
    if (request.needsUser) form->addRow(localized("Name"), user);
    if (request.needsDomain) form->addRow(localized("Domain"), domain);
    if (request.needsPassword) form->addRow(localized("Password"), password);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    Credentials answer;
    if (accepted) {
        // The checkbox exists only when the request allows a guest, so a null pointer means false.
        answer.anonymous = anonymous && anonymous->isChecked();
        answer.user = user->text().toStdString();
        answer.domain = domain->text().toStdString();
        answer.password = password->text().toStdString();
    }
    // Empties the field after a cancel as well; on acceptance the copy in answer goes on to the
    // caller.
    password->clear();
    if (!accepted) return std::nullopt;
    return answer;
}

}  // namespace

// Wraps both callbacks so that the dialog and the completion run on the main thread, whichever
// thread calls them. A mounted share gives the folder and no failure; the other three outcomes
// give a failure and no folder.
void mountSMBShare(
    const SMB::Address& address,
    std::function<void(std::optional<std::string>, std::optional<SMB::Failure>)> completion) {
    auto prompt = [](const CredentialRequest& request,
                     std::function<void(std::optional<Credentials>)> reply) {
        // The request is copied because the reference may be gone when the queued work runs. The
        // reply is called on the main thread after the dialog closes, with nullopt for a cancel.
        onMainThread([request, reply = std::move(reply)] { reply(askCredentials(request)); });
    };
    auto finish = [completion = std::move(completion)](MountOutcome outcome) {
        // The completion is copied, not moved: this lambda is not mutable, so its own capture is
        // const.
        onMainThread([completion, outcome = std::move(outcome)] {
            switch (outcome.kind) {
                case MountOutcome::Kind::mounted:
                    completion(outcome.folder, std::nullopt);
                    return;
                case MountOutcome::Kind::cancelled:
                    completion(std::nullopt, SMB::Failure::cancelled());
                    return;
                case MountOutcome::Kind::unavailable:
                    completion(std::nullopt, SMB::Failure::unavailable());
                    return;
                case MountOutcome::Kind::failed:
                    // Only this kind passes a code on; cancelled and unavailable carry none.
                    completion(std::nullopt, SMB::Failure::failed(outcome.code));
                    return;
            }
        });
    };
    OmbrySMB::ShareMount::mount(address.text, std::move(prompt), std::move(finish));
}

}  // namespace Ombry
