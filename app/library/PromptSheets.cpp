#include "app/library/PromptSheets.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QPlainTextEdit>

#include "app/tabgroup/TabbedWindow.h"

namespace Ombry::PromptSheets {

void showAsSheet(TabbedWindow& window, QDialog* sheet) {
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<TabbedWindow> weak = &window;
    window.attachSheet(sheet);
    QObject::connect(sheet, &QDialog::finished, &window, [weak, sheet] {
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
    if (auto* grid = qobject_cast<QGridLayout*>(alert->layout())) {
        auto* buttons = alert->findChild<QDialogButtonBox*>();
        if (buttons) grid->removeWidget(buttons);
        grid->addWidget(view, grid->rowCount(), 0, 1, grid->columnCount());
        if (buttons) grid->addWidget(buttons, grid->rowCount(), 0, 1, grid->columnCount());
    }
    auto* cancel = alert->addButton(cancelTitle, QMessageBox::RejectRole);
    auto* act = alert->addButton(actTitle, QMessageBox::AcceptRole);
    act->setAutoDefault(false);
    alert->setDefaultButton(cancel);
    alert->setEscapeButton(cancel);
    return {alert, cancel, act};
}

QMessageBox* makeInformationAlert(const QString& title, const QString& message,
                                  const QString& buttonTitle) {
    auto* alert = new QMessageBox(QMessageBox::Information, title, title);
    alert->setTextFormat(Qt::PlainText);
    if (!message.isEmpty()) alert->setInformativeText(message);
    alert->setDefaultButton(alert->addButton(buttonTitle, QMessageBox::AcceptRole));
    return alert;
}

}  // namespace Ombry::PromptSheets
