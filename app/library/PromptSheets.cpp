/*
 * Builds the message boxes and ties a dialog's life to its window. The make functions return an
 * alert that is not yet shown, so callers can connect to its buttons first; showAsSheet then
 * attaches and opens it.
 */
#include "app/library/PromptSheets.h"

#include <QFontDatabase>
#include <QPlainTextEdit>

#include "app/tabgroup/TabbedWindow.h"
#include "app/widgets/AlertAccessory.h"

namespace Ombry::PromptSheets {

// The dialog must come from new, since closing it deletes it. open() returns at once, so the
// answer arrives through the finished signal.
void showAsSheet(TabbedWindow& window, QDialog* sheet) {
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<TabbedWindow> weak = &window;
    window.attachSheet(sheet);
    QObject::connect(sheet, &QDialog::finished, &window, [weak, sheet] {
        // By now the window may show another sheet, which must stay attached.
        if (weak && weak->attachedSheet() == sheet) weak->attachSheet(nullptr);
    });
    sheet->open();
}

ReviewAlert makeReviewAlert(const QString& message, const QString& information,
                            const QString& shownText, const QString& accessibleName,
                            const QString& cancelTitle, const QString& actTitle) {
    auto* alert = new QMessageBox(QMessageBox::Question, message, message);
    alert->setTextFormat(Qt::PlainText);
    alert->setInformativeText(information);
    auto* view = new QPlainTextEdit(alert);
    view->setReadOnly(true);
    view->setPlainText(shownText);
    view->setAccessibleName(accessibleName);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(QFontDatabase::systemFont(QFontDatabase::SmallestReadableFont).pointSizeF());
    view->setFont(font);
    view->setFixedSize(accessoryWidth, accessoryHeight);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    addAlertAccessory(*alert, view);
    auto* cancel = alert->addButton(cancelTitle, QMessageBox::RejectRole);
    auto* act = alert->addButton(actTitle, QMessageBox::AcceptRole);
    // An auto-default button becomes the default when it gets the focus; without this, tabbing to
    // it would make Return take the action instead of cancelling.
    act->setAutoDefault(false);
    alert->setDefaultButton(cancel);
    alert->setEscapeButton(cancel);
    return {alert, cancel, act};
}

QMessageBox* makeInformationAlert(const QString& title, const QString& message,
                                  const QString& buttonTitle) {
    auto* alert = new QMessageBox(QMessageBox::Information, title, title);
    alert->setTextFormat(Qt::PlainText);
    // An empty message leaves the alert with its title alone.
    if (!message.isEmpty()) alert->setInformativeText(message);
    alert->setDefaultButton(alert->addButton(buttonTitle, QMessageBox::AcceptRole));
    return alert;
}

}  // namespace Ombry::PromptSheets
