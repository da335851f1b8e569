// The desktop side of the link and path items: opening a URL with its handler, the question
// before opening a file that may run, the editors "Open With" offers (the external editors the
// command-line editor offers too), opening a file with one, and showing a file in the file
// manager over the freedesktop FileManager1 interface.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>
#include <filesystem>

#include "app/library/ExternalEditors.h"
#include "app/pane/PaneContextMenu.h"
#include "app/pane/PaneView.h"

namespace Ombry {
namespace {

constexpr int fileManagerTimeoutMilliseconds = 3000;

bool askRunnableOpen(PaneView& pane, const std::string& path) {
    QMessageBox alert(
        QMessageBox::Warning, QStringLiteral("Ombry"),
        QObject::tr("Open “%1”?")
            .arg(QString::fromStdString(std::filesystem::path(path).filename().string())),
        QMessageBox::NoButton, &pane);
    alert.setInformativeText(
        QObject::tr("This file can run as a program. Its default application may run it."));
    alert.addButton(QObject::tr("Cancel"), QMessageBox::RejectRole);
    QAbstractButton* open = alert.addButton(QObject::tr("Open"), QMessageBox::AcceptRole);
    alert.exec();
    return alert.clickedButton() == open;
}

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

}  // namespace

bool PaneContextMenu::Desktop::showInFileManager(const std::string& path) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(QString::fromStdString(path)).toString()} << QString();
    const QDBusMessage reply =
        QDBusConnection::sessionBus().call(call, QDBus::Block, fileManagerTimeoutMilliseconds);
    return reply.type() == QDBusMessage::ReplyMessage;
}

PaneContextMenu::Desktop PaneContextMenu::Desktop::system() {
    Desktop desktop;
    desktop.openURL = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    desktop.confirmRunnableOpen = askRunnableOpen;
    desktop.revealInFileManager = showInFileManager;
    desktop.installedEditors = findInstalledEditors;
    desktop.openWithEditor = launchEditor;
    desktop.schemeHasHandler = ExternalEditors::handlesScheme;
    return desktop;
}

}  // namespace Ombry
