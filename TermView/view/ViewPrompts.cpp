/*
 * Shows a blocking two-button warning box and reports whether it was accepted.
 */
#include "TermView/view/ViewPrompts.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace TermView {

bool ViewPrompts::confirm(QWidget* parent, const Question& question) {
    QMessageBox box(parent);
    box.setIcon(QMessageBox::Warning);
    box.setText(question.message);
    box.setInformativeText(question.informative);
    QPushButton* accept = box.addButton(question.acceptButton, QMessageBox::AcceptRole);
    QPushButton* cancel = box.addButton(question.cancelButton, QMessageBox::RejectRole);
    // Enter accepts unless the focus has moved to the other button.
    box.setDefaultButton(accept);
    // Escape or closing the box counts as the cancel button, so confirm() returns false.
    box.setEscapeButton(cancel);
    box.exec();
    return box.clickedButton() == accept;
}

void ViewPrompts::beep() {
    QApplication::beep();
}

}  // namespace TermView
