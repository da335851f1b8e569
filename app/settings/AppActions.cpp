#include "app/settings/AppActions.h"

#include <QApplication>
#include <QMessageBox>

#include "app/settings/AppConfiguration.h"
#include "app/settings/UserFileOpener.h"

namespace Ombry {

OmbryLibrary::UserActionsFile& AppActions::actionsFile() {
    static OmbryLibrary::UserActionsFile file(AppConfiguration::fileURL().parent_path() /
                                              OmbryLibrary::UserActionsFile::fileName);
    return file;
}

std::function<void(const QString&, const QString&)>& AppActions::alert() {
    static std::function<void(const QString&, const QString&)> show =
        [](const QString& message, const QString& information) {
            QMessageBox box(QMessageBox::Warning, message, message, QMessageBox::Ok);
            box.setInformativeText(information);
            box.exec();
        };
    return show;
}

void AppActions::editActionsFile() {
    auto& file = actionsFile();
    try {
        file.createTemplateIfMissing();
    } catch (const std::exception& error) {
        alert()(QObject::tr("actions.toml could not be created"), QString::fromUtf8(error.what()));
        return;
    }
    if (!UserFileOpener::openTextFile()(file.url())) QApplication::beep();
}

MenuTarget::Actions AppActions::menuActions() {
    return {{"editActions:", [](int) { editActionsFile(); }}};
}

}  // namespace Ombry
