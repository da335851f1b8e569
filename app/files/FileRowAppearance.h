// How a listed entry looks in the Files panel: its icon (the desktop's icon for a local path; a
// folder, link or document symbol for a remote one), its git badge letter with colour and name,
// and its size text (none for folders and entries without a size).
#pragma once

#include <QColor>
#include <QFileIconProvider>
#include <QIcon>
#include <QString>

#include "OmbryLibrary/files/FileRow.h"
#include "OmbryLibrary/git/GitBadge.h"

namespace Ombry::FileRowAppearance {

// A local row's icon comes from the desktop's icons.
QIcon icon(const OmbryLibrary::FileRow& row, bool remote, const QFileIconProvider& desktopIcons);
// The symbol name of a remote row: "folder.fill", "arrow.up.right.square" or "doc" (the folder
// test first).
const char* remoteSymbol(const OmbryLibrary::FileRow& row);

QString badgeLetter(OmbryLibrary::GitBadge badge);
QString badgeName(OmbryLibrary::GitBadge badge);
QColor badgeColor(OmbryLibrary::GitBadge badge);

QString sizeText(const OmbryLibrary::FileRow& row);

}  // namespace Ombry::FileRowAppearance
