// Icons, badges and sizes of the Files panel's rows.
#include "app/files/FileRowAppearance.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QPalette>
#include <QStyle>

#include "app/files/FilesDesktop.h"

namespace Ombry::FileRowAppearance {

using OmbryLibrary::GitBadge;

QIcon icon(const OmbryLibrary::FileRow& row, bool remote, const QFileIconProvider& desktopIcons) {
    // The desktop's provider works on a path of this computer. A remote path may not exist here,
    // or may name something else, so remote rows are drawn from their flags alone.
    if (!remote) return desktopIcons.icon(QFileInfo(QString::fromStdString(row.path)));
    const QString symbol = QString::fromLatin1(remoteSymbol(row));
    auto* style = QApplication::style();
    // The icon theme is asked first; the style's standard icon stands in when the theme lacks the
    // name.
    if (symbol == QLatin1String("folder.fill"))
        return QIcon::fromTheme("folder", style->standardIcon(QStyle::SP_DirIcon));
    if (symbol == QLatin1String("arrow.up.right.square"))
        return QIcon::fromTheme("emblem-symbolic-link",
                                style->standardIcon(QStyle::SP_FileLinkIcon));
    return QIcon::fromTheme("text-x-generic", style->standardIcon(QStyle::SP_FileIcon));
}

const char* remoteSymbol(const OmbryLibrary::FileRow& row) {
    if (row.isDirectory) return "folder.fill";
    if (row.isSymlink) return "arrow.up.right.square";
    return "doc";
}

QString badgeLetter(GitBadge badge) {
    // The length is passed explicitly, so the text needs no terminating zero.
    return QString::fromUtf8(OmbryLibrary::rawValue(badge).data(),
                             static_cast<qsizetype>(OmbryLibrary::rawValue(badge).size()));
}

QString badgeName(GitBadge badge) {
    const auto name = OmbryLibrary::title(badge);
    // The title serves as the translation key. It is copied into a string because translate
    // expects a terminated one, and the temporary lives until the call returns.
    return QCoreApplication::translate("Files", std::string(name).c_str());
}

QColor badgeColor(GitBadge badge) {
    // There is no default case, so compilers can warn when a new badge is not handled; a value
    // outside the list gives an invalid colour.
    switch (badge) {
        case GitBadge::modified:
            return QColor(0xFF, 0x95, 0x00);
        case GitBadge::added:
        case GitBadge::untracked:
            return QColor(0x34, 0xC7, 0x59);
        case GitBadge::deleted:
        case GitBadge::conflicted:
            return QColor(0xFF, 0x3B, 0x30);
        case GitBadge::renamed:
            return QColor(0x00, 0x7A, 0xFF);
        case GitBadge::ignored:
            // Taken from the palette at each call, so it follows the current theme, unlike the
            // fixed colours above.
            return QApplication::palette().color(QPalette::PlaceholderText);
    }
    return {};
}

QString sizeText(const OmbryLibrary::FileRow& row) {
    // Tests whether a size is present, not whether it is zero: an empty file still shows its size.
    if (row.isDirectory || !row.size) return {};
    return byteCountText(*row.size);
}

}  // namespace Ombry::FileRowAppearance
