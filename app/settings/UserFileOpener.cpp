/*
 * Both requests end in QDesktopServices::openUrl.
 */
#include "app/settings/UserFileOpener.h"

#include <QDesktopServices>

namespace Ombry {

bool UserFileOpener::openTextFile(const std::filesystem::path& path) {
    // fromLocalFile keeps a # or ? in the path from being read as URL syntax.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path.string())));
}

bool UserFileOpener::openURL(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

}  // namespace Ombry
