// The 6-point handle over a pane's top edge while title bars are off: invisible until the
// pointer is over it, when it shows a small pill; a drag of 4 points or more starts a pane drag
// and a double click zooms. It does not focus the pane. Made only with a pane; ignores input
// once the pane is gone. Main thread only.
#pragma once

#include <QPoint>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "app/pane/PaneDragGesture.h"

namespace Ombry {

class PaneView;

class PaneGrabHandle final : public QWidget {
    Q_OBJECT
  public:
    static constexpr int handleHeight = 6;
    static constexpr int pillWidth = 36;
    static constexpr int pillHeight = 4;

    explicit PaneGrabHandle(PaneView* pane);

    PaneView* pane() const { return pane_; }
    std::function<void(PaneView*, QPoint globalPosition)> onDragStart;
    std::function<void(PaneView*)> onDoubleClick;
    bool showsPill() const { return !pill_->isHidden(); }

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

  private:
    QPointer<PaneView> pane_;
    QWidget* pill_;
    PaneDragGesture drag_;
};

}  // namespace Ombry
