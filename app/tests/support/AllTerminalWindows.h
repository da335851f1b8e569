// Every terminal window the application shows, whatever workspace holds its tab: a test's
// windows may be in the shared test workspace or in one of their own. Each workspace's windows
// run front to back as it orders them (the workspaces in the order their first window is found).
#pragma once

#include <QApplication>
#include <QList>
#include <algorithm>
#include <vector>

#include "app/tabgroup/TabGroupWindow.h"
#include "app/tabgroup/WorkspaceWindows.h"
#include "app/window/TerminalWindow.h"

namespace Ombry::Testing {

inline QList<Ombry::TerminalWindow*> allTerminalWindows() {
    std::vector<const TermMux::Workspace*> workspaces;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* group = qobject_cast<Ombry::TabGroupWindow*>(widget); group && group->isListed())
            for (Ombry::TabbedWindow* tab : group->windows())
                if (auto* terminal = qobject_cast<Ombry::TerminalWindow*>(tab))
                    if (const TermMux::Workspace* workspace = terminal->workspace();
                        workspace && std::find(workspaces.begin(), workspaces.end(), workspace) ==
                                         workspaces.end())
                        workspaces.push_back(workspace);
    QList<Ombry::TerminalWindow*> out;
    for (const TermMux::Workspace* workspace : workspaces)
        for (Ombry::TabbedWindow* tab : Ombry::WorkspaceWindows::tabs(*workspace))
            if (auto* terminal = qobject_cast<Ombry::TerminalWindow*>(tab)) out.append(terminal);
    return out;
}

}  // namespace Ombry::Testing
