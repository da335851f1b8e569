// The accessory on a terminal window's tab: a dot while a pane of the tab needs attention, then
// the badge of the tab's most significant host environment on its colour. Main thread only.
#pragma once

#include <QColor>
#include <QString>
#include <optional>

class QWidget;

namespace Ombry {

struct TabAccessory {
    static constexpr int spacing = 4;
    static constexpr int dotSize = 7;
    static constexpr int badgePointSize = 9;
    static constexpr int badgeCornerRadius = 3;

    // Null when there is neither a badge nor a need for attention. A badge without a colour is
    // drawn on grey.
    static QWidget* make(const std::optional<QString>& badge, const std::optional<QColor>& color,
                         bool needsAttention);
};

}  // namespace Ombry
