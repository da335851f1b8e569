// A key window around one tab whose first pane runs bash through the engine; fixtures derive
// from it and wait for what their tests need (a prompt, the key window).
#pragma once

#include <gtest/gtest.h>

#include "app/tabs/TabContentView.h"
#include "app/tests/support/EnginePane.h"
#include "app/tests/support/QtApp.h"
#include "app/window/TerminalWindow.h"

namespace Ombry::Testing {

struct EngineWindowFixture : ::testing::Test {
    void SetUp() override {
        qtApp();
        useEnginePanes();
        tab = TabContentView::makeWithFirstPane({}, {640, 400});
        window = TerminalWindow::make(tab, {640, 400});
        window->makeKeyAndOrderFront();
        pane = tab->focused();
    }
    void TearDown() override { window->close(); }

    TabContentView* tab = nullptr;
    TerminalWindow* window = nullptr;
    PaneView* pane = nullptr;
};

}  // namespace Ombry::Testing
