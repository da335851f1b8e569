// Terminal windows of stub panes for the overview's tests: windows made with named panes, tabs
// added to a window's group, every beep and announcement counted, all closed at the end.
#pragma once

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <vector>

#include "app/overview/LayoutOverviewMenuActions.h"
#include "app/profile/AppDefaults.h"
#include "app/tabs/TabContentView.h"
#include "app/tests/support/AllTerminalWindows.h"
#include "app/tests/support/QtApp.h"
#include "app/tests/support/RecordingWindowRegistry.h"
#include "app/tests/support/StubPaneSession.h"
#include "app/tests/support/TestPanes.h"
#include "app/tests/support/TestWorkspace.h"
#include "app/widgets/AccessibilityAnnouncer.h"
#include "app/window/SavedLayouts.h"
#include "app/window/TerminalWindow.h"
#include "app/window/TerminalWindowPanes.h"

namespace Ombry::Testing {

struct OverviewWindows : ::testing::Test {
    void SetUp() override {
        qtApp();
        windows.menuActions = {&overviewMenu};
        previousConfig = std::getenv("OMBRY_CONFIG") ? std::getenv("OMBRY_CONFIG") : "";
        ::setenv("OMBRY_CONFIG", root.filePath("ombry.toml").toLocal8Bit().constData(), 1);
        AppDefaults::shared().set("pane.titleBar", "never");
        Ombry::Testing::useSessionPanes(
            [](const PaneLaunchRequest&) { return std::make_shared<StubPaneSession>(); });
        AccessibilityAnnouncer::observer() = [this](const Announcement& announcement) {
            spoken.push_back(announcement.sentence);
        };
    }
    void TearDown() override {
        AccessibilityAnnouncer::observer() = nullptr;
        for (auto* open : Ombry::Testing::allTerminalWindows()) open->close();
        spinFor(std::chrono::milliseconds(0));
        ::setenv("OMBRY_CONFIG", previousConfig.c_str(), 1);
    }
    // A shown window titled `title` (its panes' terminal title, so focusing keeps it) whose tab
    // has panes with these names, split side by side; with `group`, a new tab at the end of that
    // window's group.
    TerminalWindow* window(const QString& title, const std::vector<QString>& names,
                           TerminalWindow* group = nullptr) {
        auto* tab = TabContentView::open(Ombry::Testing::testTabServices(),
                                         Ombry::Testing::testWorkspace(), {}, {900, 600});
        tab->focused()->model().customName = names.front().toStdString();
        for (std::size_t i = 1; i < names.size(); ++i) {
            tab->splitFocusedPane(OmbryLibrary::LayoutAxis::horizontal);
            tab->focused()->model().customName = names[i].toStdString();
        }
        for (PaneView* each : tab->panes()) each->setTitle(title);
        auto* made = TerminalWindow::make(tab, QSize(900, 600));
        made->layoutPrompts.beep = [this] { ++beeps; };
        windows.addWindow(made);
        if (group) group->tabbedWindows().back()->addTabbedWindow(made, TabbedWindow::Order::above);
        made->makeKeyAndOrderFront();
        made->setTitle(title);
        return made;
    }
    static PaneView* pane(TerminalWindow* window, std::size_t index) {
        return window->content()->panes().at(index);
    }

    // Keeps the windows and hands them the overview's command, as the application's delegate does.
    TerminalWindowPanes openPanes{testWorkspace()};
    LayoutOverviewMenuActions overviewMenu{openPanes};
    RecordingWindowRegistry windows;
    QTemporaryDir root;
    std::string previousConfig;
    int beeps = 0;
    std::vector<QString> spoken;
};

}  // namespace Ombry::Testing
