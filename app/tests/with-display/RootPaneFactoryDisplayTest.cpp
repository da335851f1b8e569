// The application's pane factory installed as the program's entry installs it: every pane it
// builds holds the root's own pane effects and reaches the root's models, and a pane that
// outlives the root holds none, so its actions reach nothing that went with the root; each
// pane's shell is given the root's editor socket and the socket of the root's agent bridge.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "OmbryLibrary/tests/support/ScopedEnvironment.h"
#include "TermEngine/engine/TerminalEngine.h"
#include "app/entry/ApplicationRoot.h"
#include "app/pane/LocalAIActions.h"
#include "app/session/OmbrySession.h"
#include "app/session/PaneEffects.h"
#include "app/tabs/TabContentView.h"
#include "app/tabs/TerminalPaneFactory.h"
#include "app/tests/support/QtApp.h"
#include "app/tests/support/TestWorkspace.h"

using OmbryLibrary::LayoutAxis;

namespace Ombry {
namespace {

TEST(RootPaneFactoryDisplayTest, ItsPanesHoldTheRootsEffectsUntilTheRootGoes) {
    Testing::qtApp();
    auto root = std::make_unique<ApplicationRoot>();
    installTerminalPaneFactory(Ombry::Testing::testTabServices(), root->highlights(),
                               root->paneEffects());
    std::unique_ptr<TabContentView> tab(TabContentView::open(
        Ombry::Testing::testTabServices(), Ombry::Testing::testWorkspace(), {}, {640, 400}));
    tab->splitFocusedPane(LayoutAxis::horizontal);
    const std::vector<PaneView*> panes = tab->panes();
    ASSERT_EQ(panes.size(), 2u);
    for (auto* pane : panes) {
        EXPECT_EQ(PaneEffects::of(*pane), root->paneEffects());
        EXPECT_EQ(LocalAIActions::modelsOf(*pane), &root->localAIModels());
    }
    Ombry::Testing::testTabServices().stopMakingPanes();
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

// The variables of the pane's shell that name the two sockets and the editor's token.
struct BridgeVariables {
    std::optional<std::string> editorSocket, editorToken, agentSocket;
};

BridgeVariables bridgeVariablesOf(PaneView& pane) {
    const auto& environment =
        dynamic_cast<const OmbrySession&>(pane.session()).launch().environment;
    const auto named = [&](const char* name) -> std::optional<std::string> {
        const auto found = environment.find(name);
        if (found == environment.end()) return std::nullopt;
        return found->second;
    };
    return {named("OMBRY_SOCKET"), named("OMBRY_TOKEN"), named("OMBRY_MCP_SOCKET")};
}

// While the root's editor server listens, a new pane's shell holds its socket and token; the
// agent socket is that of the root's own broker, and once the shut-down steps stopped both, the
// next pane's shell is given no editor socket and a broker made anew, never the stopped one.
TEST(RootPaneFactoryDisplayTest, ItsPanesShellsAreGivenTheRootsEditorSocketAndAgentBridge) {
    Testing::qtApp();
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    OmbryLibrary::Testing::ScopedEnvironment environment;
    environment.set("XDG_RUNTIME_DIR", runtime.path().toStdString());
    auto root = std::make_unique<ApplicationRoot>();
    root->startEditorServer();
    ASSERT_TRUE(root->editorServer().isListening());
    const auto broker = root->agentBridge().broker();
    ASSERT_TRUE(broker);
    installTerminalPaneFactory(root->tabServices(), root->highlights(), root->paneEffects(),
                               root->sessionServices());
    std::unique_ptr<TabContentView> tab(
        TabContentView::open(root->tabServices(), root->workspace(), {}, {640, 400}));
    const auto first = bridgeVariablesOf(*tab->focused());
    EXPECT_EQ(first.editorSocket, root->editorServer().socketPath().string());
    EXPECT_EQ(first.editorToken, root->editorServer().token());
    EXPECT_EQ(first.agentSocket, broker->socketPath());
    // What the pane hands on (an archive) is masked with the same token.
    ASSERT_TRUE(root->paneEffects()->editorBridgeToken);
    EXPECT_EQ(root->paneEffects()->editorBridgeToken(), root->editorServer().token());

    root->revokeAgentGrants();
    root->stopAgentBroker();
    root->stopEditorServer();
    tab->splitFocusedPane(LayoutAxis::horizontal);
    const auto after = bridgeVariablesOf(*tab->focused());
    EXPECT_FALSE(after.editorSocket);
    EXPECT_FALSE(after.editorToken);
    ASSERT_TRUE(after.agentSocket);
    EXPECT_NE(*after.agentSocket, broker->socketPath());
    EXPECT_TRUE(std::filesystem::exists(*after.agentSocket));
    EXPECT_FALSE(std::filesystem::exists(broker->socketPath()));

    root->tabServices().stopMakingPanes();
    tab.reset();
    root.reset();
    Testing::spinFor(std::chrono::milliseconds(50));
}

}  // namespace
}  // namespace Ombry
