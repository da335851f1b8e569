// A shown tab whose panes run bash with shell integration, drawn by real terminal surfaces, in
// a home folder of the test's own, each handed the tab's pane effects (empty until the test
// fills them) and the history recorder it is given (none: commands are not kept); ready once its
// first pane is at a prompt.
#pragma once

#include <QTemporaryDir>
#include <chrono>
#include <memory>
#include <string>

#include "TermEngine/engine/TerminalEngine.h"
#include "app/pane/PaneSurfaceView.h"
#include "app/session/OmbrySession.h"
#include "app/session/PaneEffects.h"
#include "app/tabs/TabContentView.h"
#include "app/tests/support/QtApp.h"
#include "app/tests/support/ShellContext.h"
#include "app/tests/support/TestPanes.h"
#include "app/tests/support/TestWorkspace.h"

namespace Ombry::Testing {

struct IntegratedBashTab {
    explicit IntegratedBashTab(QSize size = {900, 480}, std::string shell = "/bin/bash",
                               ApplicationHistoryFeed::Recorder history = {}) {
        qtApp();
        const std::string homeFolder = home.path().toStdString();
        const std::weak_ptr<const PaneEffects> handed = effects;
        useLaunchedPanes(shellContext(homeFolder, shell), surfaceViews([handed](PaneView& made) {
                             if (auto held = handed.lock()) PaneEffects::handTo(made, held);
                         }),
                         ombrySessions(history));
        PaneLaunchRequest request;
        request.directory = homeFolder;
        tab = TabContentView::open(Ombry::Testing::testTabServices(),
                                   Ombry::Testing::testWorkspace(), request, size);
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

    std::shared_ptr<PaneEffects> effects = std::make_shared<PaneEffects>();
    QTemporaryDir home;
    TabContentView* tab = nullptr;
    PaneView* pane = nullptr;
};

}  // namespace Ombry::Testing
