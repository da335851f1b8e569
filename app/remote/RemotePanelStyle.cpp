/*
 * Small stateless helpers give the remote panels a common look. A divider belongs to the parent it
 * is given, scaled changes only its own copy of the font, and symbol needs a QApplication, whose
 * style supplies the fallback icon.
 */
#include "app/remote/RemotePanelStyle.h"

#include <QApplication>
#include <QFrame>

#include "app/menu/MenuModel.h"

namespace Ombry::RemotePanelStyle {

QString localized(const char* english) {
    return localizedTitle("Remote", english);
}

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

QIcon symbol(const char* themeName, QStyle::StandardPixmap fallback) {
    return QIcon::fromTheme(QString::fromUtf8(themeName),
                            QApplication::style()->standardIcon(fallback));
}

QFont scaled(QFont font, double factor) {
    font.setPointSizeF(font.pointSizeF() * factor);
    return font;
}

}  // namespace Ombry::RemotePanelStyle
