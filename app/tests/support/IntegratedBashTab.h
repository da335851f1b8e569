// A shown tab whose panes run bash with shell integration, drawn by real terminal surfaces, in
// a home folder of the test's own; ready once its first pane is at a prompt.
#pragma once

#include <QTemporaryDir>
#include <chrono>
#include <string>

#include "TermEngine/engine/TerminalEngine.h"  // before any Qt header: the engine names a method emit
#include "app/pane/OmbrySession.h"
#include "app/pane/PaneSurfaceView.h"
#include "app/tabs/TabContentView.h"
#include "app/tests/support/QtApp.h"

namespace Ombry::Testing {

struct IntegratedBashTab {
    explicit IntegratedBashTab(QSize size = {900, 480}, std::string shell = "/bin/bash") {
        qtApp();
        const std::string homeFolder = home.path().toStdString();
        TabContentView::setPaneFactory([homeFolder, shell](const PaneLaunchRequest& request) {
            TermMux::PaneLaunchContext context;
            context.applicationEnvironment = {
                {"PATH", "/usr/bin:/bin"}, {"HOME", homeFolder}, {"LANG", "C.UTF-8"}};
            context.loginShell = shell;
            context.homeFolder = homeFolder;
            context.shellIntegrationDefault = true;
            auto session = OmbrySession::make(request, context);
            return new PaneView(session, new PaneSurfaceView(session));
        });
        PaneLaunchRequest request;
        request.directory = homeFolder;
        tab = TabContentView::makeWithFirstPane(request, size);
        tab->show();
        tab->activateWindow();
        pane = tab->focused();
    }
    ~IntegratedBashTab() {
        delete tab;
        spinFor(std::chrono::milliseconds(50));
    }
    IntegratedBashTab(const IntegratedBashTab&) = delete;
    IntegratedBashTab& operator=(const IntegratedBashTab&) = delete;

    bool ready() const {
        return spinUntil([&] { return pane->model().atPrompt; }, std::chrono::seconds(30));
    }

    QTemporaryDir home;
    TabContentView* tab = nullptr;
    PaneView* pane = nullptr;
};

}  // namespace Ombry::Testing
