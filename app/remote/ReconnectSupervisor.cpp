#include "app/remote/ReconnectSupervisor.h"

#include <QApplication>
#include <QPushButton>

#include "OmbryLibrary/ssh/ReconnectPolicy.h"
#include "app/menu/MenuModel.h"
#include "app/pane/PaneView.h"
#include "app/remote/ReconnectBanner.h"
#include "app/tabs/TabContentView.h"

namespace Ombry {

namespace {

using OmbryLibrary::ReconnectPolicy;

// The tab that holds the pane directly, when the pane is one of its panes.
TabContentView* holdingTab(PaneView& pane) {
    auto* tab = qobject_cast<TabContentView*>(pane.parentWidget());
    return tab && tab->tree().contains(&pane) ? tab : nullptr;
}

void removeBanner(const QPointer<ReconnectBanner>& banner) {
    if (!banner) return;
    banner->stopTimer();
    banner->hide();
    banner->deleteLater();
}

}  // namespace

ReconnectSupervisor& ReconnectSupervisor::shared() {
    static ReconnectSupervisor supervisor;
    return supervisor;
}

std::int64_t ReconnectSupervisor::attempts(const PaneView* pane) const {
    const auto found = attempts_.find(pane);
    return found == attempts_.end() ? 0 : found->second;
}

bool ReconnectSupervisor::isPending(const PaneView* pane) const {
    return pending_.contains(pane);
}

void ReconnectSupervisor::watch(PaneView& pane) {
    if (!watched_.insert(&pane).second) return;
    const PaneView* identity = &pane;
    QObject::connect(&pane, &QObject::destroyed, qApp, [identity] {
        auto& supervisor = shared();
        supervisor.watched_.erase(identity);
        if (auto found = supervisor.pending_.find(identity); found != supervisor.pending_.end())
            found->second.cancel();
        supervisor.pending_.erase(identity);
        supervisor.attempts_.erase(identity);
    });
}

bool ReconnectSupervisor::paneExited(PaneView& pane, std::int32_t status, double elapsed) {
    const auto& target = pane.session().remote();
    if (!target || !target->plan) return false;
    const auto& plan = *target->plan;
    if (plan.transport == OmbryLibrary::SSHLaunchPlan::Transport::mosh) return false;
    const auto decision =
        ReconnectPolicy::decide(status, attempts(&pane), plan.autoReconnect, elapsed);
    if (decision.kind != ReconnectPolicy::Decision::Kind::retry) {
        attempts_.erase(&pane);
        return false;
    }

    watch(pane);
    // A drop while an earlier banner still shows: that banner and its restart give way.
    if (auto found = pending_.find(&pane); found != pending_.end()) found->second.cancel();
    for (auto* earlier : pane.findChildren<ReconnectBanner*>(QString(), Qt::FindDirectChildrenOnly))
        removeBanner(earlier);

    auto* banner = new ReconnectBanner(QString::fromStdString(plan.label), decision.attempt,
                                       decision.delay, &pane, clock_);
    // Return in the focused pane is "Reconnect Now".
    if (pane.surfaceHasFocus()) banner->nowButton()->setFocus(Qt::OtherFocusReason);
    const Step step{&pane, banner, &pane, status, decision.attempt, plan.label};
    pending_.insert_or_assign(
        &pane, clock_->schedule(decision.delay, [step] { shared().reconnect(step); }));
    banner->onNow = [step] {
        auto& supervisor = shared();
        if (auto found = supervisor.pending_.find(step.identity);
            found != supervisor.pending_.end())
            found->second.cancel();  // stays pending: the step below takes it
        supervisor.reconnect(step);
    };
    banner->onCancel = [step] { shared().stop(step); };
    return true;
}

void ReconnectSupervisor::reconnect(const Step& step) {
    if (pending_.erase(step.identity) == 0) return;  // ran already, or stopped
    attempts_.erase(step.identity);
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
    attempts_[running] = step.attempt;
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
    if (auto found = pending_.find(&pane); found != pending_.end()) found->second.cancel();
    pending_.erase(&pane);
    attempts_.erase(&pane);
}

}  // namespace Ombry
