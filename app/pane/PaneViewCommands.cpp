// The pane view's command-line operations (insert, replace, edit, paste the original text) and
// its menu actions (copy, select all, folds, clear, private session, rename).
#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>

#include "TermView/view/TerminalSurfaceView.h"
#include "app/ai/CommandHoverController.h"
#include "app/editor/SplitEditorController.h"
#include "app/menu/MenuModel.h"
#include "app/pane/ClipboardPaste.h"
#include "app/pane/DirectoryStaging.h"
#include "app/pane/FixLastCommandController.h"
#include "app/pane/LocalAIActions.h"
#include "app/pane/PaneContextMenu.h"
#include "app/pane/PaneMenu.h"
#include "app/pane/PaneView.h"
#include "app/profile/AppDefaults.h"
#include "app/screenshot/PaneScreenshotMode.h"
#include "app/session/LastPublicCommand.h"
#include "app/session/PaneEffects.h"

namespace Ombry {
namespace {

// Runs a pane's menu actions and the operations that touch its command line. Actions arrive as
// names: one table maps each name to a function on the pane, and menuActions, respondsTo and
// perform read that same table, so an entry there makes an action known to all three. Insertion
// and replacement share one gate, typeAtReadyPrompt, which types only at a prompt on the normal
// screen, and each answers a refusal in its own way. Clearing and switching privacy both also
// withdraw the agent's share through an optional hook.
TermView::TerminalSurfaceView* surfaceTerminalView(QWidget* surface) {
    return qobject_cast<TermView::TerminalSurfaceView*>(surface);
}

// The actions a pane answers, by menu action name.
const std::map<std::string, std::function<void(PaneView&)>, std::less<>>& paneActions() {
    // Built once, on the first call, and shared by all panes, so the entries capture nothing and
    // get their pane as an argument. The transparent std::less<> lets find and contains take a
    // std::string_view without building a std::string.
    static const std::map<std::string, std::function<void(PaneView&)>, std::less<>> table = {
        {"copy:", [](PaneView& p) { p.copy(); }},
        {"selectAll:",
         [](PaneView& p) {
             // The cast gives null for a missing surface or another kind of widget, and the action
             // then does nothing.
             if (auto* view = surfaceTerminalView(p.surface())) view->selectAll();
         }},
        {"foldAllOutputs:", [](PaneView& p) { PaneContextMenu::of(p).foldAllOutputs(); }},
        {"unfoldAllOutputs:", [](PaneView& p) { PaneContextMenu::of(p).unfoldAllOutputs(); }},
        {"clearAll:", [](PaneView& p) { p.clearAll(); }},
        {"togglePrivateSession:", [](PaneView& p) { p.togglePrivateSession(); }},
        {"editCommandLine:", [](PaneView& p) { p.editCommandLine(); }},
        {"editCommandLineInSplit:",
         [](PaneView& p) { SplitEditorController::editCommandLineInSplit(p); }},
        {"paste:", [](PaneView& p) { p.paste(); }},
        {"pasteOriginal:", [](PaneView& p) { p.pasteOriginal(); }},
        {"renamePane:", [](PaneView& p) { PaneMenu::rename(&p); }},
        {"stagePreviousDirectory:",
         [](PaneView& p) { DirectoryStaging::stageStep(p, DirectoryStaging::Direction::back); }},
        {"stageNextDirectory:",
         [](PaneView& p) { DirectoryStaging::stageStep(p, DirectoryStaging::Direction::forward); }},
        {"toggleScreenshotMode:", [](PaneView& p) { p.screenshotMode().toggle(); }},
        {"scrollToPreviousPrompt:",
         [](PaneView& p) {
             if (auto* view = surfaceTerminalView(p.surface())) view->scrollToPreviousPrompt();
         }},
        {"scrollToNextPrompt:",
         [](PaneView& p) {
             if (auto* view = surfaceTerminalView(p.surface())) view->scrollToNextPrompt();
         }},
        {"explainLastError:", [](PaneView& p) { LocalAIActions::explainLastError(p); }},
        {"summarizeLastOutput:", [](PaneView& p) { LocalAIActions::summarizeLastOutput(p); }},
        {"shareLastOutputWithAgent:",
         [](PaneView& p) {
             // Both the effects object and the function in it may be absent; calling an empty
             // std::function would throw.
             if (const auto effects = PaneEffects::of(p);
                 effects && effects->shareLastOutputWithAgent)
                 effects->shareLastOutputWithAgent(p);
         }},
        {"fixLastCommand:", [](PaneView& p) { FixLastCommandController().fixLastCommand(p); }},
        {"screenshotCopy:", [](PaneView& p) { p.screenshotMode().exports().copyImage(); }},
        {"screenshotSave:", [](PaneView& p) { p.screenshotMode().exports().saveImage(); }},
        {"screenshotCopyPlain:",
         [](PaneView& p) { p.screenshotMode().exports().copyText(ScreenshotTextFormat::plain); }},
        {"screenshotCopyMarkdown:",
         [](PaneView& p) {
             p.screenshotMode().exports().copyText(ScreenshotTextFormat::markdown);
         }},
        {"screenshotCopyHTML:",
         [](PaneView& p) { p.screenshotMode().exports().copyText(ScreenshotTextFormat::html); }},
    };
    return table;
}

}  // namespace

// Only reports the answer and copies nothing itself. Cancel is the one button with the reject
// role, so Escape counts as Cancel and gives false.
bool PaneView::askCopyForReview(QWidget* parent, const QString& message, const QString& details) {
    QMessageBox alert(QMessageBox::Warning, QStringLiteral("Ombry"), message, QMessageBox::NoButton,
                      parent);
    alert.setInformativeText(details);
    alert.addButton(QObject::tr("Cancel"), QMessageBox::RejectRole);
    QPushButton* copy = alert.addButton(QObject::tr("Copy for Review"), QMessageBox::AcceptRole);
    alert.exec();
    return alert.clickedButton() == copy;
}

// Calls type only when the pane is at a prompt, has a session and is not on the alternate screen,
// where the text would reach a full-screen program. The tests run left to right, so terminal is
// known to be set before it is used and type comes last. False means either that a test failed or
// that type itself refused; callers can't tell which.
bool PaneView::typeAtReadyPrompt(
    const std::function<bool(TermSession::TerminalSurfaceSession&)>& type) {
    if (isVisible()) focusSurface();
    // Comes before the tests, so the expander gets this empty input even when nothing is typed
    // afterwards.
    feedExpander({TypedInput::Kind::other, {}});
    auto* terminal = surfaceSession();
    if (!model().atPrompt || !terminal || terminal->isAlternateScreenActive() || !type(*terminal))
        return false;
    if (auto* view = surfaceTerminalView(surface_)) view->requestRender();
    return true;
}

// A refused text is not lost: if the alert answers true, it goes to the clipboard, read as UTF-8.
void PaneView::insertCommandAtPrompt(const std::string& text) {
    if (typeAtReadyPrompt([&](auto& terminal) { return terminal.insertCommand(text); })) return;
    if (insertionRefusalAlert(this, tr(insertionRefusedMessage), tr(insertionRefusedInformation)))
        QGuiApplication::clipboard()->setText(QString::fromStdString(text));
}

// Unlike an insertion, a refused replacement leaves the clipboard alone; the caller learns of it
// from the result.
bool PaneView::replaceCommandLine(const std::string& text) {
    if (typeAtReadyPrompt([&](auto& terminal) { return terminal.replaceCommandLine(text); }))
        return true;
    showToast(tr(replacementRefusedToast));
    return false;
}

void PaneView::editCommandLine() {
    auto* terminal = surfaceSession();
    const auto effects = PaneEffects::of(*this);
    // The hook is tested before the line is read, so nothing is read without an editor to open. An
    // empty command line still opens the editor, because the test on line asks whether there is a
    // value, not whether it has characters. Whatever fails ends at the beep and the toast.
    if (model().atPrompt && terminal && !terminal->isAlternateScreenActive() && effects &&
        effects->openCommandEditor) {
        if (const auto line = terminal->promptCommandLine()) {
            effects->openCommandEditor(*this, *line);
            return;
        }
    }
    beep();
    showToast(tr(editCommandLineRefusedToast));
}

void PaneView::paste() {
    pasteFromClipboard(*this, false);
}

void PaneView::pasteOriginal() {
    pasteFromClipboard(*this, true);
}

void PaneView::copy() {
    if (screenshot_->isOn()) {
        screenshot_->exports().copyImage();
        return;
    }
    if (auto* view = surfaceTerminalView(surface_)) view->copySelection();
}

void PaneView::clearAll() {
    // The share is revoked first and stays revoked even if the view then refuses to clear. Without
    // a terminal view the call ends with no toast.
    if (const auto effects = PaneEffects::of(*this); effects && effects->revokeAgentShare)
        effects->revokeAgentShare(*this);
    auto* view = surfaceTerminalView(surface_);
    if (view && !view->clearScreen()) showToast(tr(clearRefusedToast));
}

void PaneView::togglePrivateSession() {
    // Taken before the flag changes; the steps below use this value for the new state.
    const bool nowPrivate = !isPrivate();
    session().setPrivate(nowPrivate);
    const auto effects = PaneEffects::of(*this);
    if (effects && effects->revokeAgentShare) effects->revokeAgentShare(*this);
    if (onTitleChange)
        onTitleChange(nowPrivate ? localizedTitle("Menu", "Private Session")
                                 : QStringLiteral("Ombry"));
    auto* view = surfaceTerminalView(surface_);
    // Copying on selection is off in a private session whatever the preference says. On the way
    // back the preference is read again, and an unset one counts as false.
    if (view)
        view->setCopiesOnSelect(!nowPrivate &&
                                AppDefaults::shared().boolean("copyOnSelect").value_or(false));
    // Going private drops what the pane still holds or shows of earlier work. Leaving private mode
    // skips this block and restores none of it.
    if (nowPrivate) {
        model().directoryHistory.clear();
        if (auto* hover = CommandHoverController::of(*this)) hover->hide();
        LastPublicCommand::of(*this).clear();
        LocalAIActions::closePanelOf(*this);
        screenshot_->setMode(false);
        if (effects && effects->paneTurnedPrivate) effects->paneTurnedPrivate(*this);
        if (view) view->requestRender();
    }
    // The accessibility label depends on isPrivate(), so the change is announced only after the
    // flag is set.
    QAccessibleEvent changed(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
    showToast(tr(nowPrivate ? privateOnToast : privateOffToast));
    if (onMetadataChange) onMetadataChange(this);
}

std::set<std::string> PaneView::menuActions() {
    std::set<std::string> actions;
    for (const auto& [name, action] : paneActions()) actions.insert(name);
    return actions;
}

bool PaneView::respondsTo(std::string_view action) const {
    return paneActions().contains(action);
}

// Only the two toggles carry a check mark; other names, known or not, get the default state.
MenuItemState PaneView::validate(std::string_view action) {
    MenuItemState state;
    if (action == "togglePrivateSession:") state.checked = isPrivate();
    if (action == "toggleScreenshotMode:") state.checked = screenshot_->isOn();
    return state;
}

void PaneView::perform(std::string_view action, int) {
    if (const auto found = paneActions().find(action); found != paneActions().end())
        found->second(*this);
}

}  // namespace Ombry
