// The fold peek of one pane: when the pointer rests 0.3 seconds on a folded command output (its
// summary row, or its prompt row at the first column), a bubble opens near the pointer with the
// output's head and tail; it stays while the pointer is on it and goes when the pointer leaves
// every folded block, on a key, a click, the wheel or the pointer leaving the pane. States: idle,
// pending (a timer for one viewport row) and shown (a bubble for one block). Main thread only.
#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <optional>

#include "app/pane/FoldPeekBubble.h"

class QTimer;

namespace TermView {
class TerminalSurfaceView;
}

namespace Ombry {

class PaneView;

class FoldPeekController final : public QObject {
    Q_OBJECT
  public:
    static constexpr int showDelayMilliseconds = 300;
    // Lines of head and tail.
    static constexpr int peekLines = 3;
    // The bubble stays while the pointer is this close to it.
    static constexpr int bubbleSlop = 6;

    // Watches the pane's terminal surface; the controller is a child of the pane.
    static FoldPeekController* install(PaneView& pane);
    static FoldPeekController* of(PaneView& pane);

    // A pointer move over the cell (column, viewport row) at the point (surface coordinates);
    // true when the pointer is over a folded block or the bubble.
    bool hover(std::int64_t column, std::int64_t row, QPoint point);
    // Removes the bubble and cancels a pending show; safe at any time.
    void hide();
    // The pending show's time has come (the timer's action; tests call it to skip the wait).
    void timerFired();

    bool isPending() const { return pending_.has_value(); }
    FoldPeekBubble* bubble() const { return bubble_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    FoldPeekController(PaneView& pane, TermView::TerminalSurfaceView& surface);
    std::optional<FoldPeekBubble::Peek> peekAt(std::int64_t column, std::int64_t row) const;
    void place(QPoint point);

    QPointer<TermView::TerminalSurfaceView> host_;
    // The same surface as a plain object: the event filter compares against it while the surface
    // is being destroyed, when it no longer is a TerminalSurfaceView.
    QPointer<QObject> watchedHost_;
    QTimer* timer_;
    std::optional<std::int64_t> pending_;
    std::int64_t pendingColumn_ = 0;
    QPoint pendingPoint_;
    std::optional<std::int64_t> shownFor_;
    QPointer<FoldPeekBubble> bubble_;
};

}  // namespace Ombry
