// A key terminal window around one tab whose panes run a real shell (bash, zsh or fish) with
// shell integration on real terminal surfaces, with the pane features of the application's own
// pane factory (line-editing keys, fold peek) and the window's tab tools. For display tests.
#pragma once

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTest>
#include <string>

#include "TermEngine/engine/TerminalEngine.h"
#include "app/pane/FoldPeekController.h"
#include "app/pane/LineEditingKeys.h"
#include "app/pane/PaneSurfaceView.h"
#include "app/session/OmbrySession.h"
#include "app/session/PaneEffects.h"
#include "app/tabs/TabContentView.h"
#include "app/tests/support/PaneScreen.h"
#include "app/tests/support/QtApp.h"
#include "app/tests/support/ShellContext.h"
#include "app/tests/support/TestPanes.h"
#include "app/tests/support/TestWorkspace.h"
#include "app/window/TerminalWindow.h"

namespace Ombry::Testing {

// services: what the panes' launches ask of the subsystems around them (null: none of them);
// effects: what their events and actions reach in other features (held weakly; null: nothing);
// secureState: the secure keyboard entry stamp their sessions share (null: each its own, off).
inline void useShellPanes(const std::string& shell, const std::string& homeFolder,
                          const TermMux::SessionServices* services = nullptr,
                          std::weak_ptr<const PaneEffects> effects = {},
                          std::shared_ptr<const TerminalMCPSecureState> secureState = nullptr) {
    auto context = shellContext(homeFolder, "/usr/bin/" + shell);
    context.services = services;
    useLaunchedPanes(context,
                     surfaceViews([effects](PaneView& pane) {
                         LineEditingKeys::install(pane);
                         FoldPeekController::install(pane);
                         if (auto held = effects.lock()) PaneEffects::handTo(pane, held);
                     }),
                     ombrySessions({}, std::move(secureState)));
}

// effects: as useShellPanes.
struct ShellWindow {
    explicit ShellWindow(const std::string& shell, QSize size = {900, 520},
                         std::weak_ptr<const PaneEffects> effects = {}) {
        qtApp();
        useShellPanes(shell, home.path().toStdString(), nullptr, std::move(effects));
        PaneLaunchRequest request;
        request.directory = home.path().toStdString();
        tab = TabContentView::open(Ombry::Testing::testTabServices(),
                                                Ombry::Testing::testWorkspace(), request, size);
        window = TerminalWindow::make(tab, size);
        window->makeKeyAndOrderFront();
        pane = tab->focused();
    }
    ~ShellWindow() {
        window->close();
        spinFor(std::chrono::milliseconds(50));
    }

    static bool waitForPrompt(PaneView* pane,
                              std::chrono::milliseconds limit = std::chrono::seconds(30)) {
        return spinUntil([&] { return pane->model().atPrompt; }, limit);
    }
    // Types the line and Return, and waits for the prompt after the command has finished (a
    // prompt the shell redraws before it, on a resize, does not count). A private pane logs no
    // commands: there the next prompt is enough.
    static bool run(PaneView* pane, const std::string& line,
                    std::chrono::milliseconds limit = std::chrono::seconds(30)) {
        pane->focusSurface();
        QTest::keyClicks(pane->surface(), QString::fromStdString(line));
        const auto before = pane->session().lastCommand();
        pane->model().atPrompt = false;
        QTest::keyClick(pane->surface(), Qt::Key_Return);
        return spinUntil(
            [&] {
                const auto last = pane->session().lastCommand();
                return pane->model().atPrompt &&
                       (pane->isPrivate() || (last && last->finished && last != before));
            },
            limit);
    }

    QTemporaryDir home;
    TabContentView* tab = nullptr;
    TerminalWindow* window = nullptr;
    PaneView* pane = nullptr;
};

}  // namespace Ombry::Testing
