// A tab's rearrangements: taking a live pane out of a tab and putting one into a tab, its session
// running on; the recorded swaps, placing a pane beside another, divider moves, equalising,
// taking a pane out, and the spoken place of a pane in its tab.
#include "app/tabs/TabRearranger.h"

#include <QApplication>

#include "app/menu/MenuModel.h"
#include "app/tabs/LayoutCommands.h"
#include "app/tabs/TabContentView.h"
#include "app/widgets/AccessibilityAnnouncer.h"

using OmbryLibrary::LayoutRect;
using Edit = TermMux::TabModel::Edit;
using TermMux::SplitDirection;

namespace Ombry {
namespace {

constexpr double dividerStep = 0.05;

QString reading(const char* english) {
    return localizedTitle("TerminalReading", english);
}

// The place words of a frame in the unit square: column and row, each absent when the frame
// spans that whole extent.
const char* columnWord(const LayoutRect& frame) {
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

const char* sizePhrase(double area) {
    if (area >= 0.99) return "the whole tab";
    if (area >= 0.6) return "two thirds of the tab";
    if (area >= 0.45) return "half of the tab";
    if (area >= 0.3) return "a third of the tab";
    if (area >= 0.2) return "a quarter of the tab";
    return "a small part of the tab";
}

}  // namespace

TabRearranger::TabRearranger(TabContentView& tab) : tab_(tab) {}

bool TabRearranger::detachPane(PaneView* pane, bool allowingLast, Edit edit) {
    if (!pane || pane->parentWidget() != &tab_ || !tab_.contains(pane)) return false;
    // An editor and the pane it edits for stay together: the editor's exit belongs to this tab.
    if (tab_.isBoundToEditorSplit(pane)) return false;
    auto& model = tab_.model();
    const std::size_t count = model.tree().panes().size();
    if (count == 1 && !allowingLast) return false;
    TermMux::WorkspacePane* leaving = &pane->model();
    model.leaveZoom();
    releasePane(pane);  // its session runs on, into the next tab
    const auto removal = model.remove(
        leaving, tab_.bounds(),
        {SplitDirection::left, SplitDirection::right, SplitDirection::up, SplitDirection::down},
        edit);
    tab_.chrome().remove(pane);  // also the last pane's, which the tree keeps for the window to take
    pane->hide();
    pane->setParent(nullptr);
    pane->setActivePane(true);
    if (count == 1) {
        if (tab_.onEmpty) tab_.onEmpty();
        return true;
    }
    tab_.layoutPanes();
    tab_.refreshPaneChrome();
    if (removal.wasFocused) {
        PaneView* next = removal.successor ? tab_.viewOf(removal.successor) : tab_.panes().front();
        model.focus(&next->model());
        tab_.focus(next, tab_.isKeyWindow());
    } else if (PaneView* still = tab_.focused()) {
        tab_.focus(still, false);
    }
    return true;
}

void TabRearranger::attachPane(PaneView* pane, PaneView* target, SplitDirection direction) {
    if (!pane || pane->parentWidget()) return;
    auto& model = tab_.model();
    const TermMux::WorkspacePane* beside =
        target && tab_.contains(target) ? &target->model() : model.focused();
    TermMux::WorkspacePane* arriving = &pane->model();
    if (auto refused = model.insert(pane->handOverModel(), beside, direction)) {
        pane->holdModel(std::move(refused));
        return;
    }
    tab_.takeView(pane, *arriving);
    tab_.refreshPaneChrome();
    tab_.layoutPanes();
    tab_.focus(pane, tab_.isKeyWindow());
}

void TabRearranger::releasePane(PaneView* pane) {
    if (auto owned = tab_.model().handOver(pane->model())) pane->holdModel(std::move(owned));
}

void TabRearranger::exchangePane(PaneView* leaving, PaneView* arriving) {
    TermMux::WorkspacePane* out = &leaving->model();
    auto& model = tab_.model();
    if (!model.tree().contains(out)) return;
    TermMux::WorkspacePane* in = &arriving->model();
    // The leaving pane's focus is released; its view holds it for the tab it goes to.
    if (auto left = model.exchange(out, arriving->handOverModel()))
        leaving->holdModel(std::move(left));
    tab_.paneViews().forget(out);
    tab_.takeView(arriving, *in);
}

void TabRearranger::swapPane(PaneView* pane, SplitDirection direction) {
    PaneView* neighbour = tab_.neighborPane(pane, direction);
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
    tab_.focus(pane, true);
}

void TabRearranger::swapPanes(PaneView* a, PaneView* b, const QString& summary) {
    tab_.model().swap(&a->model(), &b->model(), Edit::undoable);
    tab_.layoutChanges().recorded(true, summary);
}

void TabRearranger::placePane(PaneView* pane, PaneView* target, SplitDirection direction) {
    const QString summary = pane->displayName() + QStringLiteral(" placed ") +
                            LayoutCommands::sidePhrase(direction) + QLatin1Char(' ') +
                            target->displayName() + QStringLiteral(". ") +
                            QString::number(tab_.panes().size()) + QStringLiteral(" panes.");
    tab_.layoutChanges().recorded(
        tab_.model().move(&pane->model(), &target->model(), direction, Edit::undoable), summary);
}

bool TabRearranger::moveDivider(PaneView* pane, SplitDirection direction, const QString& summary) {
    return tab_.layoutChanges().recorded(
        tab_.model().nudge(&pane->model(), direction, dividerStep, Edit::undoable), summary);
}

void TabRearranger::equalizePanes(const QString& summary) {
    tab_.model().equalize(Edit::undoable);
    tab_.layoutChanges().recorded(true, summary);
}

bool TabRearranger::detachPane(PaneView* pane, const QString& summary) {
    return tab_.layoutChanges().recorded(detachPane(pane, false, Edit::undoable), summary);
}

QString TabRearranger::placeDescription(PaneView* pane) const {
    for (const auto& [candidate, frame] : tab_.layoutSnapshot().frames({0, 0, 1, 1})) {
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
