/*
 * Puts the tailnet card over a terminal window, answers its callbacks and takes it down again.
 * Each opening gets a new model and view; the view calls back into connectPeer or close, while the
 * application's focus signal arrives at focusMoved. A null view_ marks the picker as closed, and
 * both close and focusMoved return early on it.
 */
#include "app/remote/TailnetPanel.h"

#include <QApplication>
#include <QLineEdit>
#include <QPalette>

#include "app/remote/TailnetView.h"
#include "app/session/OpenPanes.h"
#include "app/tabgroup/TabbedWindow.h"

namespace Ombry {

namespace {

QPalette darkPalette() {
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(36, 36, 38, 245));
    palette.setColor(QPalette::WindowText, QColor(235, 235, 240));
    palette.setColor(QPalette::Base, QColor(28, 28, 30));
    palette.setColor(QPalette::Text, QColor(235, 235, 240));
    palette.setColor(QPalette::PlaceholderText, QColor(150, 150, 155));
    palette.setColor(QPalette::Button, QColor(58, 58, 60));
    palette.setColor(QPalette::ButtonText, QColor(235, 235, 240));
    palette.setColor(QPalette::Highlight, QColor(10, 132, 255));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(120, 120, 125));
    return palette;
}

}  // namespace

TailnetPanel::TailnetPanel(RemoteConnector& connector, OpenPanes& panes)
    : connector([&connector](const OmbryLibrary::SSHTarget& target,
                             RemoteConnector::Placement placement) {
          connector.connect(target, std::move(placement));
      }),
      beep([] { QApplication::beep(); }),
      panes_(panes) {
    QObject::connect(qApp, &QApplication::focusChanged, this,
                     [this](QWidget*, QWidget* now) { focusMoved(now); });
}

TailnetPanel::~TailnetPanel() {
    close(false);
}

TailnetView* TailnetPanel::view() const {
    return view_.data();
}

void TailnetPanel::show(TabbedWindow* window) {
    close(false);
    if (!window) return;
    window_ = window;
    QWidget* frame = window->contentWidget() ? window->contentWidget()->window() : nullptr;
    if (!frame) return;
    auto* model = new TailnetModel(programs);
    auto* view = new TailnetView(*model, frame);
    model->setParent(view);
    model_ = model;
    view->setPalette(darkPalette());
    view->setAutoFillBackground(false);
    view->resize(TailnetView::width, TailnetView::height);
    // Centres the card without letting it start left of the frame: a frame 1000 wide gives 500 -
    // 280 = 220, one 400 wide gives -80, held at 0.
    view->move(std::max(0, frame->width() / 2 - TailnetView::width / 2), topOffset);
    QPointer<TailnetPanel> self(this);
    view->connect = [self](const TailnetModel::Peer& peer) {
        if (self) self->connectPeer(peer);
    };
    view->close = [self] {
        if (self) self->close(true);
    };
    view_ = view;
    view->show();
    view->raise();
    view->search()->setFocus();
}

void TailnetPanel::focusMoved(QWidget* now) {
    // now is null when no widget of the application has the focus, as after switching to another
    // program; the card stays open then.
    if (!view_ || !now) return;
    if (now == view_ || view_->isAncestorOf(now)) return;
    close(false);
}

void TailnetPanel::close(bool refocusTerminal) {
    if (!view_) return;
    auto* view = view_.data();
    // Cleared before hide, because hiding the focused card moves the focus and can re-enter
    // focusMoved, which then returns at once. deleteLater keeps the card alive while its own key
    // or click handler, which may have led here, is still running.
    view_ = nullptr;
    QPointer<TabbedWindow> parent = window_;
    view->hide();
    view->deleteLater();
    if (!refocusTerminal || !parent) return;
    parent->makeKeyAndOrderFront();
    if (PaneControls* pane = panes_.focusedIn(*parent)) pane->focusSurface();
}

void TailnetPanel::connectPeer(const TailnetModel::Peer& peer) {
    if (!model_) return;
    const auto target = model_->sshTarget(peer);
    if (!target) {
        // The card stays open, so the user name can be corrected and tried again.
        beep();
        return;
    }
    auto placement = RemoteConnector::Placement::newTab(window_.data());
    close(false);
    connector(*target, placement);
}

}  // namespace Ombry
