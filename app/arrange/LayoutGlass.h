// The translucent rounded panel under the layout tools' bars, banners and lists.
#pragma once

#include <QMargins>

class QFrame;
class QWidget;

namespace Ombry {

// A panel of the given corner radius holding the content inside the insets.
QFrame* glassPanel(QWidget* parent, int radius, QWidget* content, QMargins insets);

}  // namespace Ombry
