// The content of one window tab: the view of the tab's model (its split tree of workspace panes,
// focused and zoomed pane, layout history, and the panes it owns), which it sends the user's
// splits, closes, zoom and moves to and observes. The model is the workspace's: the workspace
// opens it (open(): in a workspace window of its own, until its window joins a group) and the
// view is made as the workspace tells of it; the view closes it when it goes. Should the
// workspace go first (at exit), the view's pane views go with the tab and the view is left
// without a model: it shows nothing and ignores its events. It owns the widgets only: the pane
// view that shows each workspace pane of the tree (found by viewOf(), and back by
// PaneView::model()), the panes' chrome and the 1-point dividers that drag or equalise. Every
// pane arrives as the model adds it (a tab's first pane, a split, a relaunch, a saved layout's,
// a template's: the model spawns them through the workspace's spawner) and its TabPaneViews make
// its view; what the model decides (a close, an editor's end, the focus that follows) reaches
// the view as paneLeft, focusMoved and lastPaneClosed. It lays the panes out and keeps their
// chrome and the user's input. Its panes' features reach it as their PaneTab. Main thread only.
#pragma once

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "OmbryLibrary/layout/LayoutTemplate.h"
#include "TermMux/launch/PaneLaunch.h"
#include "TermMux/workspace/PaneExit.h"
#include "TermMux/workspace/SplitLayout.h"
#include "TermMux/workspace/TabModel.h"
#include "TermMux/workspace/Workspace.h"
#include "app/pane/PaneTab.h"
#include "app/pane/PaneView.h"
#include "app/session/TabControls.h"
#include "app/tabs/PaneChrome.h"
#include "app/tabs/TabAccessibility.h"
#include "app/tabs/TabLayoutChanges.h"
#include "app/tabs/TabPaneViews.h"
#include "app/tabs/TabRearranger.h"
#include "app/tabs/TabServices.h"
#include "app/tabs/TabTools.h"
#include "common/CaseFailure.h"

namespace TermMux {
class PaneEventMailbox;
}

namespace Ombry {

// The pane factory's request, as the tab's commands take it.
using TermMux::EditorLaunch;
using TermMux::PaneLaunchRequest;

class DividerView;
class ExitBanner;

class TabContentView final : public QWidget,
                             public PaneTab,
                             public TabControls,
                             private TermMux::TabObserver,
                             private TermMux::WorkspaceObserver {
    Q_OBJECT
  public:
    // rendererUnavailable: no OpenGL; noPaneBuilder: this build has no terminal surface.
    enum class FailureCase { rendererUnavailable, noPaneBuilder };
    class Failure final : public OmbryCommon::CaseFailure<FailureCase> {
      public:
        explicit Failure(Case failureCase) : CaseFailure(failureCase) {}
        const char* what() const noexcept override {
            return failureCase() == Case::rendererUnavailable
                       ? "OpenGL is unavailable"
                       : "Terminal panes are not available in this build.";
        }
    };

    using Model = TermMux::TabModel;
    static constexpr double gap = 1.0;
    static constexpr int dividerSlop = 3;

    // The view of a tab the workspace just opened (told in tabOpened), on the services (which
    // outlive it); it shows the tab's first pane when the model adds it.
    TabContentView(TabServices& services, TermMux::Workspace& workspace, Model& model, QSize size);
    ~TabContentView() override;
    // A tab the workspace opens in a window of its own around a pane spawned from the request,
    // and its view, made as the workspace tells of the tab. Throws the spawner's or the view
    // maker's error, or the error of starting its program, leaving nothing open.
    static TabContentView* open(TabServices& services, TermMux::Workspace& workspace,
                                const PaneLaunchRequest& request, QSize size);
    // The same around the panes of a saved layout, spawned from their specs.
    static TabContentView* open(TabServices& services, TermMux::Workspace& workspace,
                                const Model::SpawnShape& specs, QSize size);
    // A tab in a window of its own around a pane moving from another tab, its program running
    // on (Workspace::movePaneToNewWindow(): recorded in the tab it leaves); the pane's view is
    // the tab's first view. Null, nothing changed, when the workspace refuses the move.
    static TabContentView* openAround(TabServices& services, TermMux::Workspace& workspace,
                                      PaneView* moving, QSize size);

    // What the tab was made on; the tabs made beside it use them too.
    TabServices& services() const { return services_; }

    // The user default "fontSize", 13 when unset.
    static double defaultFontSize();

    // The tab's model in the workspace; only while the workspace lives.
    Model& model() { return *model_; }
    // The workspace that holds the tab; null once it went.
    TermMux::Workspace* workspace() const override { return workspace_; }
    // The tab's split tree of workspace panes; edits go through the tab's commands.
    const Model::Tree& tree() const { return model_->tree(); }
    // The pane views of the tree, in its leaf order.
    std::vector<PaneView*> panes() const { return paneViews_.panes(); }
    // Whether the view shows a pane of the tree here; never reads the view, which may be gone.
    bool contains(const PaneView* pane) const override { return paneViews_.contains(pane); }
    // The view that shows a workspace pane of this tab; null for another pane.
    PaneView* viewOf(const TermMux::WorkspacePane* pane) const { return paneViews_.viewOf(pane); }
    PaneView* focused() const override { return paneViews_.focused(); }
    PaneView* zoomed() const override { return paneViews_.zoomed(); }
    // Every pane view with its frame in the bounds, in leaf order, the panes the gap apart.
    std::vector<std::pair<PaneView*, OmbryLibrary::LayoutRect>> paneFrames(
        const OmbryLibrary::LayoutRect& bounds, double gap) const;
    std::uint64_t focusRevision() const override { return model_->focusRevision(); }
    // The tab as the application's features see it (TabControls).
    QWidget& widget() override { return *this; }
    std::vector<PaneControls*> shownPanes() const override;
    PaneControls* focusedPane() const override { return focused(); }
    std::uint64_t layoutRevision() const override { return model_->tree().revision(); }
    bool laysOut(PaneControls& pane) const override;
    void focusPane(PaneControls& pane) override;
    const QList<DividerView*>& dividerViews() const { return dividers_; }
    bool isKeyWindow() const;

    void focus(PaneView* pane, bool makeFirstResponder) override;
    // While it lives, the caller focuses the panes itself: the view does not follow the focus the
    // model's commands move.
    class [[nodiscard]] KeepFocusInHand {
      public:
        explicit KeepFocusInHand(bool& held) : held_(held), was_(held) { held = true; }
        ~KeepFocusInHand() { held_ = was_; }
        KeepFocusInHand(const KeepFocusInHand&) = delete;
        KeepFocusInHand& operator=(const KeepFocusInHand&) = delete;

      private:
        bool& held_;
        bool was_;
    };
    KeepFocusInHand keepFocusInHand() { return KeepFocusInHand(holdsFocus_); }
    void splitFocusedPane(OmbryLibrary::LayoutAxis axis) override;
    // A remote pane to the right of the focused pane, each half; leaves zoom. When the pane
    // cannot be made: a beep, the tab unchanged, and false.
    bool splitRemotePane(const SSHTarget& target) override;
    void closePane(PaneView* pane) override;
    void toggleZoom() override;
    void equalize();
    PaneView* neighborPane(PaneView* pane, TermMux::SplitDirection direction) override;

    // ---- The panes' programs: their views' wiring, exits and restarts (TabPaneViews) ----
    TabPaneViews& paneViews() { return paneViews_; }
    void paneDidExit(PaneView* pane, std::int32_t waitStatus, double elapsed) {
        paneViews_.paneDidExit(pane, waitStatus, elapsed);
    }
    void showExitBanner(PaneView* pane, int code) override {
        paneViews_.showExitBanner(pane, code);
    }
    PaneView* restartPane(PaneView* pane, ExitBanner* banner) override;
    std::shared_ptr<const TermMux::PaneEventMailbox> mailbox(PaneView* pane) const {
        return paneViews_.mailbox(pane);
    }
    // The exit code of a wait status: 128 + the signal for a killed program, else its status.
    static int exitCode(std::int32_t waitStatus) { return TermMux::PaneExit::code(waitStatus); }

    std::function<void(const QString&)> onTitleChange;
    std::function<void()> onEmpty;
    // A pane's host tint changed (its window redraws the tab's badge).
    std::function<void()> onHostTintChange;
    void paneHostTintChanged() override {
        if (onHostTintChange) onHostTintChange();
    }

    // The layout pass (also run on every resize).
    void layoutPanes();
    // Where the panes are laid out: the tab's own frame.
    OmbryLibrary::LayoutRect bounds() const;
    // The view of a pane of the tree (one the model just added, or one that moved here) shows it
    // in the tab's widgets from now on.
    void takeView(PaneView* view, const TermMux::WorkspacePane& pane);

    // ---- Pane chrome: title bars, grab handles, their timer and gestures (PaneChrome) ----
    PaneChrome& chrome() { return chrome_; }
    const PaneChrome& chrome() const { return chrome_; }
    // Drops the chrome of panes that left, lays out again and refreshes every title bar.
    void refreshPaneChrome();
    // Re-applies one pane's title information (rename, colour, command state, directory).
    void refreshTitleBar(PaneView* pane) { chrome_.refreshTitleBar(pane); }
    // Called after a pane's title information was refreshed (arrange mode installs one).
    std::function<void(PaneView*)> onPaneMetadataChange;

    // ---- Layout history: the model's, with the user's side (TabLayoutChanges) ----
    using LayoutSnapshot = TabLayoutChanges::Snapshot;
    // The tree's shape with the pane views at its leaves.
    LayoutSnapshot layoutSnapshot() const;
    using PaneLayoutHistory = Model::History;
    PaneLayoutHistory& layoutHistory() { return model_->history(); }
    TabLayoutChanges& layoutChanges() { return layoutChanges_; }
    // Arrange mode runs (ArrangeModeView enters and ends it): recorded changes show no banner,
    // and its overlay of pane cards is the tab's one accessibility child.
    bool isArranging = false;
    QPointer<QWidget> arrangeOverlay;
    std::function<void()> onLayoutChange;

    // ---- Saved layouts: panes spawned from their specs take over the whole tab ----
    // The model's restore (TabModel::restore): the old panes end (forgotten by the attention
    // centre, chrome removed), zoom and layout history are cleared. Answers the new panes' views
    // in leaf order; none when `admit` declined. Focus is left to the caller. Throws as the
    // model's command does.
    std::vector<PaneView*> restoreLayout(const Model::SpawnShape& specs,
                                         const std::function<bool()>& admit = {});

    // ---- The recorded rearrangements (moves between tabs are the workspace's commands) ----
    TabRearranger& rearranger() { return rearranger_; }
    const TabRearranger& rearranger() const { return rearranger_; }
    // Spawns the panes the template lacks (beeps and changes nothing when one cannot be made).
    void applyTemplate(OmbryLibrary::LayoutTemplate layoutTemplate) {
        rearranger_.applyTemplate(layoutTemplate);
    }
    // The panes of the tree, counted as "1 pane." or "<n> panes.".
    QString paneCountPhrase() const { return Ombry::paneCountPhrase(panes().size()); }
    // ---- The tab's tools: broadcast input, the find bar, font size ----
    TabTools& tools() { return tools_; }
    const TabTools& tools() const { return tools_; }
    bool broadcasts() const override { return tools_.broadcasts(); }
    FindBar* findBar() const override { return tools_.findBar(); }
    void closeFindBar(bool refocus) override { tools_.closeFindBar(refocus); }

    // ---- Editor splits (TabPaneViews): an editor program in a pane below its origin pane,
    // kept by the model (TermMux::EditorSplits); the completion runs exactly once, with the
    // program's exit code, or -1 when the editor pane or the whole tab closes first ----
    using EditorCompletion = Model::EditorCompletion;
    // The editor pane takes the focus.
    bool openEditorSplit(PaneView* origin, const std::string& path, const std::string& program,
                         EditorCompletion completion) override;
    bool isEditorSplit(const PaneView* pane) const { return paneViews_.isEditorSplit(pane); }
    bool hasEditorSplit(const PaneView* origin) const { return paneViews_.hasEditorSplit(origin); }
    // The pane is an open split's editor or its origin; such a pair never leaves the tab apart.
    bool isBoundToEditorSplit(const PaneView* pane) const {
        return isEditorSplit(pane) || hasEditorSplit(pane);
    }
    // Closes the editor pane, refocuses its origin and completes; false for another pane.
    bool completeEditorSplit(PaneView* editor, std::int32_t code) {
        return paneViews_.completeEditorSplit(editor, code);
    }
    const TermMux::EditorSplits& editorSplits() const { return model_->editorSplits(); }

  protected:
    void resizeEvent(QResizeEvent* event) override;
    // The window gaining or losing the desktop's focus is a focus change of the focused pane.
    bool event(QEvent* event) override;

  private:
    // Makes the view of the one tab the workspace opens while it lives.
    class Opening;
    // The view of the tab the opening makes; null when it opened none, and nothing is left open
    // when it throws.
    static TabContentView* viewOfOpening(TabServices& services, TermMux::Workspace& workspace,
                                         QSize size, const std::function<void()>& opening);
    // The pane views just made the added pane's view: it is laid out with its chrome, so its
    // program starts at the pane's size here.
    void paneAdded(TermMux::WorkspacePane& pane, TermMux::WorkspacePane* replaced) override;
    // A pane out of the tree loses its view's chrome, and this tab forgets its view; the view of
    // a pane that ended goes.
    void paneLeft(TermMux::WorkspacePane& pane) override;
    // The model moved the focus by itself: the views follow.
    void focusMoved(TermMux::WorkspacePane* previous, TermMux::WorkspacePane* now) override;
    void lastPaneClosed(TermMux::WorkspacePane& pane) override;
    // A recorded rearrangement: the panes are laid out again, their chrome refreshed.
    void layoutRecorded() override;
    // The pane went to another tab (a move, an exchange, an undo there): its view is parked for
    // the tab it goes to (the window decides about a tab left without panes).
    void paneGivenUp(TermMux::WorkspacePane& pane) override;
    // The view parked for a pane that came here from another tab is shown here, with its chrome.
    void paneArrived(TermMux::WorkspacePane& pane) override;
    // An undone or redone shape: laid out, chrome refreshed, the focused pane shown focused.
    void shapePutBack() override;
    // The find bar's closing and the programs' focus reports of a focus change.
    void showFocusMoving(PaneView* previous, PaneView* pane);
    // The panes' active look, the title bars, the keyboard, the attention flag and the title.
    void showFocus(PaneView* pane, bool makeFirstResponder);
    // The workspace closed this tab (the view goes, or the workspace does): the pane views go
    // while their workspace panes still live, and the view is left without a model.
    void tabClosed(TermMux::TabModel& tab) override;
    // Deletes the pane views shown here (the model completed their editor splits).
    void releasePaneViews();
    void removeChrome(PaneView* pane) { chrome_.remove(pane); }
    // A new pane from the request beside the focused one (second), focused; null (after a
    // beep) when it cannot be made.
    PaneView* splitBesideFocused(const PaneLaunchRequest& request, OmbryLibrary::LayoutAxis axis);

    TabServices& services_;
    TabPaneViews paneViews_{*this, chrome_, tools_, services_};
    // While set, the view itself focuses the panes the model's commands focus.
    bool holdsFocus_ = false;
    // Both null once the workspace went.
    TermMux::Workspace* workspace_;
    Model* model_;
    QList<DividerView*> dividers_;
    PaneChrome chrome_{paneViews_, *this};
    TabLayoutChanges layoutChanges_{paneViews_, *this, services_};
    TabRearranger rearranger_{paneViews_, layoutChanges_};
    TabTools tools_{paneViews_, *this, services_};
};

}  // namespace Ombry
