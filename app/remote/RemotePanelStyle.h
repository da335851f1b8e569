// What the SSH hosts window and the tailnet picker draw alike: their texts looked up in the
// "Remote" table, a horizontal divider, and the caption sizes relative to the body font.
#pragma once

#include <QFont>
#include <QIcon>
#include <QString>
#include <QStyle>

class QFrame;
class QWidget;

namespace Ombry::RemotePanelStyle {

inline constexpr double captionScale = 0.9;
inline constexpr double smallCaptionScale = 0.8;
inline constexpr double titleScale = 1.3;

// The English text looked up in the "Remote" localisation table.
QString localized(const char* english);
QFrame* divider(QWidget* parent);
QFont scaled(QFont font, double factor);
// The freedesktop theme's icon of that name, else the style's own icon.
QIcon symbol(const char* themeName, QStyle::StandardPixmap fallback);

}  // namespace Ombry::RemotePanelStyle
