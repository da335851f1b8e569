// Arrange mode: an overlay over one tab with a card per pane, laid out like the tab's split tree,
// through which the user selects, grabs, swaps and places panes, moves dividers, applies
// templates, equalizes, sends a pane to a new tab or window, saves the layout, and keeps the
// result (Done) or cancels, which undoes every recorded change made since entry. Every change
// runs through the tab's recorded layout operations, so it stays undoable afterwards; the shells
// keep running underneath. Main thread only.
//
// Invariants: a tab has at most one overlay; the grabbed pane is always the selected pane; after
// reload() every card's pane is a pane of the tab and the bar is the topmost child. Cancel, put
// back and the undo bound count the recorded steps since entry and since the grab through the
// history's depth, which keeps counting once the 50-entry undo stack is full.
#pragma once

#include <QFrame>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <unordered_map>

#include "TermMux/workspace/SplitLayout.h"
#include "app/arrange/DisplayAccessibility.h"
#include "app/pane/PaneView.h"
#include "app/tabs/TabContentView.h"
#include "app/widgets/AccessibilityAction.h"

class QLabel;
class QTimer;

namespace Ombry {

class LayoutCardView;

class ArrangeModeView final : public QWidget {
    Q_OBJECT
  public:
    static constexpr int thumbnailIntervalMs = 250;
    static constexpr int fadeMs = 200;
    static constexpr int reducedFadeMs = 120;
    // The card area leaves room for the banner above and the bar below.
    static constexpr int cardAreaSide = 28;
    static constexpr int cardAreaTop = 60;
    static constexpr int cardAreaBottom = 92;
    static constexpr int cardInset = 8;
    static constexpr int bannerTop = 14;
    static constexpr int barBottom = 18;
    static constexpr const char* hint =
        "Arrange · shells keep running · ←→↑↓ select · Space grab · ↩ Done · Esc cancel";

    // Follows the desktop's display accessibility settings as given at entry.
    ArrangeModeView(TabContentView* tab, DisplayAccessibility accessibility);
    ~ArrangeModeView() override;

    // ---- Entering and leaving (ArrangeModeViewEntry.cpp) ----
    // Ends the tab's open arrange mode keeping the arrangement, else enters it with these
    // display accessibility settings.
    static void toggle(TabContentView& tab, DisplayAccessibility accessibility);
    // The tab's open overlay; null when none.
    static ArrangeModeView* of(const TabContentView& tab);
    // Removes the tab's overlay, puts the tab's callbacks back and focuses the pane (null: none).
    static void end(TabContentView& tab, PaneView* focusing);

    TabContentView* tab() const { return tab_; }
    PaneView* selected() const { return selected_; }
    PaneView* grabbedPane() const { return grabbed_ ? grabbed_->pane.data() : nullptr; }
    long long grabRevision() const { return grabRevision_; }
    long long entryDepth() const { return entryDepth_; }
    LayoutCardView* card(PaneView* pane) const;
    std::vector<LayoutCardView*> cardsInLeafOrder() const;
    QWidget* bar() const { return bar_; }
    QWidget* banner() const { return banner_; }
    QTimer* thumbnailTimer() const { return thumbnailTimer_; }

    // The card area of an overlay of this size (never negative).
    static QRect cardArea(QSize size);

    // Follows the tab: drops cards of panes that left, repairs a stale selection or grab, makes
    // and places the cards, then refreshes the thumbnails.
    void reload();
    void layoutCards();
    void refreshThumbnails();
    void startThumbnails();
    bool select(PaneView* pane, bool announce);
    void toggleGrab();
    void moveGrabbed(TermMux::SplitDirection direction, bool place);
    void announceGrab();
    // Undoes the steps made since the grab at that depth; the grab ends.
    void putBack(PaneView* pane, long long depth);
    // Ends the mode; without commit every step since entry is undone first.
    void finish(bool commit);
    AccessibilityActions customActions(PaneView* pane);
    // The cards in reading order, then the bar.
    std::vector<QWidget*> accessibilityChildren() const;

    // The bar's actions.
    void applyTemplateNumber(int number);
    void equalize();
    void toNewTab();
    void toNewWindow();
    void saveLayout();

    // The saved callbacks of the tab, put back when the mode ends.
    std::function<void()> restoreLayoutChange;
    std::function<void(PaneView*)> restoreMetadataChange;

  protected:
    void resizeEvent(QResizeEvent* event) override;
    // Keeps the overlay over the whole tab when the tab changes size under it.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    struct Grab {
        QPointer<PaneView> pane;
        long long depth = 0;
    };
    bool isPaneOfTab(PaneView* pane) const;
    bool isLive() const;
    void afterChange();
    void undoWhileAbove(long long depth);
    // Ctrl+Shift+Z undo (bounded at the entry), Ctrl+Shift+Super+Z redo; true when taken.
    bool handleUndoKeys(QKeyEvent* event);
    LayoutCardView* makeCard(PaneView* pane);
    QFrame* makeBar();
    QFrame* makeBanner();
    void placeChrome();

    QPointer<TabContentView> tab_;
    const DisplayAccessibility accessibility_;
    std::unordered_map<const PaneView*, QPointer<LayoutCardView>> cards_;
    QPointer<PaneView> selected_;
    long long grabRevision_ = 0;
    std::optional<Grab> grabbed_;
    long long entryDepth_ = 0;
    QTimer* thumbnailTimer_ = nullptr;
    QFrame* banner_;
    QFrame* bar_;
};

}  // namespace Ombry
