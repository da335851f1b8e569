// The transparent strip over the gap between two panes: resize cursor, drag to move the split,
// double-click to equalise.
#pragma once

#include <QWidget>
#include <functional>

#include "OmbryLibrary/layout/LayoutShape.h"

namespace Ombry {

class DividerView final : public QWidget {
    Q_OBJECT
  public:
    explicit DividerView(OmbryLibrary::LayoutAxis axis, QWidget* parent);
    OmbryLibrary::LayoutAxis axis() const { return axis_; }
    void setAxis(OmbryLibrary::LayoutAxis axis);
    // The mouse position in the tab's coordinates.
    std::function<void(QPointF)> onDrag;
    std::function<void()> onDoubleClick;

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

  private:
    OmbryLibrary::LayoutAxis axis_;
};

}  // namespace Ombry
