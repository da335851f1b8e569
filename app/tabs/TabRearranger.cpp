// A tab's recorded rearrangements: swaps, placing a pane beside another, divider moves,
// equalising, and the spoken place of a pane in its tab.
#include "app/tabs/TabRearranger.h"

#include <QApplication>

#include "TermMux/workspace/TabModel.h"
#include "app/menu/MenuModel.h"
#include "app/pane/PaneTab.h"
#include "app/pane/PaneView.h"
#include "app/tabs/LayoutCommands.h"
#include "app/tabs/TabLayoutChanges.h"
#include "app/tabs/TabPaneViews.h"
#include "app/widgets/AccessibilityAnnouncer.h"

using OmbryLibrary::LayoutRect;
using Edit = TermMux::TabModel::Edit;
using TermMux::SplitDirection;

namespace Ombry {
namespace {

constexpr double dividerStep = 0.05;

// The English text is also what is looked up in the TerminalReading table, so the words returned
// below have to match its entries.
QString reading(const char* english) {
    return localizedTitle("TerminalReading", english);
}

// The place words of a frame in the unit square: column and row, each absent when the frame
// spans that whole extent.
const char* columnWord(const LayoutRect& frame) {
    // The centre decides, not the edges. Two equal columns have centres 0.25 and 0.75, and the
    // middle one of three has 0.5. A left pane two thirds wide has its centre at 0.333, which the
    // 0.34 limit still counts as left.
    if (frame.width > 0.99) return nullptr;
    if (frame.midX() < 0.34) return "left";
    if (frame.midX() > 0.66) return "right";
    return "centre";
}

const char* rowWord(const LayoutRect& frame) {
    if (frame.height > 0.99) return nullptr;
    if (frame.midY() < 0.34) return "top";
    if (frame.midY() > 0.66) return "bottom";
    return "middle";
}

// Tested from the largest share down, each limit a little under the fraction it names, so uneven
// dividers keep the phrase: 0.5 passes 0.45, and 0.28 misses 0.3 and reads as a quarter.
const char* sizePhrase(double area) {
    if (area >= 0.99) return "the whole tab";
    if (area >= 0.6) return "two thirds of the tab";
    if (area >= 0.45) return "half of the tab";
    if (area >= 0.3) return "a third of the tab";
    if (area >= 0.2) return "a quarter of the tab";
    return "a small part of the tab";
}

}  // namespace

TabRearranger::TabRearranger(TabPaneViews& panes, TabLayoutChanges& changes)
    : panes_(panes), changes_(changes) {}

void TabRearranger::swapPane(PaneView* pane, SplitDirection direction) {
    TermMux::TabModel* model = panes_.model();
    if (!model || !pane) return;
    // The neighbour is found by geometry, from the frames the tree gets within the surface's
    // bounds. Without one shown here, the command ends in a beep and a spoken reason, and nothing
    // is recorded.
    PaneView* neighbour =
        panes_.viewOf(model->tree().neighbor(&pane->model(), direction, panes_.bounds()));
    if (!neighbour) {
        QApplication::beep();
        announceForAccessibility(QStringLiteral("No pane ") +
                                     LayoutCommands::sidePhrase(direction) + QLatin1Char(' ') +
                                     pane->displayName(),
                                 pane);
        return;
    }
    const QString summary =
        pane->displayName() + QStringLiteral(" swapped with ") + neighbour->displayName();
    swapPanes(pane, neighbour, summary);
    // Focus is set after the swap, so the keyboard stays with the pane that moved.
    if (PaneTab* tab = PaneTab::of(*pane)) tab->focus(pane, true);
}

void TabRearranger::swapPanes(PaneView* a, PaneView* b, const QString& summary) {
    if (TermMux::TabModel* model = panes_.model()) {
        // Neither view may be null here. The model reports no result that is used, so the swap is
        // announced as done.
        model->swap(&a->model(), &b->model(), Edit::undoable);
        changes_.recorded(true, summary);
    }
}

void TabRearranger::placePane(PaneView* pane, PaneView* target, SplitDirection direction) {
    TermMux::TabModel* model = panes_.model();
    if (!model) return;
    // Placing a pane within its tab adds none, so the count taken before the move still holds
    // after it.
    const QString summary = pane->displayName() + QStringLiteral(" placed ") +
                            LayoutCommands::sidePhrase(direction) + QLatin1Char(' ') +
                            target->displayName() + QStringLiteral(". ") +
                            QString::number(panes_.panes().size()) + QStringLiteral(" panes.");
    // The move runs first, as an argument, and its result tells the announcer whether anything
    // changed.
    changes_.recorded(model->move(&pane->model(), &target->model(), direction, Edit::undoable),
                      summary);
}

bool TabRearranger::moveDivider(PaneView* pane, SplitDirection direction, const QString& summary) {
    TermMux::TabModel* model = panes_.model();
    // A closed tab answers false before anything is nudged or announced.
    return model &&
           changes_.recorded(model->nudge(&pane->model(), direction, dividerStep, Edit::undoable),
                             summary);
}

void TabRearranger::equalizePanes(const QString& summary) {
    if (TermMux::TabModel* model = panes_.model()) {
        model->equalize(Edit::undoable);
        changes_.recorded(true, summary);
    }
}

QString TabRearranger::placeDescription(PaneView* pane) const {
    if (!panes_.model()) return {};
    // Laid out in a unit square, each frame's sides are fractions of the tab, and width times
    // height is its share. The right one of two equal columns is 0.5 by 1: no row word, "right",
    // area 0.5, so "right, half of the tab".
    for (const auto& [candidate, frame] : panes_.shape().frames({0, 0, 1, 1})) {
        if (candidate != pane) continue;
        QStringList words;
        if (const char* row = rowWord(frame)) words << reading(row);
        if (const char* column = columnWord(frame)) words << reading(column);
        const QString size = reading(sizePhrase(frame.width * frame.height));
        // A lone pane spans both extents and has no place words, so only the size is said, without
        // a leading comma.
        return words.isEmpty() ? size : words.join(QLatin1Char(' ')) + QStringLiteral(", ") + size;
    }
    return {};
}

}  // namespace Ombry
