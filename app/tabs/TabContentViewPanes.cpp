// A tab's panes and their programs: wiring, host events on the main thread under the privacy
// rule, exits with the close-or-banner decision, and restarts.
#include <sys/wait.h>

#include <QApplication>
#include <QClipboard>
#include <QPushButton>
#include <QTimer>
#include <chrono>

#include "app/pane/ExitBanner.h"
#include "app/settings/AppDefaults.h"
#include "app/tabs/EffectPolicy.h"
#include "app/tabs/NotificationAdmission.h"
#include "app/tabs/PaneEventMailbox.h"
#include "app/tabs/TabContentView.h"

namespace Ombry {
namespace {

constexpr double quickExitSeconds = 3.0;

double uptimeSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

TabContentView* tabOf(PaneView* pane) {
    return qobject_cast<TabContentView*>(pane->parentWidget());
}

template <typename Body>
void onMainThread(Body body) {
    QMetaObject::invokeMethod(qApp, std::move(body), Qt::QueuedConnection);
}

}  // namespace

// A pane's notifications and bells: a burst of eight, one more every quarter second, and at
// most eight waiting for delivery.
constexpr int notificationBurst = 8;
constexpr double notificationInterval = 0.25;
constexpr int notificationsPending = 8;

struct TabContentView::PaneWiring {
    PaneEventMailbox mailbox;
    NotificationAdmission admission{notificationBurst, notificationInterval, notificationsPending};
};

int TabContentView::exitCode(std::int32_t status) {
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}

void TabContentView::wirePane(PaneView* pane) {
    pane->onFocus = [](PaneView* p) {
        if (auto* tab = tabOf(p)) tab->focus(p, false);
    };
    QPointer<PaneView> weakPane(pane);
    pane->onTitleChange = [weakPane](const QString& title) {
        if (!weakPane) return;
        weakPane->setTitle(title);
        if (auto* tab = tabOf(weakPane); tab && tab->focused() == weakPane && tab->onTitleChange)
            tab->onTitleChange(title);
    };
    auto wiring = std::make_shared<PaneWiring>();
    std::weak_ptr<PaneSession> weakSession = pane->sharedSession();
    auto onExit = [weakPane, weakSession](std::int32_t status) {
        onMainThread([weakPane, weakSession, status] {
            if (!weakPane) return;
            auto session = weakSession.lock();
            if (auto* tab = tabOf(weakPane); tab && session)
                tab->paneDidExit(weakPane, status, session->elapsedTime());
        });
    };
    auto onEvent = [weakPane, weakSession, wiring](const PaneHostEvent& event) {
        auto session = weakSession.lock();
        if (!session) return;
        session->observeHostEvent(event);
        PaneEventMessage message{event, session->privacyState().stamp(), false};
        const bool needsPermit = event.event.as<TermSession::Event::Notification>() ||
                                 event.event.as<TermSession::Event::Bell>();
        if (needsPermit) {
            if (!wiring->admission.admit(uptimeSeconds())) return;
            message.permitted = true;
        }
        if (wiring->mailbox.post(std::move(message))) {
            onMainThread([weakPane, wiring] {
                if (!weakPane) return;
                if (auto* tab = tabOf(weakPane)) tab->deliver(weakPane, wiring);
            });
        }
    };
    pane->session().start(std::move(onExit), std::move(onEvent));
}

void TabContentView::deliver(const QPointer<PaneView>& pane,
                             const std::shared_ptr<PaneWiring>& wiring) {
    for (auto& message : wiring->mailbox.drain()) {
        if (message.permitted) wiring->admission.release();
        if (!pane) return;
        const bool allowed = pane->session().privacyState().allows(message.stamp);
        handleEvent(pane, message.event, allowed);
    }
}

void TabContentView::applyTitle(PaneView* pane, const QString& title) {
    if (pane->onTitleChange) pane->onTitleChange(title);
}

void TabContentView::handleEvent(PaneView* pane, const PaneHostEvent& host, bool allowed) {
    using Event = TermSession::Event;
    const Event& event = host.event;
    if (auto* title = event.as<Event::TitleChanged>()) {
        if (allowed)
            applyTitle(pane, QString::fromStdString(EffectPolicy::safeTitle(title->title)));
    } else if (event.as<Event::CommandStarted>() || event.as<Event::PromptStarted>()) {
        pane->atPrompt = false;
    } else if (event.as<Event::InputStarted>()) {
        pane->atPrompt = true;
    } else if (auto* write = event.as<Event::ClipboardWrite>()) {
        if (!allowed) return;
        std::optional<std::string> host;
        if (const auto& remote = pane->session().remote()) host = remote->displayName();
        const bool allowRemote =
            AppDefaults::shared().boolean("remoteClipboardWrites").value_or(true);
        auto decision = EffectPolicy::clipboardWrite(
            size_t(QString::fromStdString(write->text).size()), host, allowRemote);
        if (!decision.refused)
            QGuiApplication::clipboard()->setText(QString::fromStdString(write->text));
        pane->showToast(QString::fromStdString(decision.message));
    } else if (event.as<Event::Bell>()) {
        if (!allowed) return;
        if (!QApplication::activeWindow()) {
            QApplication::alert(window());
            return;
        }
        if (isKeyWindow() && pane->surfaceHasFocus() && pane->isVisible()) return;
        pane->showToast(QStringLiteral("🔔 ") + pane->title());
    }
}

void TabContentView::paneDidExit(PaneView* pane, std::int32_t waitStatus, double elapsed) {
    if (tabOf(pane) != this) return;
    const int code = exitCode(waitStatus);
    if (code == 0 && elapsed > quickExitSeconds) {
        closePane(pane);
        return;
    }
    showExitBanner(pane, code);
}

void TabContentView::showExitBanner(PaneView* pane, int code) {
    auto* banner = new ExitBanner(code);
    QPointer<PaneView> weakPane(pane);
    QPointer<ExitBanner> weakBanner(banner);
    banner->onClose = [weakPane] {
        if (!weakPane) return;
        if (auto* tab = tabOf(weakPane))
            QTimer::singleShot(0, tab, [tab, weakPane] {
                if (weakPane) tab->closePane(weakPane);
            });
    };
    banner->onRestart = [weakPane, weakBanner] {
        if (!weakPane) return;
        if (auto* tab = tabOf(weakPane))
            QTimer::singleShot(0, tab, [tab, weakPane, weakBanner] {
                if (weakPane) tab->restartPane(weakPane, weakBanner);
            });
    };
    pane->attachExitBanner(banner);
    if (pane == focused_) banner->restartButton()->setFocus(Qt::OtherFocusReason);
}

PaneView* TabContentView::restartPane(PaneView* pane, ExitBanner*) {
    if (tabOf(pane) != this || !tree_.contains(pane)) return nullptr;
    PaneView* fresh = buildPaneLike(pane);
    if (!fresh) return nullptr;
    if (zoomed_ == pane) zoomed_ = fresh;
    tree_.replace(pane, fresh);
    fresh->setGeometry(pane->geometry());
    fresh->setTitle(pane->title());
    if (pane->session().privacyState().stamp().isPrivate)
        fresh->session().privacyState().setPrivate(true);
    const bool wasFocused = pane == focused_;
    fresh->setActivePane(wasFocused);
    pane->hide();
    pane->setParent(nullptr);
    pane->deleteLater();
    wirePane(fresh);
    placeNewPane(fresh);
    layoutPanes();
    if (wasFocused) {
        focused_ = fresh;
        ++focusRevision_;
        focus(fresh, isKeyWindow());
    }
    return fresh;
}

}  // namespace Ombry
