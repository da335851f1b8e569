// The application's pane factory installed as the program's entry installs it: every pane it
// builds holds the root's own pane effects and reaches the root's models, and a pane that
// outlives the root holds none, so its actions reach nothing that went with the root.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "TermEngine/engine/TerminalEngine.h"  // before any Qt header: the engine names a method emit
#include "app/entry/ApplicationRoot.h"
#include "app/pane/LocalAIActions.h"
#include "app/session/PaneEffects.h"
#include "app/tabs/TabContentView.h"
#include "app/tabs/TerminalPaneFactory.h"
#include "app/tests/support/QtApp.h"
#include "app/tests/support/TestWorkspace.h"

namespace Ombry {
namespace {

TEST(RootPaneFactoryDisplayTest, ItsPanesHoldTheRootsEffectsUntilTheRootGoes) {
    Testing::qtApp();
    auto root = std::make_unique<ApplicationRoot>();
    installTerminalPaneFactory(root->highlights(), root->paneEffects());
    std::unique_ptr<TabContentView> tab(
        TabContentView::makeWithFirstPane(Ombry::Testing::testWorkspace(), {}, {640, 400}));
    tab->splitFocusedPane(LayoutAxis::horizontal);
    const std::vector<PaneView*> panes = tab->panes();
    ASSERT_EQ(panes.size(), 2u);
    for (auto* pane : panes) {
        EXPECT_EQ(PaneEffects::of(*pane), root->paneEffects());
        EXPECT_EQ(LocalAIActions::modelsOf(*pane), &root->localAIModels());
    }
    TabContentView::setPaneFactory({});
    root.reset();
    for (auto* pane : panes) {
        EXPECT_EQ(PaneEffects::of(*pane), nullptr);
        EXPECT_EQ(LocalAIActions::modelsOf(*pane), nullptr);
    }
    // The private switch and Clear run each pane's hooks: there are none left to run.
    PaneView* first = panes.front();
    first->togglePrivateSession();
    EXPECT_TRUE(first->isPrivate());
    first->togglePrivateSession();
    first->clearAll();
    EXPECT_FALSE(first->isPrivate());
    tab.reset();
    Testing::spinFor(std::chrono::milliseconds(50));
}

}  // namespace
}  // namespace Ombry
