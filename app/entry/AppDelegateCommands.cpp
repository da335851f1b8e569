// The delegate's application-wide commands: new window, quit, the five toggles with their check
// marks, and the choice of the window a reopened tab returns to.
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <functional>
#include <map>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "TermView/view/TerminalSurfaceView.h"
#include "app/ai/AIAnswerPanel.h"
#include "app/editor/EditorWindows.h"
#include "app/entry/AppDelegate.h"
#include "app/entry/PreferredTerminalWindow.h"
#include "app/entry/SecureKeyboardEntry.h"
#include "app/library/LibraryPanel.h"
#include "app/pane/PaneView.h"
#include "app/pane/TerminalReadingSheet.h"
#include "app/profile/AppDefaults.h"
#include "app/settings/AppConfiguration.h"
#include "app/tabgroup/TabGroupWindow.h"
#include "app/tabs/TabContentView.h"
#include "app/window/TerminalWindow.h"
#include "platform/defaults/UserDefaults.h"

namespace Ombry {

namespace {

using OmbryLibrary::ConfigurationKey;
using OmbryLibrary::ConfigurationValue;

// Each toggle's key and the value it takes while the key holds no Bool.
constexpr const char* secureKeyboardEntryKey = "secureKeyboardEntry";
constexpr bool secureKeyboardEntryUnset = false;
constexpr const char* explainOnHoverKey = "explainOnHover";
constexpr bool explainOnHoverUnset = true;
// With nothing stored, these two count as on, so the first toggle writes false.
constexpr bool bidiUnset = true;
constexpr bool remoteClipboardUnset = true;
constexpr bool notificationContentUnset = false;

// A toggle's setting in the user defaults, and the value it takes while the key holds no Bool.
struct ToggleSetting {
    // The menu action's name, colon included. A view is enough because the table fills it from
    // string literals, which live as long as the program.
    std::string_view action;
    // An owned copy, since defaultsKeyOf returns a temporary string that a view would outlive.
    std::string key;
    bool unset;
};

std::string defaultsKeyOf(ConfigurationKey::Case name) {
    return std::string(ConfigurationKey(name).defaultsKey());
}

// Joins each toggle action to its key and unset value, so the check mark and the toggle itself
// read the same setting. Built on the first call and kept until exit, so references into it stay
// valid.
const std::vector<ToggleSetting>& toggleSettings() {
    static const std::vector<ToggleSetting> table = {
        {"toggleSecureInput:", secureKeyboardEntryKey, secureKeyboardEntryUnset},
        {"toggleExplainOnHover:", explainOnHoverKey, explainOnHoverUnset},
        {"toggleBidi:", defaultsKeyOf(ConfigurationKey::bidi), bidiUnset},
        {"toggleRemoteClipboard:", defaultsKeyOf(ConfigurationKey::remoteClipboard),
         remoteClipboardUnset},
        {"toggleNotificationContent:", defaultsKeyOf(ConfigurationKey::notificationContent),
         notificationContentUnset},
    };
    return table;
}

const ToggleSetting& toggleSetting(std::string_view action) {
    for (const auto& toggle : toggleSettings())
        if (toggle.action == action) return toggle;
    // Reached only when a caller's literal has no entry in the table, so renaming a toggle action
    // means changing the table, the toggle method and the delegate's action map together.
    throw std::logic_error("no such toggle");
}

// A stored Bool wins over the unset value: explainOnHover reads true with nothing stored, but
// false once false is stored.
bool isOn(OmbryDefaults::UserDefaults& defaults, const ToggleSetting& toggle) {
    return defaults.boolean(toggle.key).value_or(toggle.unset);
}

using DelegateAction = std::function<void(AppDelegate&)>;

// The library's tab over the key terminal window; nothing in a build without the library panel.
void showLibrary(AppDelegate& delegate, OmbryLibrary::LibraryTab tab) {
    if (auto* library = delegate.libraryPanel()) library->showOverTerminalWindow(tab);
}

// "Read Terminal Screen…": the focused pane of the key window, when that is a terminal window.
void readFocusedTerminalScreen(AppDelegate& delegate) {
    // When the key window is not one of the delegate's terminal windows, or has no focused pane,
    // nothing is read.
    for (TerminalWindow* window : delegate.windows())
        if (window->isKeyWindow())
            if (PaneView* pane = window->content()->focused())
                TerminalReadingSheet::readScreen(*pane);
}

// The one list of actions the delegate answers: menuActions, respondsTo and perform all read it,
// so an entry added here is registered, accepted and run. The transparent std::less<> lets a
// string_view be looked up without first building a std::string.
const std::map<std::string, DelegateAction, std::less<>>& delegateActions() {
    static const std::map<std::string, DelegateAction, std::less<>> table = {
        {"newWindow:", [](AppDelegate& d) { d.openNewWindow(); }},
        {"terminate:", [](AppDelegate& d) { d.terminate(); }},
        {"toggleSecureInput:", [](AppDelegate& d) { d.toggleSecureInput(); }},
        {"toggleExplainOnHover:", [](AppDelegate& d) { d.toggleExplainOnHover(); }},
        {"toggleBidi:", [](AppDelegate& d) { d.toggleBidi(); }},
        {"toggleRemoteClipboard:", [](AppDelegate& d) { d.toggleRemoteClipboard(); }},
        {"toggleNotificationContent:", [](AppDelegate& d) { d.toggleNotificationContent(); }},
        {"showCommands:", [](AppDelegate& d) { showLibrary(d, OmbryLibrary::LibraryTab::commands); }},
        {"showHistory:", [](AppDelegate& d) { showLibrary(d, OmbryLibrary::LibraryTab::history); }},
        {"showShortcuts:",
         [](AppDelegate& d) { showLibrary(d, OmbryLibrary::LibraryTab::shortcuts); }},
        {"readFocusedTerminalScreen:", [](AppDelegate& d) { readFocusedTerminalScreen(d); }},
        {"showEditorRecovery:",
         [](AppDelegate& d) {
             if (EditorWindows* editors = d.textEditors())
                 editors->showRecoveryBrowser(d.editorWindows());
         }},
        {"newAgentProposalWindow:", [](AppDelegate& d) { d.openAgentProposalWindow(); }},
        {"reviewAgentProposal:", [](AppDelegate& d) { d.reviewAgentProposal(); }},
    };
    return table;
}

bool askShowNotificationContent() {
    QMessageBox alert;
    alert.setText(QStringLiteral("Show terminal content in notifications?"));
    alert.setInformativeText(QStringLiteral(
        "Command text, host names and messages from programs may appear in desktop notifications "
        "or on a locked screen. Known secrets are filtered, but Ombry cannot recognize every "
        "sensitive value. Private sessions still suppress notifications."));
    alert.addButton(QStringLiteral("Keep Generic Notifications"), QMessageBox::RejectRole);
    auto* show = alert.addButton(QStringLiteral("Show Content"), QMessageBox::AcceptRole);
    alert.exec();
    // Only a click on "Show Content" counts as consent; dismissing the alert in another way gives
    // false, and the setting stays off.
    return alert.clickedButton() == show;
}

// Null for a null pane and also for a surface of another class, so callers test the result before
// they use it.
TermView::TerminalSurfaceView* surfaceOf(PaneView* pane) {
    return pane ? qobject_cast<TermView::TerminalSurfaceView*>(pane->surface()) : nullptr;
}

// A toggle's new value into the settings file, alerting on failure; no configuration: nowhere.
void writeToggle(AppConfiguration* configuration, ConfigurationKey key, bool on) {
    if (configuration) configuration->setValue(ConfigurationValue::boolean(on), key, true);
}

}  // namespace

// Collects the names from the action map; at launch they are registered with the menu dispatcher
// as the actions this responder answers.
std::set<std::string> AppDelegate::menuActions() {
    std::set<std::string> actions;
    for (const auto& [name, action] : delegateActions()) actions.insert(name);
    return actions;
}

bool AppDelegate::respondsTo(std::string_view action) const {
    return delegateActions().contains(action);
}

MenuItemState AppDelegate::validate(std::string_view action) {
    MenuItemState state;
    // An action that is not a toggle matches no entry and keeps the default state.
    for (const auto& toggle : toggleSettings())
        if (toggle.action == action) state.checked = isOn(defaults(), toggle);
    return state;
}

// The tag plays no part here, and an unknown action does nothing.
void AppDelegate::perform(std::string_view action, int) {
    if (const auto found = delegateActions().find(action); found != delegateActions().end())
        found->second(*this);
}

// Both pointers are borrowed, so they must outlive their use here; passing null restores the
// fallback for that one alone.
void AppDelegate::setSettings(AppConfiguration* configuration,
                              OmbryDefaults::UserDefaults* defaults) {
    configuration_ = configuration;
    defaults_ = defaults;
}

OmbryDefaults::UserDefaults& AppDelegate::defaults() const {
    return defaults_ ? *defaults_ : AppDefaults::shared();
}

AppConfiguration* AppDelegate::configuration() const {
    return configuration_ ? configuration_ : services_->configuration();
}

void AppDelegate::toggleSecureInput() {
    // Here the name holds the new value, after the flip; in the other toggles it holds the value
    // before it.
    const bool on = !isOn(defaults(), toggleSetting("toggleSecureInput:"));
    // Stored directly in the user defaults, not through the configuration, and before the steps
    // below, so whatever reads the setting during them finds the new value.
    defaults().set(secureKeyboardEntryKey, on);
    // The entry stamps the agent bridge's secure state, revokes its grants and syncs the grab.
    if (auto* entry = services_->secureKeyboardEntry()) entry->didSwitch(on);
    // Answer panels close only on switching on; switching off leaves them alone.
    if (auto* panels = services_->aiAnswerPanels(); on && panels) panels->closeAll();
    // A pane conceals its composition while secure keyboard entry is on.
    for (TerminalWindow* window : windows_)
        for (PaneView* pane : window->content()->panes())
            if (auto* surface = surfaceOf(pane)) surface->layoutCompositionOverlay();
}

void AppDelegate::toggleExplainOnHover() {
    const bool on = isOn(defaults(), toggleSetting("toggleExplainOnHover:"));
    // Nothing is pushed to the panes here; the new value is only stored.
    defaults().set(explainOnHoverKey, !on);
}

void AppDelegate::toggleBidi() {
    const auto& bidi = toggleSetting("toggleBidi:");
    // Goes through the configuration, so the value is read again afterwards instead of assumed.
    // From true, a write that takes effect gives false below; without a configuration it stays
    // true and the panes are handed true again.
    writeToggle(configuration(), ConfigurationKey::bidi, !isOn(defaults(), bidi));
    // Every tracked pane takes the value now in force (the old one when the write failed).
    const bool now = isOn(defaults(), bidi);
    for (TerminalWindow* window : windows_)
        for (PaneView* pane : window->content()->panes())
            if (auto* surface = surfaceOf(pane)) {
                surface->surfaceSession()->setBidiEnabled(now);
                // What is already on screen was drawn under the earlier setting, so the whole
                // surface is drawn again.
                surface->redrawAll();
            }
}

void AppDelegate::toggleRemoteClipboard() {
    const bool on = isOn(defaults(), toggleSetting("toggleRemoteClipboard:"));
    writeToggle(configuration(), ConfigurationKey::remoteClipboard, !on);
}

void AppDelegate::toggleNotificationContent() {
    const bool on = isOn(defaults(), toggleSetting("toggleNotificationContent:"));
    // Only turning content on needs consent. A refusal returns before the write, so the setting
    // and its check mark stay as they were; turning it off never asks.
    if (!on) {
        // A handler set on the delegate replaces the message box, which would otherwise block
        // until answered.
        const auto& ask = confirmNotificationContent;
        if (!(ask ? ask() : askShowNotificationContent())) return;
    }
    writeToggle(configuration(), ConfigurationKey::notificationContent, !on);
}

TerminalWindow* AppDelegate::preferredTerminalWindow(TerminalWindow* excluding,
                                                     const QList<TabbedWindow*>& candidates) const {
    std::vector<TerminalWindow*> terminalCandidates;
    // Candidates of other window classes drop out here; the remaining ones keep their order.
    for (auto* candidate : candidates)
        if (auto* terminal = qobject_cast<TerminalWindow*>(candidate))
            terminalCandidates.push_back(terminal);
    // Gathers the key terminal window, the delegate's windows from oldest to newest and the window
    // to leave out; preferredWindow makes the choice, asking the callback for the facts about a
    // window.
    return preferredWindow<TerminalWindow>(
        terminalCandidates, TerminalWindow::keyTerminalWindow(services_->workspace()), windows_,
        excluding, [](TerminalWindow* window) {
            WindowFacts facts;
            facts.hasSheet = window->attachedSheet() != nullptr;
            facts.visible = window->isVisible();
            facts.miniaturized = window->isMiniaturized();
            auto* group = window->tabGroup();
            auto* selected = group ? group->selectedWindow() : nullptr;
            // False when the window has no tab group or the group has no selected window. A window
            // hidden behind another tab can be invisible itself while this is true.
            facts.groupSelectedVisible = selected && selected->isVisible();
            return facts;
        });
}

}  // namespace Ombry
