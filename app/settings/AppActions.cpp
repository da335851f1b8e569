/*
 * Finds the user actions file beside the settings file and carries out the menu command that edits
 * it. Editing first makes sure the file exists, then hands it to the text editor opener. A file
 * that cannot be created stops the command with an alert, while one that cannot be opened only
 * beeps.
 */
#include "app/settings/AppActions.h"

#include <QApplication>
#include <QMessageBox>

#include "app/settings/AppConfiguration.h"
#include "app/settings/UserFileOpener.h"

namespace Ombry {

std::filesystem::path AppActions::fileURL() {
    return AppConfiguration::fileURL().parent_path() / OmbryLibrary::UserActionsFile::fileName;
}

void AppActions::modalAlert(const QString& message, const QString& information) {
    QMessageBox box(QMessageBox::Warning, message, message, QMessageBox::Ok);
    box.setInformativeText(information);
    box.exec();
}

void AppActions::editActionsFile(const OmbryLibrary::UserActionsFile& file, const Alert& alert) {
    try {
        file.createTemplateIfMissing();
    } catch (const std::exception& error) {
        alert(QObject::tr("actions.toml could not be created"), QString::fromUtf8(error.what()));
        return;
    }
    if (!UserFileOpener::openTextFile(file.url())) QApplication::beep();
}

// The action keeps a reference to the file, so the file must outlive the menu target; the alert is
// moved in and owned.
MenuTarget::Actions AppActions::menuActions(const OmbryLibrary::UserActionsFile& file,
                                            Alert alert) {
    return {
        {"editActions:", [&file, alert = std::move(alert)](int) { editActionsFile(file, alert); }}};
}

}  // namespace Ombry
