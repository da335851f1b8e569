#include "app/remote/ReconnectSupervisor.h"

#include <QPushButton>
#include <QWidget>

#include "app/menu/MenuModel.h"
#include "app/remote/ReconnectBanner.h"
#include "app/session/PaneControls.h"

namespace Ombry {

namespace {

void removeBanner(const QPointer<ReconnectBanner>& banner) {
    if (!banner) return;
    banner->stopTimer();
    banner->hide();
    banner->deleteLater();
}

}  // namespace

void ReconnectSupervisor::watch(PaneControls& pane) {
    if (!watched_.insert(&pane).second) return;
    const PaneControls* identity = &pane;
    QObject::connect(&pane.widget(), &QObject::destroyed, &lifetime_, [this, identity] {
        watched_.erase(identity);
        model_.cancel(identity);
    });
}

bool ReconnectSupervisor::paneExited(PaneControls& pane, std::int32_t status, double elapsed) {
    const auto retry = model_.decide(&pane, pane.session().remote(), status, elapsed);
    if (!retry) return false;

    watch(pane);
    // A drop while an earlier banner still shows: that banner and its restart give way.
    for (auto* earlier :
         pane.widget().findChildren<ReconnectBanner*>(QString(), Qt::FindDirectChildrenOnly))
        removeBanner(earlier);

    auto* banner = new ReconnectBanner(QString::fromStdString(retry->label), retry->attempt,
                                       retry->delay, &pane.widget(), model_.clock());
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
    removeBanner(step.banner);
    // Null also for a pane no tab holds: it just loses its banner.
    PaneControls* running = step.pane->restartInTab();
    if (!running) {
        if (PaneControls* pane = step.pane.get()) pane->showExitBannerInTab(step.status);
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
    step.pane->showExitBannerInTab(step.status);
}

void ReconnectSupervisor::cancel(const PaneControls& pane) {
    model_.cancel(&pane);
}

}  // namespace Ombry
