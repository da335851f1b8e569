/*
 * Owns the hosts window and turns a connect request from its view into a call of the connector.
 * The window is built on the first show, reused while it is merely hidden, and built anew after a
 * close. The model belongs to the panel, so it outlives each window. The menu target answers the
 * show action itself and passes others to the target it was placed before.
 */
#include "app/remote/SSHHostsPanel.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>
#include <utility>

#include "app/profile/WindowFrameAutosave.h"
#include "app/remote/SSHHostsView.h"
#include "app/session/OpenPanes.h"

namespace Ombry {

// The lambda keeps a reference to the connector, which must therefore outlive the panel.
SSHHostsPanel::SSHHostsPanel(RemoteConnector& connector, OpenPanes& panes,
                             SSHHostsModel::Services services)
    : connector([&connector](const OmbryLibrary::HostProfile& profile,
                             RemoteConnector::Placement placement) {
          connector.open(profile, std::move(placement));
      }),
      panes_(panes),
      model_(std::move(services)) {}

SSHHostsPanel::~SSHHostsPanel() {
    // The window has no parent to delete it. It goes before the members do, because its view uses
    // model_; after a close the pointer is null and nothing happens.
    delete window_.data();
}

bool SSHHostsPanel::RemoteMenuTarget::respondsTo(std::string_view action) const {
    return action == showAction || (previous_ && previous_->respondsTo(action));
}

MenuItemState SSHHostsPanel::RemoteMenuTarget::validateItem(std::string_view action, int tag) {
    if (action == showAction) return {};
    if (previous_ && previous_->respondsTo(action)) return previous_->validateItem(action, tag);
    // The shared target's other items stay disabled until their feature answers them.
    MenuItemState disabled;
    disabled.enabled = false;
    return disabled;
}

void SSHHostsPanel::RemoteMenuTarget::perform(std::string_view action, int tag) {
    if (action == showAction)
        panel_.show();
    else if (previous_)
        previous_->perform(action, tag);
}

void SSHHostsPanel::show() {
    if (window_) {
        model_.refresh();
        window_->show();
        window_->raise();
        window_->activateWindow();
        return;
    }
    build();
}

void SSHHostsPanel::build() {
    auto* window = new QWidget(nullptr, Qt::Window);
    window->setWindowTitle(QStringLiteral("SSH Hosts"));
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->resize(width, height);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* view = new SSHHostsView(model_, window);
    QPointer<SSHHostsPanel> self(this);
    view->connect = [self](const OmbryLibrary::HostProfile& profile, Where where) {
        if (self) self->connect(profile, where);
    };
    layout->addWidget(view);
    // Without a restored frame the window is centred in the screen's available area: 800 by 600
    // within 1440 by 900 at the origin lands at 320, 150.
    if (!WindowFrameAutosave::restore(*window, frameName))
        if (const auto* screen = QGuiApplication::primaryScreen()) {
            QRect frame(QPoint(), window->size());
            frame.moveCenter(screen->availableGeometry().center());
            window->move(frame.topLeft());
        }
    window->installEventFilter(this);
    // Set before show(), since the event filter and later show() calls recognise the window by
    // this pointer.
    window_ = window;
    window->show();
    window->raise();
    window->activateWindow();
}

bool SSHHostsPanel::eventFilter(QObject* watched, QEvent* event) {
    // Hide counts as well as Close because connecting only hides the window. The frame is saved
    // before the pointer is cleared below.
    if (watched == window_ && (event->type() == QEvent::Close || event->type() == QEvent::Hide))
        WindowFrameAutosave::save(*window_, frameName);
    // Deletion after a close may come later, so the pointer is cleared now and the next show()
    // builds a new window.
    if (watched == window_ && event->type() == QEvent::Close) window_ = nullptr;
    return QObject::eventFilter(watched, event);
}

RemoteConnector::Placement SSHHostsPanel::placement(Where where) const {
    TabbedWindow* front = panes_.frontWindow();
    switch (where) {
        case Where::tab:
            return RemoteConnector::Placement::newTab(front);
        case Where::window:
            return RemoteConnector::Placement::newWindow();
        case Where::split:
            // A split needs a focused pane in the front window; without one the host opens in a
            // new window.
            if (front && panes_.focusedIn(*front)) return RemoteConnector::Placement::split(front);
            return RemoteConnector::Placement::newWindow();
    }
    return RemoteConnector::Placement::newWindow();
}

void SSHHostsPanel::connect(const OmbryLibrary::HostProfile& listed, Where where) {
    // A copy first: saving refreshes the catalog the listed profile may live in.
    const OmbryLibrary::HostProfile profile = listed;
    if (model_.dirty()) model_.save();
    // Chosen before the window hides and the call is queued, so the target is the one in front at
    // this moment.
    auto chosen = placement(where);
    if (window_) window_->hide();
    QPointer<SSHHostsPanel> self(this);
    // Queued so that the view's handler returns before the connector runs; the panel may be gone
    // by then, hence the check.
    QMetaObject::invokeMethod(
        this,
        [self, profile, chosen] {
            if (self) self->connector(profile, chosen);
        },
        Qt::QueuedConnection);
}

}  // namespace Ombry
