// The 26-point strip over a pane while title bars show: colour dot, name, git branch, SSH host,
// the state of the last command and the pane-menu button. A click focuses the pane, a drag of
// 4 points or more starts a pane drag, a double click zooms, a right click or the button opens
// the pane menu. Applying an equal title information again changes nothing. Made only with a
// pane; ignores input once the pane is gone. Main thread only.
#pragma once

#include <QPoint>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <tuple>

#include "app/pane/PaneDragGesture.h"
#include "app/pane/PaneTitleInfo.h"

class QLabel;
class QToolButton;

namespace Ombry {

class PaneView;

class PaneTitleBar final : public QWidget {
    Q_OBJECT
  public:
    static constexpr int barHeight = 26;

    enum class VisibilityMode { automatic, always, never };
    // The user default "pane.titleBar": "auto", "always" or "never"; anything else automatic.
    static VisibilityMode visibilityMode();

    explicit PaneTitleBar(PaneView* pane);

    PaneView* pane() const { return pane_; }
    // (pane, anchor, whether a right click asked: then at the pointer)
    std::function<void(PaneView*, QWidget* anchor, std::optional<QPoint> globalPosition)> onMenu;
    std::function<void(PaneView*, QPoint globalPosition)> onDragStart;
    std::function<void(PaneView*)> onDoubleClick;

    void apply(const PaneTitleInfo& info);
    const std::optional<PaneTitleInfo>& info() const { return info_; }
    bool isActive() const { return active_; }
    void setActive(bool active);
    void updateColors();
    // Increase Contrast: the desktop's high-contrast setting where one is read; off here.
    static bool increaseContrast() { return false; }

    // What the labels show now (for tests and the accessibility tree).
    QString nameText() const;
    std::optional<QString> branchText() const;
    std::optional<QString> hostText() const;
    QString statusText() const;
    bool showsDot() const;
    QToolButton* menuButton() const { return menuButton_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    QPointer<PaneView> pane_;
    QWidget* dot_;
    QLabel* nameLabel_;
    QLabel* branchLabel_;
    QLabel* hostLabel_;
    QLabel* statusLabel_;
    QToolButton* menuButton_;
    PaneDragGesture drag_;
    std::optional<PaneTitleInfo> info_;
    bool active_ = false;
    std::optional<std::tuple<bool, bool, int>> colouring_;
};

}  // namespace Ombry
