// The notice of stores that could not write: once per failure, on the front terminal window, with
// a retry while they wait.
#include "app/window/StoreFailureNotice.h"

#include <QCoreApplication>

#include "app/pane/PaneView.h"
#include "app/tabgroup/WorkspaceWindows.h"
#include "app/tabs/TabContentView.h"
#include "app/window/TerminalWindow.h"
#include "platform/defaults/UserDefaults.h"

namespace Ombry {

// What a report posted to the main thread reaches: the notice while it lives.
struct StoreFailureNotice::Shared {
    // Set to null by the notice's destructor, so a report that still holds this block finds
    // nothing to call.
    StoreFailureNotice* notice = nullptr;
};

StoreFailureNotice::StoreFailureNotice(TermMux::Workspace& workspace,
                                       std::chrono::milliseconds retryInterval)
    : workspace_(workspace), shared_(std::make_shared<Shared>()) {
    shared_->notice = this;
    retry_.setInterval(retryInterval);
    connect(&retry_, &QTimer::timeout, this, [this] { retryAll(); });
    waitingStep_.setInterval(waitingStep);
    // Single shot: showWaiting() starts it again only while a sentence is still waiting.
    waitingStep_.setSingleShot(true);
    connect(&waitingStep_, &QTimer::timeout, this, [this] { showWaiting(); });
}

StoreFailureNotice::~StoreFailureNotice() {
    // The observer goes first, so the defaults stop reporting here. Reports already queued are
    // stopped by the null pointer below.
    if (defaults_) defaults_->setWriteObserver(nullptr);
    shared_->notice = nullptr;
}

void StoreFailureNotice::watch(OmbryDefaults::UserDefaults& defaults) {
    // One defaults object is watched at a time; the previous one is released first. The new one is
    // kept by address, here and in its retry, so it must outlive this notice.
    if (defaults_) defaults_->setWriteObserver(nullptr);
    defaults_ = &defaults;
    const auto report = reporter("defaults", [&defaults] { defaults.saveUnsaved(); });
    const auto told = [report](const std::optional<OmbryDefaults::UserDefaults::Failure>& failure) {
        report(failure ? std::optional<std::string>(failure->what()) : std::nullopt);
    };
    defaults.setWriteObserver(told);
    // A write that failed before the observer was set would otherwise go unmentioned until the
    // next write.
    if (const auto failure = defaults.writeFailure()) told(failure);
}

StoreFailureNotice::Report StoreFailureNotice::reporter(std::string store,
                                                        std::function<void()> retry) {
    // Held weakly, so a store that keeps its report function does not keep the shared block alive.
    std::weak_ptr<Shared> weak = shared_;
    return [weak, store = std::move(store), retry = std::move(retry)](
               std::optional<std::string> failure) {
        // Posted even on the main thread: a store reports from inside its own write.
        QMetaObject::invokeMethod(
            qApp,
            [weak, store, retry, failure = std::move(failure)]() mutable {
                if (const auto shared = weak.lock(); shared && shared->notice)
                    shared->notice->received(store, retry, std::move(failure));
            },
            Qt::QueuedConnection);
    };
}

std::vector<std::string> StoreFailureNotice::failingStores() const {
    std::vector<std::string> stores;
    for (const auto& [store, failing] : failing_) stores.push_back(store);
    return stores;
}

void StoreFailureNotice::received(const std::string& store, std::function<void()> retry,
                                  std::optional<std::string> failure) {
    // A successful write also drops the store's sentence if it is still waiting, so no outdated
    // failure is shown. The retry timer runs on while another store fails.
    if (!failure) {
        failing_.erase(store);
        std::erase_if(waiting_, [&](const auto& waiting) { return waiting.first == store; });
        if (failing_.empty()) retry_.stop();
        return;
    }
    // For a store already failing, try_emplace keeps the first entry and its retry; only the
    // sentence is updated below.
    const auto [place, isNew] = failing_.try_emplace(store, Failing{std::move(retry), *failure});
    // The same sentence again is a failed retry and stays silent: "disk full" twice gives one
    // toast, and a different sentence gives another. After a success the entry is gone, so "disk
    // full" would be shown anew.
    const bool told = !isNew && place->second.sentence == *failure;
    place->second.sentence = *failure;
    if (!retry_.isActive()) retry_.start();
    if (told) return;
    // A newer sentence replaces the store's waiting one and goes to the back, so each store waits
    // at most once.
    std::erase_if(waiting_, [&](const auto& waiting) { return waiting.first == store; });
    waiting_.emplace_back(store, *failure);
    showWaiting();
}

void StoreFailureNotice::showWaiting() {
    // A running step means a toast was just shown or could not be; the next try belongs to the
    // timer, whoever calls.
    if (waiting_.empty() || waitingStep_.isActive()) return;
    // Without a key terminal window, the first terminal window among the workspace's tabs is used.
    TerminalWindow* window = TerminalWindow::keyTerminalWindow(workspace_);
    if (!window)
        for (TabbedWindow* shown : WorkspaceWindows::tabs(workspace_))
            if ((window = qobject_cast<TerminalWindow*>(shown))) break;
    PaneView* pane = window ? window->content()->focused() : nullptr;
    // Behind another sheet, or over another toast, it would go unseen: it waits for them.
    if (!pane || window->attachedSheet() || !pane->toastText().isEmpty()) {
        waitingStep_.start();
        return;
    }
    const QString sentence = QString::fromStdString(waiting_.front().second);
    waiting_.erase(waiting_.begin());
    pane->showToast(sentence);
    // One sentence per step: with two waiting, the second is tried a step later and waits again if
    // the first toast is still up.
    if (!waiting_.empty()) waitingStep_.start();
}

void StoreFailureNotice::retryAll() {
    showWaiting();
    // A retry may report at once, which changes the map: each store's retry is taken first.
    std::vector<std::function<void()>> retries;
    for (const auto& [store, failing] : failing_)
        if (failing.retry) retries.push_back(failing.retry);
    // Runs on the copies, so an entry erased or added in the meantime cannot disturb the loop.
    for (const auto& retry : retries) retry();
}

}  // namespace Ombry
