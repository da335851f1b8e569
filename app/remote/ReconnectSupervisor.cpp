#include "app/remote/ReconnectSupervisor.h"

#include <QPushButton>

#include "app/menu/MenuModel.h"
#include "app/pane/PaneView.h"
#include "app/remote/ReconnectBanner.h"
#include "app/tabs/TabContentView.h"

namespace Ombry {

namespace {

// The tab that holds the pane directly, when the pane is one of its panes.
TabContentView* holdingTab(PaneView& pane) {
    auto* tab = qobject_cast<TabContentView*>(pane.parentWidget());
    return tab && tab->contains(&pane) ? tab : nullptr;
}

void removeBanner(const QPointer<ReconnectBanner>& banner) {
    if (!banner) return;
    banner->stopTimer();
    banner->hide();
    banner->deleteLater();
}

}  // namespace

void ReconnectSupervisor::watch(PaneView& pane) {
    if (!watched_.insert(&pane).second) return;
    const PaneView* identity = &pane;
    QObject::connect(&pane, &QObject::destroyed, &lifetime_, [this, identity] {
        watched_.erase(identity);
        model_.cancel(identity);
    });
}

bool ReconnectSupervisor::paneExited(PaneView& pane, std::int32_t status, double elapsed) {
    const auto retry = model_.decide(&pane, pane.session().remote(), status, elapsed);
    if (!retry) return false;

    watch(pane);
    // A drop while an earlier banner still shows: that banner and its restart give way.
    for (auto* earlier : pane.findChildren<ReconnectBanner*>(QString(), Qt::FindDirectChildrenOnly))
        removeBanner(earlier);

    auto* banner = new ReconnectBanner(QString::fromStdString(retry->label), retry->attempt,
                                       retry->delay, &pane, model_.clock());
    // Return in the focused pane is "Reconnect Now".
    if (pane.surfaceHasFocus()) banner->nowButton()->setFocus(Qt::OtherFocusReason);
    const Step step{&pane, banner, &pane, status, retry->attempt, retry->label};
    const QPointer<QObject> alive(&lifetime_);
    model_.schedule(&pane, retry->delay, [this, alive, step] {
        if (alive) reconnect(step);
    });
    banner->onNow = [this, alive, step] {
        if (!alive) return;
        model_.hurry(step.identity);  // stays pending: the step below takes it
        reconnect(step);
    };
    banner->onCancel = [this, alive, step] {
        if (alive) stop(step);
    };
    return true;
}

void ReconnectSupervisor::reconnect(const Step& step) {
    if (!model_.take(step.identity)) return;  // ran already, or stopped
    if (!step.pane || !step.banner) return;
    TabContentView* tab = holdingTab(*step.pane);
    if (!tab) {
        removeBanner(step.banner);
        return;
    }
    removeBanner(step.banner);
    PaneView* running = tab->restartPane(step.pane, nullptr);
    if (!running) {
        tab->showExitBanner(step.pane, step.status);
        return;
    }
    // Counted on the pane that now runs the program, so the next drop backs off further.
    watch(*running);
    model_.restarted(running, step.attempt);
    running->showToast(localizedTitle("Remote", reconnectingToastPrefix) +
                       QString::fromStdString(step.label) + QStringLiteral("\u2026"));
}

void ReconnectSupervisor::stop(const Step& step) {
    if (!step.pane) return;
    cancel(*step.pane);
    removeBanner(step.banner);
    if (TabContentView* tab = holdingTab(*step.pane)) tab->showExitBanner(step.pane, step.status);
}

void ReconnectSupervisor::cancel(const PaneView& pane) {
    model_.cancel(&pane);
}

}  // namespace Ombry
