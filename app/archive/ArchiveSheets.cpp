// The archive sheets' shared pieces.
#include "app/archive/ArchiveSheets.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <exception>

#include "OmbryLibrary/archive/SessionArchiveStore.h"
#include "VarekSecurity/keychain/KeychainError.h"
#include "app/archive/SessionArchiveActions.h"
#include "common/UnsavedText.h"
#include "app/history/HistoryPrivacyAlerts.h"
#include "app/history/KeyringRefusalCause.h"
#include "app/library/PromptSheets.h"
#include "app/pane/PaneView.h"
#include "app/tabs/TabContentView.h"
#include "app/window/TerminalWindow.h"

namespace Ombry::ArchiveSheets {

// Builds and shows the sheets in which an archive is named, and turns failures of the archive work
// into alerts. A caller makes the field, puts it in an accessory, passes both to makeNameSheet and
// hands the result to present, which calls back with the typed name only if the confirming button
// was clicked. The two small pane helpers accept null, so callbacks can use them after a window or
// pane has gone.
QLineEdit* makeNameField(const QString& initialText) {
    auto* field = new QLineEdit(initialText);
    field->setAccessibleName(
        SessionArchiveActions::localized(SessionArchiveActions::Texts::archiveName));
    return field;
}

// The returned buttons belong to the alert, so the pointers in the NameSheet are valid only as
// long as it lives. The name field must already be part of the accessory, since it is not added
// separately here.
NameSheet makeNameSheet(const QString& message, const QString& informative, QWidget* accessory,
                        QLineEdit* name, const QString& cancelTitle, const QString& actTitle) {
    auto* alert = new QMessageBox(QMessageBox::NoIcon, message, message);
    // Keeps names or sentences that look like markup from being rendered as rich text.
    alert->setTextFormat(Qt::PlainText);
    alert->setInformativeText(informative);
    auto* cancel = alert->addButton(cancelTitle, QMessageBox::RejectRole);
    auto* act = alert->addButton(actTitle, QMessageBox::AcceptRole);
    // Neither Return nor Escape confirms: both answer Cancel.
    act->setAutoDefault(false);
    act->setDefault(false);
    alert->setDefaultButton(cancel);
    alert->setEscapeButton(cancel);
    HistoryPrivacyAlerts::addAccessory(alert, accessory);
    return {alert, name, cancel, act};
}

void present(TerminalWindow& window, const NameSheet& sheet,
             std::function<void(const QString& name)> acting,
             const SessionArchiveActions::ArchivePrompts& prompts) {
    // Weak pointers, because the callback outlives this call and the widgets may be destroyed
    // before it runs.
    QPointer<QPushButton> act = sheet.act;
    QPointer<QLineEdit> name = sheet.name;
    QObject::connect(sheet.alert, &QMessageBox::buttonClicked, sheet.alert,
                     [act, name, acting](QAbstractButton* clicked) {
                         // Cancel, Escape and closing the box end here without calling acting.
                         if (!act || clicked != act.data()) return;
                         // Read now and passed on as a copy, since the field may be gone by the
                         // time the timer fires.
                         const QString text = name ? name->text() : QString();
                         // After the sheet has left the window.
                         QTimer::singleShot(0, [acting, text] { acting(text); });
                     });
    PromptSheets::showAsSheet(window, sheet.alert);
    sheet.name->setFocus();
    // With the proposed name selected, typing replaces it at once.
    sheet.name->selectAll();
    if (prompts.sheetShown) prompts.sheetShown(*sheet.alert);
}

// Takes the window weakly because it is called from background work that may end after the window
// has closed. The alert is dropped without a trace if the window is gone or hidden, or if a sheet
// is attached to it.
void alertFailure(QPointer<TerminalWindow> window, const std::exception_ptr& failure,
                  const SessionArchiveActions::ArchivePrompts& prompts) {
    if (!window || !window->isVisible() || window->attachedSheet() || !failure) return;
    QString text;
    QString cause;
    // Rethrowing is the way to recover the type held by an exception_ptr. The specific handlers
    // must stay before the one for std::exception, which would otherwise catch any type derived
    // from it.
    try {
        std::rethrow_exception(failure);
    } catch (const OmbryLibrary::SessionArchiveStore::Failure& error) {
        text = QString::fromUtf8(error.what());
        // A failure of the file system: its folder and the system's words ("No space left on
        // device") beside the fixed sentence's errno.
        if (error.failureCase() == OmbryLibrary::SessionArchiveStoreFailureCase::io &&
            error.error() != 0)
            cause = QString::fromStdString(OmbryCommon::causeText(
                SessionArchiveActions::Location::currentDirectory(), error.error()));
    } catch (const VarekSecurity::KeychainError& error) {
        // Shows a fixed, translated sentence and moves the details of the refusal into the
        // informative text.
        text = QCoreApplication::translate(SessionArchiveActions::Texts::table,
                                           SessionArchiveActions::Texts::keyringRefused);
        cause = keyringRefusalCause(SessionArchiveActions::Location::currentDirectory(), error);
    } catch (const std::exception& error) {
        text = QString::fromUtf8(error.what());
    } catch (...) {
        text = QStringLiteral("Unknown error");
    }
    prompts.alert(window->content(), text, cause);
}

PaneView* focusedPane(TerminalWindow* window) {
    return window && window->content() ? window->content()->focused() : nullptr;
}

// True only for a pane placed directly in the window's current content. A pane moved to another
// tab or window gives false, which keeps toasts about a save from appearing there.
bool isInWindow(PaneView* pane, TerminalWindow* window) {
    return pane && window && window->content() && pane->parentWidget() == window->content();
}

}  // namespace Ombry::ArchiveSheets
