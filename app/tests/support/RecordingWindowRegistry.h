// A terminal window registry for a test: keeps what it is given, as the delegate does (the window
// learns it), records the calls and has no panels.
#pragma once

#include <QObject>
#include <vector>

#include "app/tests/support/TestWorkspace.h"
#include "app/window/TerminalWindow.h"
#include "app/window/TerminalWindowRegistry.h"

namespace Ombry::Testing {

struct RecordingWindowRegistry final : QObject, TerminalWindowRegistry {
    void addWindow(TerminalWindow* window) override {
        added.push_back(window);
        window->setRegistry(this);
    }
    void removeWindow(TerminalWindow* window) override { removed.push_back(window); }
    RecentClosedTab* recentClosedTab() const override { return nullptr; }
    LayoutsPanel* layoutsPanel() const override { return nullptr; }
    TailnetPanel* tailnetPanel() const override { return nullptr; }
    TermMux::Workspace& workspace() override { return testWorkspace(); }
    TabServices& tabServices() override { return Ombry::Testing::testTabServices(); }
    std::vector<WindowMenuActions*> windowMenuActions() const override { return menuActions; }
    PaneDragStarter paneDragStarter() const override { return dragStarter; }
    DisplayAccessibility displayAccessibility() const override { return accessibility; }
    // No window is usable for a reopened tab.
    TerminalWindow* preferredTerminalWindow(TerminalWindow*,
                                            const QList<TabbedWindow*>&) const override {
        return nullptr;
    }

    std::vector<TerminalWindow*> added, removed;
    // What its windows answer beyond their own actions.
    std::vector<WindowMenuActions*> menuActions;
    // What their tabs' chrome starts a pane drag with (empty: none).
    PaneDragStarter dragStarter;
    // What its windows' layout tools follow (both off: a test's own desktop is not asked).
    DisplayAccessibility accessibility;
};

}  // namespace Ombry::Testing
