// GIO's desktop entries behind the external editor list.
#include "app/library/ExternalEditors.h"

#include <gio/gdesktopappinfo.h>

#include <QUrl>
#include <algorithm>

namespace Ombry::ExternalEditors {
namespace {

// Owns one reference of a GObject.
template <typename Object>
struct GObjectRef {
    Object* object;
    // The null check lets a failed lookup be held too, as g_object_unref must not be given null.
    // Copying an instance would release the same reference twice.
    ~GObjectRef() {
        if (object) g_object_unref(object);
    }
};

// The icon and its names belong to the app info, so nothing is released here. Only the first
// themed name is looked up; an icon of another kind, such as one read from a file, gives an empty
// QIcon.
QIcon iconOf(GAppInfo* app) {
    GIcon* icon = g_app_info_get_icon(app);
    if (!icon || !G_IS_THEMED_ICON(icon)) return {};
    const gchar* const* names = g_themed_icon_get_names(G_THEMED_ICON(icon));
    return names && names[0] ? QIcon::fromTheme(QString::fromUtf8(names[0])) : QIcon();
}

}  // namespace

std::vector<ExternalEditor> installed() {
    std::vector<ExternalEditor> editors;
    for (const char* id : desktopIds) {
        GObjectRef<GDesktopAppInfo> info{g_desktop_app_info_new(id)};
        if (!info.object) continue;
        auto* app = G_APP_INFO(info.object);
        ExternalEditor editor{QString::fromUtf8(g_app_info_get_display_name(app)), id, iconOf(app)};
        // The earlier id wins: if org.gnome.TextEditor.desktop and org.gnome.gedit.desktop both
        // showed "Text Editor", only the former would be listed.
        const bool named = std::any_of(editors.begin(), editors.end(), [&](const auto& other) {
            return other.name == editor.name;
        });
        if (!named) editors.push_back(std::move(editor));
    }
    return editors;
}

std::optional<QString> open(const std::string& desktopId, const QString& pathOrURL) {
    GObjectRef<GDesktopAppInfo> info{g_desktop_app_info_new(desktopId.c_str())};
    if (!info.object) return QStringLiteral("The application is not installed.");
    const QUrl url =
        pathOrURL.startsWith(QLatin1Char('/')) ? QUrl::fromLocalFile(pathOrURL) : QUrl(pathOrURL);
    GObjectRef<GFile> file{
        g_file_new_for_uri(url.toString(QUrl::FullyEncoded).toUtf8().constData())};
    // A one-element list on the stack. The launch takes ownership of neither the list nor the
    // file, so there is no g_list_free and the wrapper releases the file.
    GList files{file.object, nullptr, nullptr};
    GError* error = nullptr;
    const bool launched = g_app_info_launch(G_APP_INFO(info.object), &files, nullptr, &error);
    std::optional<QString> failure;
    if (!launched)
        failure = error ? QString::fromUtf8(error->message) : QStringLiteral("Unknown error.");
    // The message was copied into the QString above, so the error can go now.
    if (error) g_error_free(error);
    return failure;
}

bool handlesScheme(const QString& scheme) {
    // The lookup hands over a reference, which the wrapper releases after the null test has been
    // evaluated.
    GObjectRef<GAppInfo> handler{
        g_app_info_get_default_for_uri_scheme(scheme.toUtf8().constData())};
    return handler.object != nullptr;
}

}  // namespace Ombry::ExternalEditors
