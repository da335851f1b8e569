// A pane's view: the terminal surface of one workspace pane with what the application adds
// around it: its title and title bar information, the typed-text and key hooks (abbreviation
// expander, ghost text, line-editing remaps), the guarded ways other features put a command line
// at the prompt, copy, clear and the private-session switch, and what the tab lays over it (the
// dim overlay of unfocused panes, the exit banner, short toasts). The tab's split tree holds the
// workspace panes, and the tab maps each to the view that shows it. The view owns its surface;
// the workspace pane (session, name, colour, command state, folders) is the tab model's: the view
// holds it only from its making until a tab takes it, and again while it moves between tabs, and
// refers to it weakly otherwise. Main thread only.
#pragma once

#include <QPointer>
#include <QWidget>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "TermMux/workspace/WorkspacePane.h"
#include "app/menu/ActionResponder.h"
#include "app/pane/ExitBanner.h"
#include "app/pane/GitBranchSource.h"
#include "app/pane/PaneTitleInfo.h"
#include "app/pane/PasteHooks.h"
#include "app/pane/TypedTextExpander.h"
#include "app/session/PaneControls.h"

class QKeyEvent;
class QLabel;
class QTimer;

namespace TermEngine {
struct StickyCommand;
}

namespace TermSession {
class TerminalSurfaceSession;
}

class QMouseEvent;
namespace TermEngine {
struct TerminalLink;
}

namespace Ombry {

using OmbryLibrary::SSHTarget;
using TermMux::PaneHostEvent;

class PaneEffects;
class PaneScreenshotMode;
class PaneSurfaceView;
class PaneTab;
class StickyHeaderView;

class PaneView final : public QWidget, public ActionResponder, public PaneControls {
    Q_OBJECT
  public:
    using Clock = TermMux::WorkspacePane::Clock;

    // The refusal texts of command insertion and the pane's toasts.
    static constexpr const char* insertionRefusedMessage = "Command could not be inserted safely";
    static constexpr const char* insertionRefusedInformation =
        "Use a ready shell prompt with protected paste for multiple lines. Input may be busy or "
        "disconnected; control characters and commands over 64 KiB are refused. You can "
        "explicitly copy the text for review instead. Nothing was inserted.";
    static constexpr const char* replacementRefusedToast =
        "Command not inserted. Keep the editor open and retry at a ready shell prompt. Unsafe "
        "text or unavailable input is refused.";
    static constexpr const char* editCommandLineRefusedToast =
        "Edit Command Line works at a shell prompt with shell integration";
    static constexpr const char* clearRefusedToast =
        "Clear is unavailable while a full-screen program runs";
    static constexpr const char* privateOnToast =
        "Private session: Ombry history, notifications, AI hover and screenshot export paused. "
        "Your shell may still record history.";
    static constexpr const char* privateOffToast = "Private session off";

    // A view of a new workspace pane around the session.
    PaneView(std::shared_ptr<TermMux::PaneSession> session, QWidget* surface);
    PaneView(std::shared_ptr<TermMux::WorkspacePane> pane, QWidget* surface);
    ~PaneView() override;

    // The workspace pane shown here. Only while it exists: a view whose pane was closed or
    // replaced and that is deleted later must not ask (see hasModel).
    TermMux::WorkspacePane& model() const override;
    bool hasModel() const override { return !model_.expired(); }
    std::shared_ptr<const PaneEffects> paneEffects() const override;
    using PaneControls::session;
    // The workspace pane for a tab that takes this view into its tree; null when the view holds
    // none (a tab owns it already).
    std::shared_ptr<TermMux::WorkspacePane> handOverModel() { return std::move(unplaced_); }
    QWidget& widget() override { return *this; }
    QWidget* surface() const override { return surface_; }
    // The surface's terminal session; null for a surface that is no terminal view.
    TermSession::TerminalSurfaceSession* surfaceSession() const override;
    // Gives the surface the pane's frame at once, shown or not, so its terminal has the grid
    // the pane is shown at (a hidden widget's resize waits until it shows).
    void fitSurfaceToFrame();

    QString title() const override { return title_; }
    void setTitle(const QString& title) override { title_ = title; }
    bool isActivePane() const { return active_; }
    // The focused pane (or the only one) is not dimmed.
    void setActivePane(bool active);
    bool isDimmed() const;
    // Called when the surface gains keyboard focus, and with each new title.
    std::function<void(PaneView*)> onFocus;
    std::function<void(const QString&)> onTitleChange;
    // Asks the pane's tab to refresh this pane's title bar (installed by the tab).
    std::function<void(PaneView*)> onMetadataChange;
    void metadataChanged() override {
        if (onMetadataChange) onMetadataChange(this);
    }

    // ---- Hooks later features fill ----
    // Offered every key before the terminal gets it, in this order; true takes the key.
    std::function<bool(QKeyEvent&)> ghostTextKeys;
    std::function<bool(QKeyEvent&)> lineEditingKeys;
    // What the clipboard paste asks before it sends (the production-host question) and its clock.
    PasteHooks pasteHooks;
    // The application's effects the pane reaches; weak, the root owns them (PaneEffects::handTo).
    std::weak_ptr<const PaneEffects> effects;
    // The typed-text hook: the abbreviation expander (none: typed text goes on unchanged).
    void setExpander(std::shared_ptr<TypedTextExpander> expander) {
        expander_ = std::move(expander);
    }
    // Feeds the expander one input; on an expansion erases and types it through the session's
    // transport. True when the text was handled here.
    bool feedExpander(const TypedInput& input);
    void resetTypedExpansion() override { feedExpander({TypedInput::Kind::other, {}}); }

    // ---- Name and title information ----
    // The pane's name, its colour label and its launch warning are the workspace pane's (model()).
    // Its display name (TermMux::paneDisplayName) with this view's title.
    QString displayName() const override;
    PaneTitleInfo titleInfo(Clock::time_point now);
    // The spoken label of the pane; position: "pane 2 of 3" or none.
    QString accessibilityLabel(const std::optional<QString>& position);
    bool isAtEmptyLocalPrompt() const override;
    using PaneControls::isPrivate;
    // Raised by every user input the surface admits (keys, composed text, pastes, drops).
    std::uint64_t userInputRevision() const { return userInputRevision_; }

    // ---- Command line ----
    // Types the text at the cursor of a ready prompt (never Return); otherwise the modal alert.
    void insertCommandAtPrompt(const std::string& text) override;
    // Replaces the prompt's command line; otherwise the toast and false.
    bool replaceCommandLine(const std::string& text) override;
    void editCommandLine();
    // The clipboard paste, and the same offering the text as copied first.
    void paste() override;
    void pasteOriginal();

    // ---- Pane actions ----
    void copy();
    void clearAll();
    void togglePrivateSession();

    // The refused-insertion alert: answers true when the user chose "Copy for Review". Modal;
    // tests put their own.
    std::function<bool(QWidget* parent, const QString& message, const QString& details)>
        insertionRefusalAlert = askCopyForReview;

    // Speaks a sentence for the pane (an accessibility alert); the last one is kept.
    void announce(const QString& text) override;
    QString lastAnnouncement() const { return lastAnnouncement_; }

    void focusSurface() override;
    // Drops text the input method is still composing, unsent.
    void discardComposition();
    bool surfaceHasFocus() const override;
    void showToast(const QString& text) override;
    QString toastText() const;
    // How long the shown toast stays yet; 0 while it waits for the pointer to leave it, or when
    // none shows.
    int toastMillisecondsLeft() const;
    void beep() const override;

    // ---- The pane in its tab ----
    bool isInTab() const override;
    bool openEditorSplit(const std::string& path, const std::string& program,
                         std::function<void(std::int32_t status)> completion) override;
    PaneControls* restartInTab() override;
    void showExitBannerInTab(std::int32_t status) override;
    bool splitRemotePane(const OmbryLibrary::SSHTarget& target) override;
    void hostTintChanged() override;
    bool isFocusedInTab() const override;
    std::uint64_t tabFocusRevision() const override;

    // ---- Screenshot mode and the sticky command header ----
    PaneScreenshotMode& screenshotMode() const { return *screenshot_; }
    StickyHeaderView* stickyHeader() const { return stickyHeader_; }
    // After each presented frame: shows the sticky header with the frame's command (outside
    // screenshot mode), else hides it.
    void didPresentFrame(const std::optional<TermEngine::StickyCommand>& sticky);
    void hideStickyHeader() override;

    // The banner shown after the program ended (centred, 16 points above the bottom).
    void attachExitBanner(ExitBanner* banner);
    ExitBanner* exitBanner() const { return banner_; }

    // ---- ActionResponder: the pane's menu actions ----
    bool respondsTo(std::string_view action) const override;
    MenuItemState validate(std::string_view action) override;
    void perform(std::string_view action, int tag) override;
    static std::set<std::string> menuActions();

    // The path under the cell as a hover link whose text is its label and click hint.
    std::optional<TermEngine::TerminalLink> pathLink(std::int64_t column, std::int64_t row) const;

  protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // The modal alert of a refused insertion, with its Cancel and Copy for Review buttons.
    static bool askCopyForReview(QWidget* parent, const QString& message, const QString& details);
    // The tab whose tree holds the pane; null in no tab.
    PaneTab* holdingTab() const;
    void installSurfaceHooks();
    // Screenshot mode's clicks, context menu, frames and resizes, and the sticky header.
    void installScreenshotHooks(PaneSurfaceView& view);
    // A Ctrl-click on a path pops up its menu; true when the click was taken.
    bool commandClickOnPath(const QMouseEvent& event);
    // Focuses the surface, resets the expander and, at a ready prompt on the primary screen,
    // types through the engine; true when typed.
    bool typeAtReadyPrompt(const std::function<bool(TermSession::TerminalSurfaceSession&)>& type);
    void placeOverlays();
    std::optional<std::string> branchFor(const std::string& directory);

    // Where branchFor looks (the repository's own files).
    std::unique_ptr<GitBranchSource> gitBranches_ = GitBranchSource::readingRepositoryFiles();

    std::weak_ptr<TermMux::WorkspacePane> model_;
    std::shared_ptr<TermMux::WorkspacePane> unplaced_;
    QWidget* surface_;
    QWidget* dim_;
    QLabel* toast_;
    std::uint64_t userInputRevision_ = 0;
    QTimer* toastTimer_;
    QPointer<ExitBanner> banner_;
    QString title_;
    QString lastAnnouncement_;
    std::shared_ptr<TypedTextExpander> expander_;
    bool active_ = true;
    PaneScreenshotMode* screenshot_;
    StickyHeaderView* stickyHeader_ = nullptr;
};

}  // namespace Ombry
