// The layout commands of windows and pane menus, and moves of panes between tabs.
#include "app/tabs/LayoutCommands.h"

#include <QApplication>
#include <map>

#include "TermMux/workspace/Workspace.h"
#include "app/pane/PaneView.h"
#include "app/session/PaneEffects.h"
#include "app/tabgroup/TabbedWindow.h"
#include "app/tabs/TabContentView.h"
#include "app/widgets/AccessibilityAnnouncer.h"

using TermMux::SplitDirection;

namespace Ombry::LayoutCommands {
namespace {

using OmbryLibrary::LayoutTemplate;
using Command = std::function<void(TabContentView&)>;

// Maps action names to operations on a tab, and moves or swaps live panes between tabs of one
// workspace. Menu actions are looked up in one table, which answers, actions and perform share,
// while validate works out the state for undo and redo. Moves between tabs go through the
// workspace, which can refuse them; the tabs' layout changes are then recorded and the result is
// announced or a beep sounds.
const std::map<std::string, Command, std::less<>>& commands() {
    // The transparent comparator std::less<> lets find and contains take a string_view without
    // building a string.
    static const std::map<std::string, Command, std::less<>> table = {
        {"applyTwoColumns:",
         [](TabContentView& t) { t.applyTemplate(LayoutTemplate::twoColumns); }},
        {"applyThreeColumns:",
         [](TabContentView& t) { t.applyTemplate(LayoutTemplate::threeColumns); }},
        {"applyGrid:", [](TabContentView& t) { t.applyTemplate(LayoutTemplate::grid); }},
        {"applyMainSidebar:",
         [](TabContentView& t) { t.applyTemplate(LayoutTemplate::mainSidebar); }},
        {"swapPaneLeft:", [](TabContentView& t) { t.rearranger().swapPane(t.focused(), SplitDirection::left); }},
        {"swapPaneRight:",
         [](TabContentView& t) { t.rearranger().swapPane(t.focused(), SplitDirection::right); }},
        {"swapPaneUp:", [](TabContentView& t) { t.rearranger().swapPane(t.focused(), SplitDirection::up); }},
        {"swapPaneDown:", [](TabContentView& t) { t.rearranger().swapPane(t.focused(), SplitDirection::down); }},
        {"undoLayoutChange:", [](TabContentView& t) { t.layoutChanges().undo(); }},
        {"redoLayoutChange:", [](TabContentView& t) { t.layoutChanges().redo(); }},
    };
    return table;
}

TabContentView* tabOf(PaneView* pane) {
    // Relies on a pane being a direct child of its tab; a pane with any other parent counts as
    // having no tab.
    return pane ? qobject_cast<TabContentView*>(pane->parentWidget()) : nullptr;
}

}  // namespace

QString sidePhrase(SplitDirection direction) {
    switch (direction) {
        case SplitDirection::left:
            return QStringLiteral("to the left of");
        case SplitDirection::right:
            return QStringLiteral("to the right of");
        case SplitDirection::up:
            return QStringLiteral("above");
        case SplitDirection::down:
            return QStringLiteral("below");
    }
    // Reached just for a value outside the four directions.
    return {};
}

bool answers(std::string_view action) {
    return commands().contains(action);
}

std::set<std::string> actions() {
    std::set<std::string> names;
    for (const auto& [name, command] : commands()) names.insert(name);
    return names;
}

// Undo and redo are enabled while their stack holds something; other names, even ones not in the
// table, keep the default state when there is a tab.
MenuItemState validate(TabContentView* tab, std::string_view action) {
    MenuItemState state;
    if (!tab) {
        state.enabled = false;
    } else if (action == "undoLayoutChange:") {
        state.enabled = !tab->layoutHistory().undoStack().empty();
    } else if (action == "redoLayoutChange:") {
        state.enabled = !tab->layoutHistory().redoStack().empty();
    }
    return state;
}

void perform(TabContentView* tab, std::string_view action) {
    auto found = commands().find(action);
    // An unknown action or a missing tab is ignored silently.
    if (found != commands().end() && tab) found->second(*tab);
}

// The hooks capture nothing and find the pane's tab when they run, so they stay right after a pane
// has changed tabs.
void installPaneMenuActions(PaneEffects& effects) {
    auto& hooks = effects.layoutActions;
    hooks.swap = [](PaneView& pane, SplitDirection direction) {
        if (auto* tab = tabOf(&pane)) tab->rearranger().swapPane(&pane, direction);
    };
    hooks.moveToTab = [](PaneView& pane, TabbedWindow& window) {
        // With no anchor, the pane lands to the right of the target's focused pane. A window whose
        // content is not a tab gives a null target, which movePaneToTab ignores.
        movePaneToTab(&pane, qobject_cast<TabContentView*>(window.contentWidget()), nullptr,
                      SplitDirection::right);
    };
}

void movePaneToTab(PaneView* pane, TabContentView* target, PaneView* anchor,
                   SplitDirection direction) {
    TabContentView* source = tabOf(pane);
    // A move within one tab is not handled here; the tab's rearranger does that.
    if (!source || !target || source == target) return;
    TermMux::Workspace* workspace = source->workspace();
    // Both tabs must belong to the same workspace, since a single movePane call changes both.
    if (!workspace || target->workspace() != workspace) return;
    // The names, the neighbour and the pane count are read before the move, because it changes the
    // tabs they come from.
    const QString name = pane->displayName();
    PaneView* beside = anchor ? anchor : target->focused();
    const QString besideName = beside ? beside->displayName() : QString();
    const bool wasLast = source->panes().size() == 1;
    const TermMux::WorkspacePane* besidePane =
        beside && target->contains(beside) ? &beside->model() : nullptr;
    // The tab it leaves records the move, unless it was its last pane (that tab closes).
    const bool moved = workspace->movePane(pane->model(), target->model(), besidePane, direction);
    // With two panes in the source the move is recorded there; with one, source is not used again
    // after the move. A refused move is also reported to recorded, with false.
    if (!wasLast)
        source->layoutChanges().recorded(moved, name + QStringLiteral(" moved to another tab."));
    if (!moved) {
        QApplication::beep();
        pane->showToast(QStringLiteral("An editor split stays with its command line"));
        return;
    }
    // Focus moves before the announcement, which ends with the target's pane count after the move.
    target->focus(pane, true);
    announceForAccessibility(name + QStringLiteral(" placed ") + sidePhrase(direction) +
                                 QLatin1Char(' ') + besideName + QStringLiteral(". ") +
                                 target->paneCountPhrase(),
                             target);
}

void swapPanesAcrossTabs(PaneView* a, PaneView* b) {
    TabContentView* tabA = tabOf(a);
    TabContentView* tabB = tabOf(b);
    if (!tabA || !tabB || tabA == tabB) return;
    TermMux::Workspace* workspace = tabA->workspace();
    // Built before the exchange, and used as the record in both tabs.
    const QString summary =
        a->displayName() + QStringLiteral(" swapped with ") + b->displayName() + QLatin1Char('.');
    // One recorded step in each tab; an editor split and its origin stay together.
    if (!workspace || tabB->workspace() != workspace ||
        !workspace->exchangePanes(a->model(), b->model())) {
        QApplication::beep();
        return;
    }
    tabA->layoutChanges().recorded(true, summary);
    tabB->layoutChanges().recorded(true, summary);
}

}  // namespace Ombry::LayoutCommands
