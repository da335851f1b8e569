// The drag start shared by a pane's title bar and grab handle: a press, then a move of at
// least 4 points with the button held, starts one pane drag from the press.
#pragma once

#include <QPoint>
#include <cmath>
#include <optional>

namespace Ombry {

struct PaneDragGesture {
    static constexpr double threshold = 4.0;

    void press(QPoint globalPosition) { down = globalPosition; }
    // The press position once the pointer moved far enough (the gesture then ends), else none.
    std::optional<QPoint> move(QPoint globalPosition) {
        if (!down) return std::nullopt;
        const QPoint delta = globalPosition - *down;
        if (std::hypot(delta.x(), delta.y()) < threshold) return std::nullopt;
        const QPoint start = *down;
        down.reset();
        return start;
    }
    void release() { down.reset(); }

    std::optional<QPoint> down;
};

}  // namespace Ombry
