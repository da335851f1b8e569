// The application's launch services with the settings file in place: the configuration starts
// (first-run migration, load, apply, watch) at its launch step, the main menu is built and
// adopted by the configuration (with the targets of the highlight and user-action items), the
// highlight rules are read at launch and on activation, the shortcuts overlay watches for the
// Command hold, the desktop integration (attention, notifications, the activity item) starts
// and the application's folder service takes its name on the session bus, and the editor socket
// listens from launch to the last step of shut-down; the other services are not part of this
// build yet.
#pragma once

#include "app/agent/AgentSocketRouting.h"
#include "app/agent/KettrinPaneUsagePanel.h"
#include "app/agent/TerminalMCPActivityPanel.h"
#include "app/agent/TerminalMCPBrokerShared.h"
#include "app/agent/TerminalMCPController.h"
#include "app/ai/LocalModelPanel.h"
#include "app/desktop/ApplicationService.h"
#include "app/desktop/DesktopIntegration.h"
#include "app/desktop/FolderTab.h"
#include "app/desktop/MenuBarActivity.h"
#include "app/editor/EditRequestRouting.h"
#include "app/editor/EditorServer.h"
#include "app/editor/TextEditorWindow.h"
#include "app/entry/AppDelegate.h"
#include "app/entry/AppServices.h"
#include "app/entry/SecureKeyboardEntry.h"
#include "app/files/FilesPanel.h"
#include "app/history/HistoryPrivacyPanel.h"
#include "app/library/PromptEntry.h"
#include "app/menu/MainMenuController.h"
#include "app/menu/MenuDispatcher.h"
#include "app/menu/MenuTarget.h"
#include "app/menu/ShortcutsOverlay.h"
#include "app/quick/OpenQuickTerminalIntent.h"
#include "app/quick/QuickTerminalController.h"
#include "app/quick/QuickTerminalHotKey.h"
#include "app/persistent/PersistentTerminalController.h"
#include "app/quick/QuickTerminalTargets.h"
#include "app/remote/SSHTmuxPreviewPanel.h"
#include "app/settings/AppActions.h"
#include "app/settings/AppConfiguration.h"
#include "app/settings/AppHighlights.h"
#include "app/settings/AutoFoldSettingsPanel.h"
#include "app/settings/ConfigurationWindow.h"
#include "app/settings/RemoteSettingsPanel.h"
#include "app/tabs/LayoutCommands.h"
#include "app/timeline/TimelinePanel.h"

namespace Ombry {

class ConfigurationAppServices final : public AbsentAppServices {
  public:
    void startConfiguration() override { AppConfiguration::shared().start(); }
    // The editor socket, with its request handler set before it listens.
    void startEditorServer() override {
        EditorServer::shared().setOnRequest(routeEditRequest);
        EditorServer::shared().setOnAgentRequest(routeAgentSocketRequest);
        EditorServer::shared().start();
    }
    void stopEditorServer() override { EditorServer::shared().stop(); }
    void flushEditorRecovery() override { TextEditorWindow::flushPendingRecovery(); }
    void installMainMenu() override {
        // "Settings…" opens the settings window.
        static MenuTarget settings(
            {{"show:", [](int) { ConfigurationWindow::shared().showWindow(); }}});
        MenuDispatcher::shared().registerTarget("AppConfiguration.Target", &settings);
        // "History & Privacy…" opens the history panel.
        MenuDispatcher::shared().registerTarget(HistoryPrivacyPanel::Target::name,
                                                &HistoryPrivacyPanel::Target::shared());
        // "Auto-Fold Long Outputs…" and "Local Prediction Model…" open their panels.
        static MenuTarget autoFold({{"open:", [](int) { AutoFoldMenuTarget::shared().open(); }}});
        MenuDispatcher::shared().registerTarget("AutoFoldMenuTarget", &autoFold);
        static MenuTarget localModel(
            {{"show:", [](int) { LocalModelPanel::shared().showPanel(); }}});
        MenuDispatcher::shared().registerTarget("LocalModelPanel.Target", &localModel);
        // Items naming the delegate as their target go down the responder chain to it.
        static MenuTarget delegate([] {
            MenuTarget::Actions actions;
            for (const auto& action : AppDelegate::menuActions())
                actions[action] = [action](int tag) { MenuDispatcher::shared().send(action, tag); };
            return actions;
        }());
        MenuDispatcher::shared().registerTarget("AppDelegate", &delegate);
        AppHighlights::shared().registerMenuTarget();
        AppActions::registerMenuTarget();
        TerminalMCPActivityPanel::registerMenuTarget();
        KettrinPaneUsagePanel::registerMenuTarget();
        RemoteSettingsPanel::registerMenuTarget();
        SSHTmuxPreviewPanel::registerMenuTarget();
        FilesPanel::registerMenuTarget();
        TimelinePanel::registerMenuTarget();
        registerQuickTerminalTargets();
        MenuDispatcher::shared().registerTarget(PersistentTerminalController::targetName,
                                                &PersistentTerminalController::shared());
        MainMenuController::shared().install(AppConfiguration::shared());
        // The pane menu's swap and move-to-tab items are the layout tools'.
        LayoutCommands::installPaneMenuActions();
        installPromptEntry();
        TerminalMCPController::installRevocations();
    }
    void startMenuBarActivity() override {
        installDesktopIntegration();
        MenuBarActivity::shared().start();
    }
    void registerFinderService() override {
        static ApplicationService service(openFolderTab);
        OpenQuickTerminalIntent::registerAction();
        service.registerOn(QDBusConnection::sessionBus());
    }
    void revokeAgentGrants() override { TerminalMCPController::revokeAllGrants(); }
    void stopAgentBroker() override { TerminalMCPBrokerShared::stop(); }
    void enableQuickTerminalHotKey() override {
        try {
            QuickTerminalHotKey::shared().enable();
        } catch (const QuickTerminalHotKey::Failure&) {
            // Recorded: the menu offers a retry.
        }
    }
    void finishHotKeyActivation() override {
        QuickTerminalHotKey::shared().applicationDidBecomeActive();
    }
    bool quickTerminalExists() const override { return QuickTerminalController::shared().exists(); }
    void unregisterHotKey() override { QuickTerminalHotKey::shared().terminate(); }
    void closeQuickTerminal() override { QuickTerminalController::shared().close(); }
    void installSecureInputObservers() override { SecureKeyboardEntry::installObservers(); }
    void reloadHighlights(bool force) override { AppHighlights::shared().reload(force); }
    void installShortcutsOverlay() override {
        ShortcutsOverlay::shared().install([] { return MainMenuController::shared().bar().get(); });
    }
};

}  // namespace Ombry
