// What a pane's events and actions do in features built elsewhere: the attention center, the
// agent bridge, ghost-text prediction, the directory history, the remote reconnect logic, the
// models behind the AI actions, and the command editor and library behind the prompt. Each is one
// hook the feature fills in; an empty hook does nothing (the feature is not in this build). One set
// belongs to the composition root, which fills it and hands it to every pane its pane factory
// builds; a pane holds it weakly, so a pane that outlives the root reaches none. The pane view
// keeps the reference (of and handTo are defined beside it, in app/pane/PaneEffects.cpp). Main
// thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "TermMux/workspace/SplitLayout.h"
#include "TermSession/session/CommandLog.h"

namespace OmbryLibrary {
struct SavedCommand;
class UserActionsFile;
}  // namespace OmbryLibrary

namespace Ombry {

class AIAnswerPanels;
class HostEnvironments;
struct LocalAIModels;
class OptionsPanels;
class OutputSecretScans;
class PaneControls;
class PaneView;
class TabbedWindow;

struct PaneEffects {
    // A command started: withdraw a shown ghost-text proposal.
    std::function<void(PaneView&)> withdrawGhostText;
    // Clear and the private switch: revoke the agent bridge's share grant bound to the pane and
    // close its command proposal under review.
    std::function<void(PaneControls&)> revokeAgentShare;
    // "Hide and Exclude Last Output": revoke the share grant of that command of the pane.
    std::function<void(PaneControls&, const TermSession::CommandLog::Clock::time_point& started)>
        revokeAgentShareOfCommand;
    // The pane turned private: drop its AI answers, agent status, directory history and pending
    // ghost-text proposal.
    std::function<void(PaneControls&)> paneTurnedPrivate;
    // A command finished in a pane whose events are allowed (long-command notifications).
    std::function<void(PaneView&, const TermSession::CommandLog::Entry&)> commandFinished;
    // A program notification of an allowed pane.
    std::function<void(PaneView&, const std::string& title, const std::string& body)> notification;
    // The pane's program ended: true when the remote reconnect logic takes over.
    std::function<bool(PaneControls&, int code, double elapsed)> reconnectTakesExit;
    // The models the AI actions (Explain Error, Summarize Output, Fix Last Command) ask, kept by
    // whoever fills the hook for as long as this set lives; empty or null: none, so no backend.
    std::function<const LocalAIModels*()> aiModels;
    // The open answer panels of the AI actions, kept by whoever fills the hook for as long as
    // this set lives; empty or null: a panel is shown without being kept.
    std::function<AIAnswerPanels*()> answerPanels;
    // The open options panels of the command hover, kept by whoever fills the hook for as long
    // as this set lives; empty or null: the hover's button opens none.
    std::function<OptionsPanels*()> optionsPanels;
    // The program's scans of last outputs for secrets, kept by whoever fills the hook for as long
    // as this set lives; empty or null: no output is scanned.
    std::function<OutputSecretScans*()> outputSecretScans;
    // The host environments a pane's reported host is looked up in, kept by whoever fills the
    // hook for as long as this set lives; empty or null: a reported host has none.
    std::function<HostEnvironments*()> hostEnvironments;
    // "Share Last Output with Agent…": the agent bridge's review of the pane's last output.
    std::function<void(PaneControls&)> shareLastOutputWithAgent;
    // The editor socket's token, masked in every output a pane hands on; empty hook: none.
    std::function<std::string()> editorBridgeToken;
    // The user actions file (actions.toml) the context menu offers; empty or null: none.
    std::function<OmbryLibrary::UserActionsFile*()> userActions;
    // Edit Command Line: opens the command editor on the prompt's line; empty: no editor in this
    // build (the menu item is not offered and the action refuses).
    std::function<void(PaneView&, const std::string& line)> openCommandEditor;
    // Save Last Command: saves into the command library, false when it could not; empty: the
    // library is not available and the item is hidden.
    std::function<bool(const OmbryLibrary::SavedCommand&)> saveToLibrary;

    // The layout tools' moves of a pane: the pane menu's Move To items, the pane's accessibility
    // actions and arrange mode's To Tab and To Window; an empty hook leaves its items disabled.
    struct LayoutActions {
        std::function<void(PaneView&)> moveToNewTab;
        std::function<void(PaneView&)> moveToNewWindow;
        std::function<void(PaneView&, TermMux::SplitDirection)> swap;
        std::function<void(PaneView&, TabbedWindow&)> moveToTab;
    };
    LayoutActions layoutActions;

    // The set the pane was handed; null when it was handed none or the set's owner went. Hold it
    // for the call only.
    static std::shared_ptr<const PaneEffects> of(const PaneView& pane);
    // Hands the set to the pane, which keeps a weak reference (a later set replaces it).
    static void handTo(PaneView& pane, const std::shared_ptr<const PaneEffects>& effects);
    // The layout moves of the pane's set; all empty without a pane or a set.
    static LayoutActions layoutActionsOf(const PaneView* pane);
};

}  // namespace Ombry
