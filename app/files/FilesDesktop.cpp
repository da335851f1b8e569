// The desktop services of the Files panel.
#include "app/files/FilesDesktop.h"

#include <sys/stat.h>

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QLocale>
#include <QStandardPaths>
#include <QUrl>
#include <filesystem>

#include "app/pane/PaneContextMenu.h"

namespace Ombry {
namespace {

constexpr mode_t downloadsMode = 0700;

void openWithDefaultApplication(const std::string& path) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
}

void showItem(const std::string& path, bool isFile) {
    // Falls through when the file manager could not show the file, and then opens the folder
    // around it: for "/home/a/b.txt" that is "/home/a".
    if (isFile && PaneContextMenu::Desktop::showInFileManager(path)) return;
    const auto folder = isFile ? std::filesystem::path(path).parent_path().string() : path;
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder)));
}

std::optional<std::string> findDownloads() {
    const QString located = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    // Qt can answer with the home folder itself when no download folder is set up, so that answer
    // counts as none.
    if (!located.isEmpty() && located != QDir::homePath() && QDir(located).exists())
        return located.toStdString();
    const QString home = QDir::homePath();
    if (home.isEmpty()) return std::nullopt;
    const std::string fallback = (std::filesystem::path(home.toStdString()) / "Downloads").string();
    struct stat status {};
    // lstat does not follow links, so a symbolic link with this name gives none, even one that
    // leads to a folder. Whatever already stands there is left untouched.
    if (::lstat(fallback.c_str(), &status) == 0)
        return S_ISDIR(status.st_mode) ? std::optional(fallback) : std::nullopt;
    // Reached when the status could not be read, normally because nothing is there; if the folder
    // cannot be made, there is none to offer.
    if (::mkdir(fallback.c_str(), downloadsMode) != 0) return std::nullopt;
    return fallback;
}

}  // namespace

FilesDesktop FilesDesktop::system() {
    // The values are matched by position and must keep the order of the struct's fields.
    return {openWithDefaultApplication, showItem, findDownloads, [] { QApplication::beep(); }};
}

QString byteCountText(std::uint64_t bytes) {
    // One decimal place in the user's locale: 1,500,000 bytes read "1.5 MB" in English.
    return QLocale().formattedDataSize(static_cast<qint64>(bytes), 1, QLocale::DataSizeSIFormat);
}

}  // namespace Ombry
