// A key window around one tab whose first pane runs bash through the engine, with the test's own
// attention services; fixtures derive from it and wait for what their tests need (a prompt, the
// key window).
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "app/tabs/TabContentView.h"
#include "app/tests/support/EnginePane.h"
#include "app/tests/support/QtApp.h"
#include "app/tests/support/ScopedAttention.h"
#include "app/tests/support/TestWorkspace.h"
#include "app/window/TerminalWindow.h"

namespace Ombry::Testing {

struct EngineWindowFixture : ::testing::Test {
    void SetUp() override {
        qtApp();
        attention = std::make_unique<ScopedAttention>();
        useEnginePanes(paneEffects);
        tab = TabContentView::open(Ombry::Testing::testTabServices(),
                                   Ombry::Testing::testWorkspace(), {}, {640, 400});
        window = TerminalWindow::make(tab, {640, 400});
        window->makeKeyAndOrderFront();
        pane = tab->focused();
    }
    void TearDown() override { window->close(); }

    // What the panes are handed (held weakly): a fixture sets it before this SetUp.
    std::weak_ptr<const PaneEffects> paneEffects;
    std::unique_ptr<ScopedAttention> attention;
    TabContentView* tab = nullptr;
    TerminalWindow* window = nullptr;
    PaneView* pane = nullptr;
};

}  // namespace Ombry::Testing
