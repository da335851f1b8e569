// One tile of the layout overview: a miniature of one tab with the window title, the tab's split
// layout drawn to scale, a live thumbnail and the name of every pane, dimming of the panes the
// search does not keep, an outline on the chosen pane and a ring when the card is selected. It
// turns presses and pane drags into callbacks and never changes the tab it shows. Main thread
// only.
//
// Invariants: cells are made by reload() only, one per pane in the tab's leaf order; the card
// holds its window and panes weakly, so a pane, tab or window that goes away leaves a cell that
// is neither drawn nor hit and a label that counts what is left.
#pragma once

#include <QImage>
#include <QPointer>
#include <QRectF>
#include <QWidget>
#include <functional>
#include <optional>
#include <set>
#include <vector>

#include "OmbryLibrary/layout/LayoutShape.h"

class QLabel;

namespace Ombry {

class PaneView;
class TerminalWindow;

class OverviewTabCard final : public QWidget {
    Q_OBJECT
  public:
    static constexpr double cornerRadius = 12;
    static constexpr double cellInset = 2;
    static constexpr double cellCornerRadius = 5;
    static constexpr double labelHeight = 15;
    static constexpr double dimmedOpacity = 0.25;
    static constexpr double dimmedLabelAlpha = 0.4;
    static constexpr double ringInset = 1.5;
    static constexpr double ringRadius = 11;
    static constexpr double ringWidth = 3;
    static constexpr double selectedPaneBorder = 3;
    // A press on a pane becomes a drag once the pointer has moved this far.
    static constexpr double dragDistance = 4;

    struct Cell {
        QPointer<PaneView> pane;
        std::optional<QImage> thumbnail;
        QLabel* label = nullptr;
        QRectF frame;  // the thumbnail's frame, inset from the pane's rectangle
        double opacity = 1;
        double labelAlpha = 1;
        double borderWidth = 1;
        bool accentBorder = false;
    };

    explicit OverviewTabCard(TerminalWindow* tabWindow, QWidget* parent = nullptr);

    TerminalWindow* tabWindow() const;
    const std::vector<Cell>& cells() const { return cells_; }
    QString title() const;

    QPointer<PaneView> selectedPane;
    bool isSelected = false;
    // The panes the search keeps; none means no search.
    std::optional<std::set<PaneView*>> matching;
    // Drawn as the drop highlight while a pane is dragged over the card.
    bool isDropTarget = false;
    // A press (clickCount 2 for a double click), with the pane under the pointer or null.
    std::function<void(OverviewTabCard&, PaneView*, int clickCount)> onClick;
    // The pointer moved dragDistance from a press on the pane; globalPosition is where it is.
    std::function<void(OverviewTabCard&, PaneView*, QPointF globalPosition)> onDragPane;

    // Rebuilds the cells and the title from the tab.
    void reload();
    // Dimming and the selected-pane outline; after changing matching or selectedPane.
    void restyleCells();
    // Asks each pane's renderer for a new thumbnail.
    void refreshThumbnails();
    // The pane whose rectangle (not inset) holds the point in card coordinates, or null.
    PaneView* pane(QPointF at) const;
    // The tab's panes in leaf order (none when the window or its tab is gone).
    std::vector<PaneView*> tabPanes() const;
    // "Tab <title>, <n> pane(s): <matching names>[, selected]".
    QString accessibilityLabel() const;
    // The pane area: x 8, y 30, the card less 16 by 38, never negative.
    static OmbryLibrary::LayoutRect paneArea(QSizeF card);
    // Places the title, the thumbnails and the labels for the current tree and size.
    void layoutCells();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    Cell makeCell(PaneView* pane);
    void styleLabel(Cell& cell);
    std::vector<std::pair<PaneView*, OmbryLibrary::LayoutRect>> paneRects() const;
    void press(QMouseEvent* event, int clickCount);

    QPointer<TerminalWindow> tabWindow_;
    std::vector<Cell> cells_;
    QLabel* title_;
    struct Press {
        QPointer<PaneView> pane;
        QPointF globalPosition;
    };
    std::optional<Press> downPane_;
};

// Installs the accessibility interfaces of the overview and its cards; once, idempotent.
void installOverviewAccessibility();

}  // namespace Ombry
