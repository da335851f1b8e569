// What every tab view needs from the program, handed to each by reference: how its panes are made
// (the spawner its models' commands spawn panes with, which hears of each pane before any widget
// exists, and the view maker that then shows it), the attention services its panes tell and the
// configuration its font and title-bar commands write (each lent by its owner and taken back
// before it goes), who hears of the tab groups its windows make, the queue its idle panes'
// scrollback is compressed on, and the remote shell bootstrap their ssh launches carry. The
// services are themselves the tabs' spawner: each spawn goes to the spawner installed at that
// moment. The application's are its root's; a test's are its own. They outlive the tab views
// made with them, except that a pane view may outlive them: it reaches the attention services
// through attentionWhileAlive(). Main thread only, but for the bootstrap.
#pragma once

#include <QPointer>
#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>

#include "TermMux/launch/PaneLaunch.h"
#include "TermMux/workspace/PaneSpawner.h"
#include "app/remote/RemoteBootstrap.h"

namespace OmbryDispatch {
class SerialQueue;
}

namespace TermMux {
class WorkspacePane;
}

namespace Ombry {

class AppConfiguration;
struct AttentionServices;
class PaneView;
class TabGroupWindow;

class TabServices final : public TermMux::PaneSpawner {
  public:
    // Makes the view (surface, pane view) that shows a spawned pane, holding it until a tab
    // takes it; throws the build's error (no OpenGL).
    using ViewMaker = std::function<PaneView*(const std::shared_ptr<TermMux::WorkspacePane>& pane)>;

    TabServices() = default;
    TabServices(const TabServices&) = delete;
    TabServices& operator=(const TabServices&) = delete;

    // How panes are made from now on; without either, every spawn throws TabContentView's
    // noPaneBuilder.
    void setPaneMaking(std::shared_ptr<TermMux::PaneSpawner> spawner, ViewMaker views);
    void stopMakingPanes() { setPaneMaking(nullptr, nullptr); }
    bool makesPanes() const { return spawner_ && views_; }
    const std::shared_ptr<TermMux::PaneSpawner>& paneSpawner() const { return spawner_; }
    const ViewMaker& viewMaker() const { return views_; }

    // The installed spawner's pane, no view made yet; throws noPaneBuilder without one, or the
    // spawner's own error.
    std::shared_ptr<TermMux::WorkspacePane> spawn(
        const TermMux::PaneLaunchRequest& request) override;
    // The view of a spawned pane; throws noPaneBuilder without a view maker or when it makes
    // nothing, or the maker's own error.
    PaneView* makeView(const std::shared_ptr<TermMux::WorkspacePane>& pane) const;

    // Where the tabs tell their panes' bells, progress reports and leaving, and what the tab
    // dots ask (null: nothing is told).
    void setAttention(const AttentionServices* services) { *attention_ = services; }
    const AttentionServices* attention() const { return *attention_; }
    // The attention services as they are when it is called; null once these services went.
    std::function<const AttentionServices*()> attentionWhileAlive() const;

    // The settings the tabs' font size and their windows' title-bar mode are written into (null:
    // nothing is written).
    void setConfiguration(AppConfiguration* configuration) { configuration_ = configuration; }
    AppConfiguration* configuration() const { return configuration_; }

    // Who hears of each tab group a tab's window makes (the main menu, which gives it its bar);
    // nobody while unset.
    void setOnGroupCreated(std::function<void(TabGroupWindow*)> observer) {
        *groupCreated_ = std::move(observer);
    }
    // Tells whoever hears of groups when it is called; nobody once these services went.
    std::function<void(TabGroupWindow*)> groupCreatedWhileAlive() const;

    // The one queue every tab compresses its idle scrollback on, made on first use.
    std::shared_ptr<OmbryDispatch::SerialQueue> scrollbackCompression();

    // What every ssh launch of the tabs' panes runs on the remote side, built on first use.
    const RemoteBootstrap& remoteBootstrap() const { return remoteBootstrap_; }

    // The view of a pane one tab gave up for another (a move or an exchange between tabs, an
    // undo there that pulls it back), hidden and parentless, until the tab it goes to takes it.
    void parkView(const TermMux::WorkspacePane& pane, PaneView* view);
    // Null when no view of the pane is parked (or it went).
    PaneView* takeParkedView(const TermMux::WorkspacePane& pane);
    // The views parked and not taken (their panes ended on the way) go.
    void dropParkedViews();

  private:
    std::shared_ptr<TermMux::WorkspacePane> spawnPane(
        const TermMux::PaneLaunchRequest& request) const;

    std::shared_ptr<TermMux::PaneSpawner> spawner_;
    ViewMaker views_;
    std::shared_ptr<const AttentionServices*> attention_ =
        std::make_shared<const AttentionServices*>(nullptr);
    AppConfiguration* configuration_ = nullptr;
    std::shared_ptr<std::function<void(TabGroupWindow*)>> groupCreated_ =
        std::make_shared<std::function<void(TabGroupWindow*)>>();
    std::shared_ptr<OmbryDispatch::SerialQueue> scrollbackCompression_;
    RemoteBootstrap remoteBootstrap_;
    std::unordered_map<const TermMux::WorkspacePane*, QPointer<PaneView>> parked_;
};

}  // namespace Ombry
