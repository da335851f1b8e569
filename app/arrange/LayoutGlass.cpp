// The layout tools' glass panel: a dark translucent rounded frame.
#include "app/arrange/LayoutGlass.h"

#include <QFrame>
#include <QHBoxLayout>

namespace Ombry {

// Styles the frame through its object name "glass", so the background and radius do not spread to
// a QFrame of another name inside the content. Adding the content to the layout makes it a child
// of the panel, which then owns it.
QFrame* glassPanel(QWidget* parent, int radius, QWidget* content, QMargins insets) {
    auto* panel = new QFrame(parent);
    panel->setStyleSheet(QStringLiteral("QFrame#glass { background: rgba(60, 60, 64, 220); "
                                        "border-radius: %1px; }")
                             .arg(radius));
    panel->setObjectName(QStringLiteral("glass"));
    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(insets);
    layout->addWidget(content);
    return panel;
}

}  // namespace Ombry
