// The desktop side of the path items: the editors "Open With" offers (a fixed list of desktop
// entries, those installed found through GIO), opening a file with one, and showing a file in
// the file manager over the freedesktop FileManager1 interface.
#include <gio/gdesktopappinfo.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QUrl>
#include <array>

#include "app/pane/PaneContextMenu.h"

namespace Ombry {
namespace {

// The editors offered, by desktop entry id.
constexpr std::array knownEditors = {
    "code.desktop",
    "codium.desktop",
    "cursor.desktop",
    "dev.zed.Zed.desktop",
    "sublime_text.desktop",
    "org.gnome.TextEditor.desktop",
    "org.gnome.gedit.desktop",
    "org.kde.kate.desktop",
    "emacs.desktop",
    "gvim.desktop",
};
constexpr int fileManagerTimeoutMilliseconds = 3000;

// Owns one reference of a GObject.
template <typename Object>
struct GObjectRef {
    Object* object;
    ~GObjectRef() {
        if (object) g_object_unref(object);
    }
};

std::vector<PaneContextMenu::Editor> findInstalledEditors() {
    std::vector<PaneContextMenu::Editor> editors;
    for (const char* id : knownEditors) {
        GObjectRef<GDesktopAppInfo> info{g_desktop_app_info_new(id)};
        if (!info.object) continue;
        auto* app = G_APP_INFO(info.object);
        PaneContextMenu::Editor editor;
        editor.name = QString::fromUtf8(g_app_info_get_name(app));
        editor.desktopId = QString::fromLatin1(id);
        if (GIcon* icon = g_app_info_get_icon(app); icon && G_IS_THEMED_ICON(icon)) {
            const gchar* const* names = g_themed_icon_get_names(G_THEMED_ICON(icon));
            if (names && names[0]) editor.icon = QIcon::fromTheme(QString::fromUtf8(names[0]));
        }
        editors.push_back(std::move(editor));
    }
    return editors;
}

bool launchEditor(const QString& desktopId, const QString& path) {
    GObjectRef<GDesktopAppInfo> info{g_desktop_app_info_new(desktopId.toUtf8().constData())};
    if (!info.object) return false;
    GObjectRef<GFile> file{g_file_new_for_path(path.toUtf8().constData())};
    GList files{file.object, nullptr, nullptr};
    GError* error = nullptr;
    const bool launched = g_app_info_launch(G_APP_INFO(info.object), &files, nullptr, &error);
    if (error) g_error_free(error);
    return launched;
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

std::function<bool(const std::string&)>& PaneContextMenu::revealInFileManager() {
    static std::function<bool(const std::string&)> reveal = showInFileManager;
    return reveal;
}

}  // namespace Ombry
