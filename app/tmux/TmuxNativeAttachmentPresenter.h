// Shows one native tmux attachment as the tabs of one tab group: a tab per tmux window in tmux's
// order, tmux's active window selected unless the user chose another tab since tmux last changed
// it. Makes and closes tabs as tmux windows come and go, turns a close into a detach question (one
// at a time), reads the focused pane for "Read tmux Pane…" (stale answers dropped), and gives up
// cleanly, closing its windows and detaching, when the tabs cannot be grouped as required.
// Main thread only.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "TermMux/tmux/TmuxNativeAttachmentCoordinator.h"
#include "app/tmux/TmuxPaneSnapshotViewer.h"

namespace Ombry {

class TabbedWindow;
class TmuxNativeTabWindow;
class TmuxNativeWindowHost;

class TmuxNativeAttachmentPresenter final : public QObject {
    Q_OBJECT

  public:
    using TabID = TermMux::TmuxNativeProjection::TabID;
    using Transport = std::shared_ptr<TermMux::TmuxNativeAttachmentCoordinator::Transport>;
    // May throw: the attachment is then not opened.
    using TransportFactory = std::function<Transport()>;
    using MakeCoordinator =
        std::function<std::shared_ptr<TermMux::TmuxNativeAttachmentCoordinator>(Transport)>;
    // Asks the user whether to detach; the completion gets true for "Detach".
    using ConfirmDetach = std::function<void(TabbedWindow&, std::function<void(bool)>)>;
    using ShowInitial = std::function<void(TabbedWindow&)>;

    enum class GroupFailure {
        intermingledTabs,   // a window of another owner sits in the attachment's tab group
        incorrectGrouping,  // the tab group does not end up as required
    };

    TmuxNativeAttachmentPresenter(TransportFactory transportFactory,
                                  MakeCoordinator makeCoordinator, ConfirmDetach confirmDetach,
                                  ShowInitial showInitial);
    ~TmuxNativeAttachmentPresenter() override;

    // Starts the attachment, once.
    void open();
    // Brings the windows in line with the coordinator.
    void present();
    // The windows of the last applied order that exist, in that order.
    QList<TmuxNativeTabWindow*> orderedWindows() const;

    // The window's close button: asks to detach, never closes by itself.
    void windowShouldClose(TmuxNativeTabWindow& window);
    void windowDidBecomeKey(TmuxNativeTabWindow& window);
    // "Read tmux Pane…" of the window.
    void readPane(TmuxNativeTabWindow& window);

    const std::shared_ptr<TermMux::TmuxNativeAttachmentCoordinator>& coordinator() const {
        return coordinator_;
    }
    TmuxNativeTabWindow* window(const TabID& tab) const;
    const std::optional<TermMux::TmuxNativeAttachmentEnd>& end() const { return end_; }
    bool presentationFailed() const { return presentationFailed_; }
    bool isDetaching() const { return detaching_; }
    TmuxPaneSnapshotViewer& snapshotViewer() { return snapshotViewer_; }

  private:
    TmuxNativeTabWindow* makeWindow(TmuxNativeWindowHost* host);
    void applyTabOrder(const std::vector<TmuxNativeTabWindow*>& ordered,
                       TmuxNativeTabWindow* selecting);
    bool owns(const TabbedWindow* window) const;
    void failPresentation();
    void closeAllWindows();
    static void retire(TmuxNativeTabWindow* window);

    TransportFactory transportFactory_;
    MakeCoordinator makeCoordinator_;
    ConfirmDetach confirmDetach_;
    ShowInitial showInitial_;
    std::shared_ptr<TermMux::TmuxNativeAttachmentCoordinator> coordinator_;
    std::map<TabID, QPointer<TmuxNativeTabWindow>> windows_;
    std::vector<TabID> order_;
    std::optional<TabID> projectedSelection_;
    bool asking_ = false;
    bool detaching_ = false;
    bool opened_ = false;
    TmuxPaneSnapshotViewer snapshotViewer_;
    std::optional<TermMux::TmuxNativeAttachmentEnd> end_;
    bool presentationFailed_ = false;
};

}  // namespace Ombry
