// One drag of a pane by its title bar or grab handle, from pick-up to drop: a live thumbnail
// floats beside the pointer, drop-zone overlays show where the pane comes from and where it would
// land, every change of target is spoken, and the drop moves the pane beside or swaps it with
// another pane (also in another tab), into a new tab of a window, or into a new window. A drop
// that would leave some pane under minimumColumns × minimumRows is refused with a beep. The
// pointer is followed through the application's events while the button is held (no nested event
// loop); Escape cancels. Main thread only.
#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QSizeF>
#include <map>
#include <optional>
#include <vector>

#include "app/arrange/PaneDropZone.h"
#include "app/pane/PaneView.h"
#include "app/tabs/TabContentView.h"
#include "app/window/TerminalWindow.h"

class QLabel;
class QTimer;

namespace Ombry {

class DropZoneOverlay;
class TerminalWindowPanes;

class PaneDragController final : public QObject {
    Q_OBJECT
  public:
    static constexpr int minimumColumns = 20;
    static constexpr int minimumRows = 5;
    static constexpr double titleBarHeight = 26;
    static constexpr double horizontalPadding = 28;
    static constexpr double verticalPadding = 20;
    static constexpr int pointerOffset = 14;
    static constexpr QPoint newWindowShift{-40, -12};
    static constexpr double thumbnailShare = 0.3;
    static constexpr double thumbnailMinimumWidth = 140;
    static constexpr double thumbnailMaximumWidth = 260;
    static constexpr int thumbnailIntervalMs = 250;
    static constexpr double leafGap = 1.0;

    struct Target {
        enum class Kind { none, pane, newTab, newWindow };
        Kind kind = Kind::none;
        QPointer<TabContentView> tab;
        QPointer<PaneView> pane;
        PaneDropZone zone = PaneDropZone::center();
        bool allowed = true;
        QPointer<TerminalWindow> window;
        bool operator==(const Target& other) const {
            return kind == other.kind && tab == other.tab && pane == other.pane &&
                   zone == other.zone && allowed == other.allowed && window == other.window;
        }
    };

    // The one drag under way across the windows, if any: a new one starts only when none is.
    class Running {
      public:
        PaneDragController* current() const { return current_; }

      private:
        friend class PaneDragController;
        QPointer<PaneDragController> current_;
    };

    // The drop targets are the windows of the open panes, which outlive the drag.
    PaneDragController(PaneView* pane, TabContentView* source, Running& running,
                       const TerminalWindowPanes& windows);
    ~PaneDragController() override;

    // Starts a drag of the pane from its tab unless one is under way (a tab's drag starter).
    static void start(TabContentView& tab, PaneView& pane, Running& running,
                      const TerminalWindowPanes& windows);

    // Starts following the pointer; the drag ends at the button's release or Escape, and the
    // controller deletes itself afterwards.
    void run();
    // The pointer moved (screen coordinates).
    void update(QPoint global);
    Target target(QPoint global) const;
    bool allowsDrop(PaneDropZone zone, PaneView* onto, TabContentView* tab) const;
    // The pane's slot in the tab: the tab's bounds when zoomed on it, else its leaf frame.
    static QRectF frame(PaneView* pane, TabContentView* tab);
    // Whether every leaf (its size in points) keeps the minimum columns and rows.
    static bool fits(const std::vector<QSizeF>& leaves, QSizeF cell, double titleBar);
    void drop(QPoint global);
    void cancel();

    DropZoneOverlay* overlay(TabContentView* tab) const;
    QWidget* thumbnail() const { return thumbnail_; }
    const Target& currentTarget() const { return target_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    DropZoneOverlay* overlayFor(TabContentView* tab);
    void showThumbnail();
    void refreshThumbnail();
    void tearDown();
    void finish(std::optional<QPoint> dropAt);

    QPointer<PaneView> pane_;
    QPointer<TabContentView> source_;
    // The source window's display accessibility settings when the drag started.
    const DisplayAccessibility accessibility_;
    std::map<TabContentView*, QPointer<DropZoneOverlay>> overlays_;
    QPointer<QWidget> thumbnail_;
    QLabel* image_ = nullptr;
    QTimer* thumbnailTimer_ = nullptr;
    Target target_;
    std::optional<QString> lastLabel_;
    Running& drags_;
    const TerminalWindowPanes& windows_;
    bool running_ = false;
};

}  // namespace Ombry
