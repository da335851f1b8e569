// The desktop's archive prompts.
#include "app/archive/ArchivePrompts.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include "app/archive/SessionArchiveActions.h"

namespace Ombry::SessionArchiveActions {

// Supplies the desktop's warning, delete question and save panel, which ArchivePrompts uses unless
// others are given. The warning lives on the heap, returns to its caller at once and deletes
// itself when closed. The other two live on the stack and block in exec() until answered, so other
// events can run before they return.
void ArchivePrompts::openWarning(QWidget* parent, const QString& message,
                                 const QString& informative) {
    auto* alert = new QMessageBox(QMessageBox::Warning, message, message, QMessageBox::Ok,
                                  parent ? parent->window() : nullptr);
    // Without this, Qt might take a message that looks like markup for rich text.
    alert->setTextFormat(Qt::PlainText);
    if (!informative.isEmpty()) alert->setInformativeText(informative);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::ApplicationModal);
    alert->open();
}

bool ArchivePrompts::askToDelete(QWidget* parent, const QString& message,
                                 const QString& informative) {
    QMessageBox alert(QMessageBox::Warning, message, message, QMessageBox::NoButton,
                      parent ? parent->window() : nullptr);
    alert.setTextFormat(Qt::PlainText);
    alert.setInformativeText(informative);
    alert.setWindowModality(Qt::ApplicationModal);
    auto* cancel = alert.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    auto* remove = alert.addButton(QStringLiteral("Delete Archive"), QMessageBox::DestructiveRole);
    // An auto-default button becomes the default when it gets the focus, so tabbing to it and
    // pressing Return would delete.
    remove->setAutoDefault(false);
    alert.setDefaultButton(cancel);
    alert.setEscapeButton(cancel);
    alert.exec();
    // Closing the box counts as its escape button, Cancel, and so gives false.
    return alert.clickedButton() == remove;
}

std::optional<QString> ArchivePrompts::chooseExportFile(
    QWidget* parent, OmbryLibrary::ArchiveTextExport::Format format, const QString& proposedName) {
    QFileDialog dialog(parent, localized("Export Archived Output"));
    // A platform's native dialog need not show the label texts set below; Qt's own does.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setLabelText(QFileDialog::Accept, localized("Export"));
    dialog.setLabelText(QFileDialog::LookIn,
                        localized("Choose where to save the unencrypted file."));
    const bool plain = format == OmbryLibrary::ArchiveTextExport::Format::plainText;
    dialog.setNameFilter(plain ? QStringLiteral("Plain Text (*.txt)")
                               : QStringLiteral("HTML (*.html)"));
    // Added only when the typed name has no suffix: for plain text "notes" becomes "notes.txt",
    // while "notes.log" stays as typed.
    dialog.setDefaultSuffix(plain ? QStringLiteral("txt") : QStringLiteral("html"));
    dialog.selectFile(proposedName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().front();
}

}  // namespace Ombry::SessionArchiveActions
