#include "app/settings/UserFileOpener.h"

#include <QDesktopServices>

namespace Ombry {

std::function<bool(const std::filesystem::path&)>& UserFileOpener::openTextFile() {
    static std::function<bool(const std::filesystem::path&)> open =
        [](const std::filesystem::path& path) {
            return QDesktopServices::openUrl(
                QUrl::fromLocalFile(QString::fromStdString(path.string())));
        };
    return open;
}

std::function<bool(const QUrl&)>& UserFileOpener::openURL() {
    static std::function<bool(const QUrl&)> open = [](const QUrl& url) {
        return QDesktopServices::openUrl(url);
    };
    return open;
}

}  // namespace Ombry
