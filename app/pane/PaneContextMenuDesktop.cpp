// The desktop side of the path items: the editors "Open With" offers (the external editors the
// command-line editor offers too), opening a file with one, and showing a file in the file
// manager over the freedesktop FileManager1 interface.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QUrl>

#include "app/library/ExternalEditors.h"
#include "app/pane/PaneContextMenu.h"

namespace Ombry {
namespace {

constexpr int fileManagerTimeoutMilliseconds = 3000;

std::vector<PaneContextMenu::Editor> findInstalledEditors() {
    std::vector<PaneContextMenu::Editor> editors;
    for (auto& found : ExternalEditors::installed()) {
        PaneContextMenu::Editor editor;
        editor.name = found.name;
        editor.desktopId = QString::fromStdString(found.desktopId);
        editor.icon = found.icon;
        editors.push_back(std::move(editor));
    }
    return editors;
}

bool launchEditor(const QString& desktopId, const QString& path) {
    return !ExternalEditors::open(desktopId.toStdString(), path);
}

bool showInFileManager(const std::string& path) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(QString::fromStdString(path)).toString()} << QString();
    const QDBusMessage reply =
        QDBusConnection::sessionBus().call(call, QDBus::Block, fileManagerTimeoutMilliseconds);
    return reply.type() == QDBusMessage::ReplyMessage;
}

}  // namespace

std::function<std::vector<PaneContextMenu::Editor>()>& PaneContextMenu::installedEditors() {
    static std::function<std::vector<Editor>()> editors = findInstalledEditors;
    return editors;
}

std::function<bool(const QString&, const QString&)>& PaneContextMenu::openWithEditor() {
    static std::function<bool(const QString&, const QString&)> open = launchEditor;
    return open;
}

std::function<bool(const QString&)>& PaneContextMenu::schemeHasHandler() {
    static std::function<bool(const QString&)> handles = ExternalEditors::handlesScheme;
    return handles;
}

std::function<bool(const std::string&)>& PaneContextMenu::revealInFileManager() {
    static std::function<bool(const std::string&)> reveal = showInFileManager;
    return reveal;
}

}  // namespace Ombry
