// The layout commands of windows and pane menus, and moves of panes between tabs.
#include "app/tabs/LayoutCommands.h"

#include <QApplication>
#include <map>

#include "app/session/PaneEffects.h"
#include "app/pane/PaneView.h"
#include "app/tabgroup/TabbedWindow.h"
#include "app/tabs/TabContentView.h"
#include "app/widgets/AccessibilityAnnouncer.h"

using TermMux::SplitDirection;

namespace Ombry::LayoutCommands {
namespace {

using OmbryLibrary::LayoutTemplate;
using Command = std::function<void(TabContentView&)>;

const std::map<std::string, Command, std::less<>>& commands() {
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
    return pane ? qobject_cast<TabContentView*>(pane->parentWidget()) : nullptr;
}

// The pane takes the other pane's place in this tab (which records the step and announces it).
void takePlace(TabContentView& tab, PaneView* leaving, PaneView* arriving, const QString& summary) {
    tab.layoutHistory().record(tab.tree().shape());
    const bool wasFocused = tab.focused() == leaving;
    tab.rearranger().exchangePane(leaving, arriving);
    tab.refreshPaneChrome();
    tab.layoutPanes();
    if (wasFocused) tab.focus(arriving, tab.isKeyWindow());
    tab.layoutChanges().announce(summary, true);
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
    if (found != commands().end() && tab) found->second(*tab);
}

void installPaneMenuActions(PaneEffects& effects) {
    auto& hooks = effects.layoutActions;
    hooks.swap = [](PaneView& pane, SplitDirection direction) {
        if (auto* tab = tabOf(&pane)) tab->rearranger().swapPane(&pane, direction);
    };
    hooks.moveToTab = [](PaneView& pane, TabbedWindow& window) {
        movePaneToTab(&pane, qobject_cast<TabContentView*>(window.contentWidget()), nullptr,
                      SplitDirection::right);
    };
}

void movePaneToTab(PaneView* pane, TabContentView* target, PaneView* anchor,
                   SplitDirection direction) {
    TabContentView* source = tabOf(pane);
    if (!source || !target || source == target) return;
    const QString name = pane->displayName();
    PaneView* beside = anchor ? anchor : target->focused();
    const QString besideName = beside ? beside->displayName() : QString();
    const bool taken =
        source->panes().size() == 1
            ? source->rearranger().detachPane(pane, true)
            : source->rearranger().detachPane(pane, name + QStringLiteral(" moved to another tab."));
    if (!taken) {
        QApplication::beep();
        pane->showToast(QStringLiteral("An editor split stays with its command line"));
        return;
    }
    target->rearranger().attachPane(pane, beside, direction);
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
    if (tabA->isBoundToEditorSplit(a) || tabB->isBoundToEditorSplit(b)) {
        QApplication::beep();
        return;
    }
    const QString summary =
        a->displayName() + QStringLiteral(" swapped with ") + b->displayName() + QLatin1Char('.');
    // Both workspace panes leave their tabs' hold before either tab takes the other.
    tabA->rearranger().releasePane(a);
    tabB->rearranger().releasePane(b);
    a->hide();
    b->hide();
    a->setParent(nullptr);
    b->setParent(nullptr);
    takePlace(*tabA, a, b, summary);
    takePlace(*tabB, b, a, summary);
}

}  // namespace Ombry::LayoutCommands
