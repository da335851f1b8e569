// Showing, hiding and tearing down the quick terminal.
#include "app/quick/QuickTerminalController.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QVBoxLayout>

#include "TermView/view/TerminalSurfaceView.h"
#include "app/menu/MenuModel.h"
#include "app/pane/PaneView.h"
#include "app/profile/AppValidationProfile.h"
#include "app/quick/QuickTerminalPanel.h"
#include "app/session/PaneEffects.h"
#include "app/tabs/TabContentView.h"

namespace Ombry {

QuickTerminalController::QuickTerminalController(MakeContent makeContent)
    : showFailureAlert([] {
          QMessageBox box(QMessageBox::Warning, QStringLiteral("Ombry"),
                          localizedTitle(table, couldNotOpenMessage));
          box.addButton(localizedTitle(table, "Close"), QMessageBox::AcceptRole);
          box.exec();
      }),
      makeContent_(std::move(makeContent)) {}

QuickTerminalController::~QuickTerminalController() {
    close();
}

QuickTerminalController::Content QuickTerminalController::makeTabContent(
    TabServices& tabs, TermMux::Workspace& workspace, std::function<void()> onEmpty, QRect frame,
    PaneDragStarter dragStarter) {
    TabContentView* tab = TabContentView::open(tabs, workspace, {}, frame.size());
    tab->onEmpty = std::move(onEmpty);
    tab->chrome().dragStarter = std::move(dragStarter);
    QPointer<TabContentView> guarded(tab);
    // The panes that are in the tab now (a pane being moved out is not).
    auto panes = [guarded] {
        std::vector<PaneView*> inside;
        if (!guarded) return inside;
        for (auto* pane : guarded->panes())
            if (pane->parentWidget() == guarded) inside.push_back(pane);
        return inside;
    };
    Content content;
    content.view = tab;
    content.focus = [guarded] {
        if (guarded && guarded->focused()) guarded->focus(guarded->focused(), true);
    };
    content.refreshPrivacy = [panes] {
        for (auto* pane : panes())
            if (auto* surface = qobject_cast<TermView::TerminalSurfaceView*>(pane->surface()))
                surface->layoutCompositionOverlay();
    };
    content.terminate = [panes] {
        for (auto* pane : panes()) {
            // Its agent output share and proposal grant go with it.
            if (const auto effects = PaneEffects::of(*pane); effects && effects->revokeAgentShare)
                effects->revokeAgentShare(*pane);
            pane->session().terminate();
        }
    };
    return content;
}

QuickTerminalPanel* QuickTerminalController::panel() const {
    return current_ ? current_->panel.get() : nullptr;
}

const QuickTerminalController::Content* QuickTerminalController::content() const {
    return current_ ? &current_->content : nullptr;
}

bool QuickTerminalController::isVisible() const {
    return current_ && current_->panel->isVisible();
}

bool QuickTerminalController::hasSheet() const {
    return current_ && current_->panel->attachedSheet();
}

void QuickTerminalController::toggle(bool showOnly) {
    if (!showOnly && isVisible()) {
        if (!hasSheet()) current_->panel->orderOut();
        return;
    }
    if (!current_) makePanel();
    current_->panel->makeKeyAndOrderFront();
    if (!hasSheet() && current_->content.focus) current_->content.focus();
}

void QuickTerminalController::toggleOrAlert(bool showOnly) {
    try {
        toggle(showOnly);
    } catch (const std::exception&) {
        if (showFailureAlert) showFailureAlert();
    }
}

void QuickTerminalController::makePanel() {
    auto made = std::make_unique<QuickTerminalPanel>();
    QPointer<QuickTerminalPanel> madePanel(made.get());
    const QRect frame(0, 0, QuickTerminalPanel::defaultWidth, QuickTerminalPanel::defaultHeight);
    // The tab's last pane closed: the quick terminal ends, unless another panel took its place.
    auto onEmpty = [this, madePanel] {
        if (panel() == madePanel.data() || (!madePanel && !panel())) close();
    };
    if (!makeContent_) throw std::logic_error("the quick terminal has no content maker");
    Content content = makeContent_(onEmpty, frame);
    QString shownTitle = localizedTitle(table, title);
    if (AppValidationProfile::active())
        shownTitle = QString::fromUtf8(isolatedTitlePrefix) + shownTitle;
    made->setWindowTitle(shownTitle);
    made->shouldClose = [this] { return windowShouldClose(); };
    if (content.view) {
        auto* layout = new QVBoxLayout(made.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(content.view);
        content.view->show();
    }
    made->resize(frame.size());
    if (auto* screen = QGuiApplication::primaryScreen())
        made->move(screen->availableGeometry().center() -
                   QPoint(frame.width() / 2, frame.height() / 2));
    current_ = Current{std::move(made), std::move(content)};
}

bool QuickTerminalController::windowShouldClose() {
    if (current_ && !hasSheet()) current_->panel->orderOut();
    return false;
}

void QuickTerminalController::close() {
    if (!current_) return;
    Current ending = std::move(*current_);
    current_.reset();
    if (ending.content.terminate) ending.content.terminate();
    ending.panel->shouldClose = nullptr;
    ending.panel->hide();
    // The tab may be the one running onEmpty right now: it goes when the event loop is back.
    if (ending.content.view) {
        ending.content.view->hide();
        ending.content.view->setParent(nullptr);
        ending.content.view->deleteLater();
    }
    ending.panel.release()->deleteLater();
}

bool QuickTerminalController::respondsTo(std::string_view action) const {
    return action == "toggle:";
}

MenuItemState QuickTerminalController::validate(std::string_view) {
    MenuItemState state;
    state.checked = isVisible();
    state.enabled = !hasSheet();
    return state;
}

void QuickTerminalController::perform(std::string_view, int) {
    toggleOrAlert(false);
}

}  // namespace Ombry
