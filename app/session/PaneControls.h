// What the application's features ask of a shown pane, without its widget's class: its workspace
// pane (session, name, privacy), its terminal surface, its toasts and spoken alerts, and the
// guarded ways a command reaches its prompt. Implemented by the pane's view; features above the
// session take this, so they need not know the pane, tab or window widgets. Main thread only.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "OmbryLibrary/ssh/SSHTarget.h"
#include "TermMux/workspace/WorkspacePane.h"

class QWidget;

namespace TermSession {
class TerminalSurfaceSession;
}

namespace Ombry {

struct PaneEffects;

class PaneControls {
  public:
    virtual ~PaneControls() = default;

    // The workspace pane shown; only while hasModel() (a closed pane's view may linger).
    virtual TermMux::WorkspacePane& model() const = 0;
    virtual bool hasModel() const = 0;
    TermMux::PaneSession& session() const { return model().session(); }
    // The pane effects the pane was handed; null when none or their owner went. Hold them for
    // the call only.
    virtual std::shared_ptr<const PaneEffects> paneEffects() const = 0;
    bool isPrivate() const { return model().isPrivate(); }

    // The pane's own widget (to place things over it or parent a dialog to it).
    virtual QWidget& widget() = 0;
    // Its terminal surface, and the surface's terminal session (null for a surface that is no
    // terminal view).
    virtual QWidget* surface() const = 0;
    virtual TermSession::TerminalSurfaceSession* surfaceSession() const = 0;

    virtual QString title() const = 0;
    virtual QString displayName() const = 0;
    virtual bool isAtEmptyLocalPrompt() const = 0;

    virtual void showToast(const QString& text) = 0;
    // Speaks a sentence for the pane (an accessibility alert).
    virtual void announce(const QString& text) = 0;
    virtual void focusSurface() = 0;
    virtual bool surfaceHasFocus() const = 0;

    // Types the text at a ready prompt (never Return); otherwise the refusal alert.
    virtual void insertCommandAtPrompt(const std::string& text) = 0;
    // Replaces the prompt's command line; otherwise a toast and false.
    virtual bool replaceCommandLine(const std::string& text) = 0;
    // The clipboard paste.
    virtual void paste() = 0;
    // Whether a tab lays the pane out (a pane between tabs is in none).
    virtual bool isInTab() const = 0;
    // Runs the terminal editor program on the file in a split below the pane; completion gets its
    // exit status. False when refused: no tab, an editor split already, a program that cannot run.
    virtual bool openEditorSplit(const std::string& path, const std::string& program,
                                 std::function<void(std::int32_t status)> completion) = 0;
    // The short alert sound of a refused action.
    virtual void beep() const = 0;
    // Hides the sticky command header until the next frame shows it again.
    virtual void hideStickyHeader() = 0;
    // Tells the pane's tab that its title or spoken label may have changed.
    virtual void metadataChanged() = 0;
    // Sets the pane's title (the window's follows it) until its program sets one.
    virtual void setTitle(const QString& title) = 0;
    // Runs the pane's launch again in its place in its tab (an ssh pane's session starts ssh
    // again); the pane that now runs it, null when it could not or the pane is in no tab.
    virtual PaneControls* restartInTab() = 0;
    // The exit banner (Restart, Close) over the pane for its program's end; none in no tab.
    virtual void showExitBannerInTab(std::int32_t status) = 0;
    // A pane running the target to the right of the focused pane of this pane's tab, each half,
    // out of zoom; false, after a beep, when it cannot be made, and false in no tab.
    virtual bool splitRemotePane(const OmbryLibrary::SSHTarget& target) = 0;
    // Tells the pane's window that the pane's host tint changed, so its tab's badge is redrawn.
    virtual void hostTintChanged() = 0;
    // Forgets what the typed-text expander has seen (the command line was changed from outside).
    virtual void resetTypedExpansion() = 0;
    // Whether the tab that lays the pane out shows it and focuses it.
    virtual bool isFocusedInTab() const = 0;
    // The focus revision of the pane's tab (bumped on every focus change); 0 in no tab.
    virtual std::uint64_t tabFocusRevision() const = 0;
};

}  // namespace Ombry
