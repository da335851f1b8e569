/*
 * Asks the editor's questions with message boxes and a file dialog, each run to its end before the
 * method returns. The questions share one helper that builds a box without buttons; each method
 * adds its own and then compares the clicked button with the pointers it kept. Closing a box
 * without choosing gives the answer that changes nothing: no opening, no saving, no closing.
 */
#include "app/editor/EditorDialogs.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <memory>

namespace Ombry {

namespace {

// A message box on the window (window-modal) or on its own (application-modal).
std::unique_ptr<QMessageBox> messageBox(QWidget* window, QMessageBox::Icon icon,
                                        const QString& message, const QString& informative) {
    auto box =
        std::make_unique<QMessageBox>(icon, QString(), message, QMessageBox::NoButton, window);
    box->setInformativeText(informative);
    // Without a window there is nothing to attach to, so the box blocks the whole application
    // instead of one window.
    box->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    return box;
}

}  // namespace

bool EditorDialogs::openAsLatin1() {
    const auto box = messageBox(
        nullptr, QMessageBox::Question, QStringLiteral("Choose the file encoding"),
        QStringLiteral("This file is not UTF-8. Open as Western (ISO Latin-1) only if that is "
                       "its encoding. Ombry will preserve it when saving."));
    QPushButton* latin1 =
        box->addButton(QStringLiteral("Open as ISO Latin-1"), QMessageBox::AcceptRole);
    box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    box->exec();
    // With custom buttons the result of exec() does not tell which one was clicked, so the pointer
    // is compared. The box owns the button and must still be alive here.
    return box->clickedButton() == latin1;
}

EditorDialogs::SaveAnswer EditorDialogs::askToSave(QWidget* window, const QString& message,
                                                   const QString& informative) {
    const auto box = messageBox(window, QMessageBox::Warning, message, informative);
    QPushButton* save = box->addButton(QStringLiteral("Save"), QMessageBox::AcceptRole);
    QPushButton* cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    box->addButton(QStringLiteral("Don't Save"), QMessageBox::DestructiveRole);
    box->setDefaultButton(save);
    box->exec();
    if (box->clickedButton() == save) return SaveAnswer::save;
    // No clicked button counts as cancel. That leaves dontSave, which gives up the user's changes,
    // to an explicit click on its button.
    if (box->clickedButton() == cancel || !box->clickedButton()) return SaveAnswer::cancel;
    return SaveAnswer::dontSave;
}

bool EditorDialogs::offerCopy(QWidget* window, const QString& title, const QString& informative) {
    const auto box = messageBox(window, QMessageBox::Warning, title, informative);
    box->addButton(QStringLiteral("Keep Editing"), QMessageBox::RejectRole);
    QPushButton* copy = box->addButton(QStringLiteral("Save a Copy…"), QMessageBox::AcceptRole);
    box->exec();
    return box->clickedButton() == copy;
}

std::optional<QString> EditorDialogs::chooseCopy(QWidget* window, const QString& folder,
                                                 const QString& proposedName) {
    // The folder and name are joined into one path, so the dialog starts in that folder with the
    // name filled in.
    QFileDialog dialog(window, QStringLiteral("Save a Copy"),
                       folder + QStringLiteral("/") + proposedName);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The dialog accepts the name of an existing file without asking, so the caller has to deal
    // with a path that is already taken.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Save"));
    dialog.setToolTip(QStringLiteral("Choose a new file. Your original document stays open."));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().front();
}

void EditorDialogs::alert(QWidget* window, const QString& message, const QString& informative) {
    const auto box = messageBox(window, QMessageBox::Warning, message, informative);
    box->addButton(QMessageBox::Ok);
    box->exec();
}

}  // namespace Ombry
