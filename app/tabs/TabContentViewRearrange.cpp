// The recorded rearrangements of a tab: templates, swaps, placing a pane beside another, divider
// moves, equalising, taking a pane out, and the spoken place of a pane in its tab.
#include <QApplication>
#include <algorithm>

#include "OmbryLibrary/layout/PaneReadingOrder.h"
#include "app/menu/MenuModel.h"
#include "app/tabs/LayoutCommands.h"
#include "app/tabs/PaneInputWitness.h"
#include "app/tabs/TabContentView.h"
#include "app/widgets/AccessibilityAnnouncer.h"

using OmbryLibrary::LayoutRect;
using TermMux::SplitDirection;

namespace Ombry {
namespace {

using OmbryLibrary::LayoutTemplate;

constexpr double dividerStep = 0.05;

QString reading(const char* english) {
    return localizedTitle("TerminalReading", english);
}

// The place words of a frame in the unit square: column and row, each absent when the frame
// spans that whole extent.
const char* columnWord(const LayoutRect& frame) {
    // The limit is just under 1, so rounding in a frame that spans the full width doesn't earn it
    // a column word.
    if (frame.width > 0.99) return nullptr;
    // The middle decides, not the edges. Two equal columns have middles 0.25 and 0.75 and read
    // left and right; three have about 0.17, 0.5 and 0.83 and read left, centre and right. With
    // four, the two inner ones (0.375 and 0.625) both read centre.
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

const char* sizePhrase(double area) {
    if (area >= 0.99) return "the whole tab";
    if (area >= 0.6) return "two thirds of the tab";
    if (area >= 0.45) return "half of the tab";
    if (area >= 0.3) return "a third of the tab";
    if (area >= 0.2) return "a quarter of the tab";
    return "a small part of the tab";
}

}  // namespace

// Panes the template lacks are built before the recorded change starts, so a failure to build one
// leaves the tree untouched. Inside the change they get a provisional place, then the whole root
// is replaced by the template's shape.
void TabContentView::applyTemplate(LayoutTemplate layoutTemplate) {
    const auto current = panes();
    const int minimum = OmbryLibrary::layoutTemplateMinimumPaneCount(layoutTemplate);
    // With two panes and a minimum of four, two are made. With five, none are, and the extra panes
    // still get a slot because the shape is asked for by the real pane count.
    const int missing = std::max(0, minimum - int(current.size()));
    std::vector<PaneView*> made;
    for (int i = 0; i < missing; ++i) {
        PaneView* pane = buildPaneLike(focused());
        if (!pane) {  // buildPaneLike beeped; the tab stays exactly as it was
            // The panes made so far are in no tree yet, so this loop has to end their sessions and
            // delete their views itself.
            for (PaneView* unused : made) {
                unused->session().terminate();
                delete unused;
            }
            return;
        }
        made.push_back(pane);
    }
    const std::string_view title = OmbryLibrary::layoutTemplateTitle(layoutTemplate);
    const QString summary =
        QString::fromUtf8(title.data(), qsizetype(title.size())) + QStringLiteral(" layout. ") +
        QString::number(current.size() + made.size()) + QStringLiteral(" panes.");
    // Read before the change, so the reading order and the final focus refer to the pane the user
    // was in, whatever happens to the focus while panes are placed.
    PaneView* remembered = focused();
    performLayoutChange(summary, made, [&](TabContentView& tab) {
        for (PaneView* pane : made) {
            // A fresh pane beside the last one: always placed.
            if (!tab.placed(pane,
                            tab.model_->insert(tab.enter(pane), tab.model_->tree().panes().back(),
                                               SplitDirection::right)))
                continue;
            PaneInputWitness::watch(pane);
            tab.placeNewPane(pane);
            tab.refreshPaneChrome();
        }
        // Measured after the insertions, so the new panes take part in the reading order along
        // with the old ones.
        const auto frames = tab.paneFrames(tab.bounds(), 0);
        // Stays empty when the remembered pane has no frame; the reading order is then asked for
        // without a focused pane.
        std::optional<std::size_t> focusedAt;
        for (std::size_t i = 0; i < frames.size(); ++i)
            if (frames[i].first == remembered) focusedAt = i;
        const auto ordered = OmbryLibrary::paneReadingOrder(frames, focusedAt);
        const auto shape = OmbryLibrary::layoutTemplateShape(layoutTemplate, int(ordered.size()));
        // A slot is an index into the reading order: slot 0 receives the first pane read. The
        // shape was requested for exactly this many panes, which keeps each index in range. The
        // panes are kept, only the tree above them is new.
        tab.model_->tree().replaceRoot(shape.map([&](int slot) -> TermMux::WorkspacePane* {
            return &ordered[std::size_t(slot)]->model();
        }));
        // Started once the shape is final: each program starts at its pane's size.
        for (PaneView* pane : made) tab.wirePane(pane);
        return true;
    });
    focus(remembered, true);
}

void TabContentView::swapPane(PaneView* pane, SplitDirection direction) {
    PaneView* neighbour = neighborPane(pane, direction);
    // Refused before performLayoutChange is reached, so a swap with no neighbour never becomes a
    // layout change.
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
    performLayoutChange(summary, {}, [pane, neighbour](TabContentView& tab) {
        tab.model_->tree().swap(&pane->model(), &neighbour->model());
        return true;
    });
    // The focus goes with the pane that moved, not with the place it left.
    focus(pane, true);
}

// Unlike swapPane, this leaves the focus alone and takes its summary from the caller. Both panes
// must be non-null and have a model.
void TabContentView::swapPanes(PaneView* a, PaneView* b, const QString& summary) {
    performLayoutChange(summary, {}, [a, b](TabContentView& tab) {
        tab.model_->tree().swap(&a->model(), &b->model());
        return true;
    });
}

// The summary is built before the move. Its pane count still holds afterwards, since a move
// neither adds nor removes a pane.
void TabContentView::placePane(PaneView* pane, PaneView* target, SplitDirection direction) {
    const QString summary = pane->displayName() + QStringLiteral(" placed ") +
                            LayoutCommands::sidePhrase(direction) + QLatin1Char(' ') +
                            target->displayName() + QStringLiteral(". ") +
                            QString::number(panes().size()) + QStringLiteral(" panes.");
    performLayoutChange(summary, {}, [pane, target, direction](TabContentView& tab) {
        // The tree's answer becomes the result of the change, so a move it refuses counts as no
        // change. The swaps above answer true unconditionally.
        return tab.model_->tree().move(&pane->model(), &target->model(), direction);
    });
}

bool TabContentView::moveDivider(PaneView* pane, SplitDirection direction, const QString& summary) {
    return performLayoutChange(summary, {}, [pane, direction](TabContentView& tab) {
        // Each call moves by one fixed step, and the tree's answer is handed back so the caller
        // can tell when the divider did not move.
        return tab.model_->tree().nudge(&pane->model(), direction, dividerStep);
    });
}

void TabContentView::equalizePanes(const QString& summary) {
    performLayoutChange(summary, {}, [](TabContentView& tab) {
        tab.model_->tree().equalize();
        return true;
    });
}

bool TabContentView::detachPane(PaneView* pane, const QString& summary) {
    // The call inside picks the overload that takes a bool, so this wrapper doesn't call itself.
    return performLayoutChange(summary, {},
                               [pane](TabContentView& tab) { return tab.detachPane(pane, false); });
}

// Working in the unit square makes the words independent of the window's size. The top left pane
// of a two by two grid has its middle at 0.25, 0.25 and an area of 0.25, giving "top left, a
// quarter of the tab". A lone pane has no place words and yields only its size; a pane outside the
// layout yields an empty string.
QString TabContentView::placeDescription(PaneView* pane) const {
    for (const auto& [candidate, frame] : layoutSnapshot().frames({0, 0, 1, 1})) {
        if (candidate != pane) continue;
        QStringList words;
        if (const char* row = rowWord(frame)) words << reading(row);
        if (const char* column = columnWord(frame)) words << reading(column);
        const QString size = reading(sizePhrase(frame.width * frame.height));
        return words.isEmpty() ? size : words.join(QLatin1Char(' ')) + QStringLiteral(", ") + size;
    }
    return {};
}

}  // namespace Ombry
