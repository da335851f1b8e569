// The editor window's background and the sizes of its fonts.
#pragma once

#include <QColor>

namespace Ombry::EditorColors {

inline QColor background() {
    return QColor::fromRgbF(0.07f, 0.09f, 0.13f);
}
inline constexpr double textPointSize = 13.0;

}  // namespace Ombry::EditorColors
