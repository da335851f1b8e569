// The views of a tab's panes and what their programs do to them, for one tab view: it makes the
// PaneView of each pane the tab's model adds (spawned through the workspace's spawner; the tab
// services make its view) and shows it on the tab's surface, installs the pane's callbacks and
// its input witness before its program starts, shows each host event the model hands on under
// the privacy rule, and shows the exit banner (Restart and Close) when the model decided on one;
// it opens the tab's editor splits, restarts ended panes and compresses the idle panes'
// scrollback. Owned by the tab view, which hears the same model after it, lays the panes out
// and focuses them; it observes the tab's model from observe() until the tab closes. Main thread
// only.
#pragma once

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "OmbryLibrary/layout/LayoutShape.h"
#include "TermMux/launch/PaneLaunch.h"
#include "TermMux/workspace/TabModel.h"
#include "app/pane/PaneTab.h"

class QTimer;

namespace TermMux {
class PaneEventMailbox;
class Workspace;
struct PaneHostEvent;
}  // namespace TermMux

namespace Ombry {

class ExitBanner;
class PaneChrome;
class PaneView;
class TabServices;
class TabTools;

class TabPaneViews final : private TermMux::TabObserver {
  public:
    // The tab's surface (the views' parent), its chrome, its tools and its services, all
    // outliving the views; chrome and tools are used only once the tab observes its model.
    TabPaneViews(QWidget& surface, PaneChrome& chrome, TabTools& tools, TabServices& services);
    ~TabPaneViews() override;
    TabPaneViews(const TabPaneViews&) = delete;
    TabPaneViews& operator=(const TabPaneViews&) = delete;

    // ---- The view that shows each workspace pane of the tab ----
    // The view shows the workspace pane, one of this tab's tree (one the model just added, or one
    // that moved here), on the tab's surface from now on.
    void show(PaneView* view, const TermMux::WorkspacePane& pane);
    void forget(const TermMux::WorkspacePane* pane) { views_.erase(pane); }
    // The tab closed and its views went: no view and no model is left.
    void forgetAll();
    // The view of a workspace pane of this tab; null for another pane.
    PaneView* viewOf(const TermMux::WorkspacePane* pane) const;
    // The view of a workspace pane in this tab or any other; null when none shows it.
    PaneView* findView(const TermMux::WorkspacePane* pane) const;
    // The view that shows a pane of the workspace in its tab's window; null when none does.
    static PaneView* viewShowing(const TermMux::Workspace& workspace,
                                 const TermMux::WorkspacePane* pane);
    // The workspace pane the view shows here; null for a view not shown here. Never reads the
    // view, which may be gone.
    const TermMux::WorkspacePane* shownBy(const PaneView* view) const;
    // The views of the tree's panes in its leaf order; none once the tab closed.
    std::vector<PaneView*> panes() const;
    // The tree's shape with the views at its leaves (null for a pane shown by none here).
    OmbryLibrary::LayoutShape<PaneView*> shape() const;
    // Where the panes are laid out: the surface's own frame.
    OmbryLibrary::LayoutRect bounds() const;
    // The views of the model's focused and zoomed pane; null once the tab closed.
    PaneView* focused() const { return model_ ? viewOf(model_->focused()) : nullptr; }
    PaneView* zoomed() const { return model_ ? viewOf(model_->zoomed()) : nullptr; }
    // Whether the view shows a pane of the tree here; never reads the view, which may be gone.
    bool contains(const PaneView* view) const;
    // Whether the tab's surface shows in the active window.
    bool isKeyWindow() const;
    // The tab's model and the workspace that holds it while it is open; null once it closed.
    TermMux::TabModel* model() const { return model_; }
    TermMux::Workspace* workspace() const { return workspace_; }

    // ---- The panes' programs ----
    // From now on the model's commands build their panes here and its events come here; the
    // idle scrollback compression starts. The workspace holds the model.
    void observe(TermMux::TabModel& model, TermMux::Workspace& workspace);
    // The tab closes: no more events, no more compression (the views and the model are known
    // until forgetAll()).
    void stopObserving();

    // Runs a model command that makes a pane and answers its view, its host tint applied. A pane
    // that cannot be made answers null (after a beep when asked), the tree unchanged; a program
    // that cannot start is the caller's error.
    PaneView* make(bool beeps, const std::function<TermMux::WorkspacePane*()>& command);

    // The pane's program ended: the tab's model decides what follows.
    void paneDidExit(PaneView* pane, std::int32_t waitStatus, double elapsed);
    void showExitBanner(PaneView* pane, int code);
    // The pane that now runs the program, or null: an ssh pane's session starts ssh again in
    // place (the keyboard back on it when its banner had it and `keysMayMove`); any other pane
    // gets a new pane in its place, which the caller focuses.
    PaneView* restart(PaneView* pane, ExitBanner* banner, bool keysMayMove);
    // The event mailbox of a pane of the tab, while its session can still post to it.
    std::shared_ptr<const TermMux::PaneEventMailbox> mailbox(PaneView* pane) const;

    // The editor splits the model keeps: the editor's view, for the caller to focus; null when
    // the origin is not a pane of the tab, already has (or is) an editor, or the editor pane
    // cannot be built.
    PaneView* openEditorSplit(PaneView* origin, const std::string& path, const std::string& program,
                              TermMux::TabModel::EditorCompletion completion);
    bool isEditorSplit(const PaneView* pane) const;
    bool hasEditorSplit(const PaneView* origin) const;
    bool completeEditorSplit(PaneView* editor, std::int32_t code);

  private:
    // A split or a relaunch of the model added the pane: its view is made (a failure leaves the
    // model as it was), shown in its place and given its callbacks; the tab view lays it out
    // next, so its program starts at the pane's size.
    void paneAdded(TermMux::WorkspacePane& pane, TermMux::WorkspacePane* replaced) override;
    void hostEvent(TermMux::WorkspacePane& pane,
                   const TermMux::PaneEventMailbox::Message& message) override;
    void paneExited(TermMux::WorkspacePane& pane, const TermMux::PaneExit& exit) override;

    // The view's callbacks, before its program starts.
    void prepareToRun(PaneView* pane);
    // The relaunched pane's view takes the old view's place, geometry and title.
    void takePlace(PaneView* old, PaneView* fresh);
    PaneView* relaunchInPlace(PaneView* pane, ExitBanner* banner, bool keysMayMove);
    // current: the message's privacy stamp is still the session's, and neither is private.
    void handleEvent(PaneView* pane, const TermMux::PaneHostEvent& event, bool current);
    void writeClipboard(PaneView* pane, const std::string& text);
    void compressIdleScrollback();

    QWidget& surface_;
    PaneChrome& chrome_;
    TabTools& tools_;
    TabServices& services_;
    TermMux::TabModel* model_ = nullptr;
    TermMux::Workspace* workspace_ = nullptr;
    bool observing_ = false;
    std::unordered_map<const TermMux::WorkspacePane*, QPointer<PaneView>> views_;
    QTimer* idleTimer_ = nullptr;
};

}  // namespace Ombry
