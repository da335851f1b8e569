// The chrome over a tab's panes: a title bar over each pane while title bars show, else a grab
// handle over the top edge of split or zoomed panes; where each sits and the frame it leaves for
// its pane, the bars' content, the one-second timer of running commands, and the chrome's
// gestures (pane menu, drag start, double click to zoom). It works on the tab's pane views (the
// views of its model's panes) and draws on the tab's surface; a gesture reaches the pane's tab as
// the pane's features reach it (PaneTab). Owned by the tab view, whose layout pass asks it for
// each pane's frame and which lays out again after the chrome of panes that left went.
// Main thread only.
#pragma once

#include <QPoint>
#include <QPointer>
#include <QRect>
#include <functional>
#include <optional>
#include <unordered_map>

class QMenu;
class QTimer;
class QWidget;

namespace Ombry {

class PaneGrabHandle;
class PaneTitleBar;
class PaneView;
class TabContentView;
class TabPaneViews;

// Starts a pane drag from a tab's chrome (the window layer's pane drag).
using PaneDragStarter = std::function<void(TabContentView&, PaneView&)>;

class PaneChrome final {
  public:
    // Both outlive the chrome.
    PaneChrome(const TabPaneViews& panes, QWidget& surface);

    // Title bars show when the mode is "always", or "auto" with two or more panes.
    bool showsTitleBars() const;
    // Creates, places or removes the pane's chrome; answers the frame left for the pane.
    QRect frameFor(PaneView* pane, QRect frame);
    // Drops the chrome of panes that left the tree.
    void dropGone();
    // Re-applies every shown pane's title information, each told (titleRefreshed).
    void refreshTitleBars();
    // Re-applies one pane's title information (rename, colour, command state, directory).
    void refreshTitleBar(PaneView* pane);
    void remove(PaneView* pane);
    // The one-second timer runs only while title bars show and some pane runs a command.
    void updateTimer();
    bool timerRunning() const;
    void stopTimer();
    PaneTitleBar* titleBar(PaneView* pane) const;
    PaneGrabHandle* grabHandle(PaneView* pane) const;
    // The pane menu at the anchor (below it, or at the pointer of a right click).
    void showPaneMenu(PaneView* pane, QWidget* anchor, std::optional<QPoint> globalPosition);
    void toggleZoom(PaneView* pane);

    // A drag started on a pane's chrome: the pane drag its tab was given by the window that
    // shows it (empty: none).
    PaneDragStarter dragStarter;
    // A pane's title information was re-applied (the tab tells whoever listens to its panes).
    std::function<void(PaneView*)> titleRefreshed;
    // Shows the tab's pane menus: the chrome's and those of the panes' accessibility actions (the
    // default pops it up, deleted on close); a test passes its own.
    std::function<void(QMenu*, QPoint globalPosition)> menuPresenter;

  private:
    PaneTitleBar* makeTitleBar(PaneView* pane);
    PaneGrabHandle* makeGrabHandle(PaneView* pane);
    void tick();

    // A drag that started on the pane's chrome, while the pane is shown here.
    void startDrag(PaneView* pane) const;

    const TabPaneViews& panes_;
    QWidget& surface_;
    std::unordered_map<const PaneView*, QPointer<PaneTitleBar>> titleBars_;
    std::unordered_map<const PaneView*, QPointer<PaneGrabHandle>> grabHandles_;
    QTimer* timer_ = nullptr;
};

}  // namespace Ombry
