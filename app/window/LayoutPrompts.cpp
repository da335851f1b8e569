/*
 * Supplies the two default functions of a prompt set, a message box that blocks until answered and
 * the application's beep; a set with its own functions uses neither.
 */
#include "app/window/LayoutPrompts.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace Ombry {

bool LayoutPrompts::askModally(QWidget* parent, const QString& message, const QString& informative,
                               const QString& confirm) {
    QMessageBox box(parent);
    box.setText(message);
    box.setInformativeText(informative);
    QPushButton* cancel = box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    QPushButton* go = box.addButton(confirm, QMessageBox::AcceptRole);
    box.setDefaultButton(cancel);
    box.exec();
    // Escape or closing the box does not click the confirming button, so it answers false.
    return box.clickedButton() == go;
}

void LayoutPrompts::systemBeep() {
    QApplication::beep();
}

}  // namespace Ombry
