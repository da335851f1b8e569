// The layout overview: an overlay over one window's tab content that shows every tab of every
// terminal window as a card, searches panes by name, folder, branch, host and running command,
// moves a selection over the cards from the search field, and acts on the selected tab: go there
// (and to a chosen pane), arrange it, move a pane into it (M then Return, or a drag onto its
// card), reorder it among its window's tabs, or open a saved layout from the side list. The panes
// behind keep running. Main thread only.
//
// Invariants: at most one overview per tab content view; it closes only through go(); cards are
// rebuilt only at opening and after a move, a reorder or a drop; a window, tab or pane that goes
// away meanwhile leaves a card that draws and counts what is left.
#pragma once

#include <QPointer>
#include <QWidget>
#include <optional>
#include <vector>

#include "app/arrange/DisplayAccessibility.h"
#include "app/window/LayoutPrompts.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace Ombry {

class OverviewTabCard;
class PaneView;
class TerminalWindow;
class TerminalWindowPanes;

class LayoutOverviewView final : public QWidget {
    Q_OBJECT
  public:
    static constexpr int thumbnailIntervalMs = 250;
    static constexpr int searchWidth = 420;
    static constexpr std::size_t maximumSavedLayouts = 12;
    static constexpr const char* placeholder = "Search panes: name, folder, branch, host, command";
    static constexpr const char* normalHelp =
        "←→↑↓ select · ↩ go · Space arrange · M move pane · Ctrl+Shift+←/→ reorder tabs · Esc "
        "close";

    // The field's editing commands that the overview answers.
    enum class Command { moveUp, moveDown, moveLeft, moveRight, insertNewline, cancelOperation };

    // Opens the overview of the open panes' windows (which outlive it) over the window's tab
    // (ending arrange mode there, keeping its arrangement), or closes the one open there.
    static void toggle(TerminalWindow& window, const TerminalWindowPanes& windows);
    // The overview open over the window's tab, or null.
    static LayoutOverviewView* shown(TerminalWindow& window);

    LayoutOverviewView(TerminalWindow* host, const TerminalWindowPanes& windows);
    ~LayoutOverviewView() override;

    TerminalWindow* host() const;
    QLineEdit* search() const { return search_; }
    const std::vector<OverviewTabCard*>& cards() const { return cards_; }
    int selected() const { return selected_; }
    PaneView* moving() const;
    int gridColumns() const { return gridColumns_; }
    QTimer* timer() const { return timer_; }
    QLabel* help() const { return help_; }
    QFrame* searchGlass() const { return searchGlass_; }
    QFrame* helpGlass() const { return helpGlass_; }
    QFrame* savedList() const { return savedList_; }
    const std::vector<QPushButton*>& savedButtons() const { return savedButtons_; }

    // Focus in the search field, thumbnails now and, unless motion is reduced, every 0.25 s.
    void activate();
    void reloadCards();
    void updateHelp();
    void applySearch();
    std::vector<OverviewTabCard*> visibleCards() const;
    void moveSelection(int offset);
    void confirm();
    // Closes the overview and focuses the window's pane (null: the host, its focused pane).
    void go(TerminalWindow* window, PaneView* pane);
    void moveSelectedTab(int offset);
    void arrangeSelected();
    void beginMove();
    // Whether the overview answered the command (otherwise the field edits as usual).
    bool handleCommand(Command command);
    // Space, M and m on an empty query; true when the text was used up.
    bool handleTypedText(const QString& text);
    void openSaved(int tag);
    void refreshThumbnails();
    void cardClicked(OverviewTabCard& card, PaneView* pane, int clickCount);
    // A pane dragged from a card: tracked until the button is let go over another card.
    void dragPane(OverviewTabCard& card, PaneView* pane);
    // The visible card other than the drag's source under a point in overview coordinates.
    OverviewTabCard* dropTarget(QPointF at) const;
    bool isDragging() const { return dragHook_ != nullptr; }
    // Places the panels and the card grid.
    void layoutContents();

    // The accessibility children, in order: search panel, visible cards, saved list, help.
    std::vector<QWidget*> accessibilityChildren() const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    QFrame* makeSavedList();
    void updateSelectedStates();
    // Moves the pane into the card's tab right of its focused pane; beeps into its own tab.
    void movePane(PaneView* pane, OverviewTabCard& target);
    void endDrag(bool drop, QPointF globalPosition);
    bool searchKey(QKeyEvent* event);
    void announce(const QString& sentence);

    QPointer<TerminalWindow> host_;
    const TerminalWindowPanes& windows_;
    // The host's display accessibility settings when the overview opened.
    const DisplayAccessibility accessibility_;
    // The host's layout prompts when the overview opened.
    const LayoutPrompts prompts_;
    QLineEdit* search_;
    std::vector<OverviewTabCard*> cards_;
    int selected_ = 0;
    QPointer<PaneView> moving_;
    QTimer* timer_ = nullptr;
    QFrame* searchGlass_ = nullptr;
    QLabel* help_;
    QFrame* savedList_ = nullptr;
    QFrame* helpGlass_ = nullptr;
    int gridColumns_ = 1;
    std::vector<QPushButton*> savedButtons_;
    QObject* dragHook_ = nullptr;
    QPointer<OverviewTabCard> dragSource_;
    QPointer<PaneView> dragged_;
};

}  // namespace Ombry
