// The editor applications a command line or a file can be handed to: a fixed list of desktop
// entry ids, those installed found through GIO's desktop entries, in list order, an entry whose
// display name is already listed dropped. Main thread.
#pragma once

#include <QIcon>
#include <QString>
#include <array>
#include <optional>
#include <string>
#include <vector>

namespace Ombry {

struct ExternalEditor {
    QString name;           // the entry's display name
    std::string desktopId;  // "code.desktop"
    QIcon icon;
};

namespace ExternalEditors {

inline constexpr std::array desktopIds = {
    "dev.zed.Zed.desktop",     "code.desktop",
    "codium.desktop",          "cursor.desktop",
    "sublime_text.desktop",    "org.gnome.TextEditor.desktop",
    "org.gnome.gedit.desktop", "org.kde.kate.desktop",
    "emacs.desktop",           "gvim.desktop",
};

// Rebuilt at every call.
std::vector<ExternalEditor> installed();
// Opens the file (or a URL) with the entry; the launch's error description, none when started.
std::optional<QString> open(const std::string& desktopId, const QString& pathOrURL);
// Whether the desktop has an application for URLs of the scheme ("vscode").
bool handlesScheme(const QString& scheme);

}  // namespace ExternalEditors
}  // namespace Ombry
