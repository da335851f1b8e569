// Long commands, program notifications and their delivery; the pane clean-up.
#include "app/attention/AttentionCenter.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <chrono>
#include <cmath>

#include "OmbryLibrary/agent/AgentStatusBoard.h"
#include "app/attention/DockProgress.h"
#include "app/attention/PaneAttention.h"
#include "app/profile/AppDefaults.h"
#include "app/profile/AppValidationProfile.h"
#include "app/session/PaneControls.h"

namespace Ombry {
namespace {

using Permit = OmbryLibrary::NotificationAdmission::Permit;
namespace Privacy = OmbryLibrary::NotificationPrivacy;

// Takes a finished command or a program's notification from a pane to its flag, the window alert
// and the desktop notification. A long command ends in notify, which takes an admission permit and
// starts deliver. The server's answer can come later, so deliver repeats the attention and privacy
// checks before it posts, comparing against the privacy generation that notify read. Clean-up of a
// pane is a separate path through forgetPane.
double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool contentAllowed() {
    return AppDefaults::shared().boolean(AttentionCenter::contentKey) == true;
}

}  // namespace

// cleanup_ starts as a plain PaneCleanup, whose methods do nothing, so forgetPane needs no null
// test before setCleanup supplies another.
AttentionCenter::AttentionCenter(PaneAttention& attention, DockProgress& progress,
                                 OmbryLibrary::AgentStatusBoard& agents)
    : uptime(steadySeconds),
      attention_(attention),
      progress_(progress),
      agents_(agents),
      delivery_(QDBusConnection::sessionBus()),
      cleanup_(std::make_shared<PaneCleanup>()) {}

QString AttentionCenter::desktopEntryName() {
    return QString::fromStdString(bundleIdentifier()) + QStringLiteral(".desktop");
}

void AttentionCenter::commandDidFinish(const TermSession::CommandLog::Entry& entry,
                                       PaneControls& pane) {
    // These two steps come before the early returns, so a short command or one in an attended pane
    // still drops its agent status and tells the listener.
    agents_.removeStatus(PaneAttention::paneID(pane));
    if (activityChanged) activityChanged();
    if (!entry.finished) return;
    const double duration = std::chrono::duration<double>(*entry.finished - entry.started).count();
    if (!(duration >= longCommandThreshold)) return;  // also stops a time that is not a number
    if (PaneAttention::isAttended(&pane)) return;
    if (!pane.isPrivate()) attention_.flag(&pane);
    notify(Privacy::CommandFinished{entry.command, entry.exitCode, duration}, pane);
}

void AttentionCenter::notify(const Event& event, PaneControls& pane) {
    // One stamp supplies both the private test here and the generation that deliver compares
    // later.
    const TermMux::SessionPrivacyStamp stamp = pane.session().privacyState().stamp();
    if (stamp.isPrivate || PaneAttention::isAttended(&pane)) return;
    // Asked for only after the checks above, so private or attended panes do not use up the burst
    // of three.
    auto permit = admission_.admit(uptime());
    if (!permit) return;
    if (!delivery_.connected()) {
        QApplication::alert(pane.widget().window());
        return;  // the permit goes with this call
    }
    if (QGuiApplication::applicationState() != Qt::ApplicationActive)
        QApplication::alert(pane.widget().window());
    deliver(std::move(*permit), &pane, event, stamp.generation, contentAllowed());
}

void AttentionCenter::deliver(Permit permit, PaneControls* pane, Event event,
                              std::uint64_t generation, bool contentChosen) {
    // Held until the server answered the post, or the attempt ended before it.
    auto held = std::make_shared<Permit>(std::move(permit));
    // The pane lives as long as its widget.
    QPointer<QWidget> alive(&pane->widget());
    // The callback is a std::function, whose captures must be copyable; the shared pointer lets
    // all copies hold the same permit.
    delivery_.requestAuthorization([this, held, pane, alive, event = std::move(event), generation,
                                    contentChosen](bool granted) {
        // The alive test must come before any use of pane, a raw pointer that is valid only while
        // its widget exists.
        if (!granted || !alive || !pane->isInTab()) return;
        if (PaneAttention::isAttended(pane)) return;
        const TermMux::SessionPrivacyStamp now = pane->session().privacyState().stamp();
        // The generation also stops a notification whose session turned private and back during
        // the wait, when isPrivate alone would read false again.
        if (now.isPrivate || now.generation != generation) return;
        // Content needs permission at both moments: switching it off during the wait hides the
        // text, and switching it on then does not reveal it.
        const bool showContent = contentChosen && contentAllowed();
        std::optional<std::string> host;
        if (const auto& remote = pane->session().remote()) host = remote->displayName();
        const QString title = pane->title();
        const std::string fallback = title.isEmpty() ? fallbackTitle : title.toStdString();
        const auto preview = Privacy::preview(event, false, showContent, host, fallback);
        if (!preview) return;
        // The empty callback matters for its capture, which keeps the permit held until the server
        // replies or the call times out.
        delivery_.post(QString::fromStdString(preview->title),
                       QString::fromStdString(preview->body), [held](bool) {});
    });
}

// Must run while the pane and its widget still exist, because each step takes its key from them.
void AttentionCenter::forgetPane(PaneControls& pane, bool keepReconnect) {
    const std::string id = PaneAttention::paneID(pane);
    cleanup_->revokeShare(pane);
    cleanup_->closeProposal(pane);
    cleanup_->closeAnswerPanel(id);
    agents_.removeStatus(id);
    attention_.clear(&pane);
    if (!keepReconnect) cleanup_->cancelReconnect(pane);
    progress_.remove(&pane.widget());  // the progress knows a pane by its widget
}

}  // namespace Ombry
