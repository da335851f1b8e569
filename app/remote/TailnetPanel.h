// The tailnet picker's controller: one picker at most, a frameless card drawn inside the terminal
// window it was opened over (dark, centred, its top 90 points below the window's top edge),
// holding the keyboard until it closes. It closes on Escape (the focused pane takes the keyboard
// back), when the focus leaves it, when a connection starts and when another picker opens.
// Connecting builds the machine's SSH target with the typed user name and opens it in a new tab
// of that window. The application's is made by its root on first use; the connector and the
// open panes must outlive it. Main thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <string>
#include <vector>

#include "OmbryLibrary/ssh/SSHTarget.h"
#include "OmbryLibrary/ssh/Tailnet.h"
#include "app/remote/RemoteConnector.h"
#include "app/remote/TailnetModel.h"

class QWidget;

namespace Ombry {

class OpenPanes;
class TabbedWindow;
class TailnetView;

class TailnetPanel final : public QObject {
  public:
    static constexpr int topOffset = 90;

    TailnetPanel(RemoteConnector& connector, OpenPanes& panes);
    ~TailnetPanel() override;

    void show(TabbedWindow* window);
    void close(bool refocusTerminal);

    // The open card and its model; null while no picker is open.
    TailnetView* view() const;
    TailnetModel* model() const { return model_.data(); }

    // The connector and the beep; replaceable for tests.
    std::function<void(const OmbryLibrary::SSHTarget&, RemoteConnector::Placement)> connector;
    std::function<void()> beep;
    // Where each picker's model looks for the tailscale program (a test names its own).
    std::vector<std::string> programs = OmbryLibrary::Tailnet::candidatePaths();

  private:
    void connectPeer(const TailnetModel::Peer& peer);
    void focusMoved(QWidget* now);

    OpenPanes& panes_;
    QPointer<TailnetView> view_;
    QPointer<TabbedWindow> window_;
    // Owned by its card, so a closed card takes its model along.
    QPointer<TailnetModel> model_;
};

}  // namespace Ombry
