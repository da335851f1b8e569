// A pane's program's events and end, from the session's queue to the tab that holds the pane.
#include "TermMux/workspace/PaneRuntime.h"

#include <chrono>
#include <optional>
#include <stdexcept>
#include <utility>

#include "TermMux/workspace/TabModel.h"
#include "TermMux/workspace/WorkspacePane.h"

namespace TermMux {

namespace {

double uptimeSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

std::shared_ptr<PaneRuntime> PaneRuntime::start(WorkspacePane& pane, MainThreadPost post) {
    if (!post) throw std::invalid_argument("a pane's program needs the main thread to post to");
    auto runtime = std::make_shared<PaneRuntime>(std::move(post));
    std::weak_ptr<WorkspacePane> weakPane = pane.weak_from_this();
    std::weak_ptr<PaneSession> weakSession = pane.sharedSession();
    // The session keeps the runtime while its program can still report; the pane holds it too.
    auto onExit = [runtime, weakPane, weakSession](std::int32_t status) {
        runtime->post_([weakPane, weakSession, status] {
            auto ended = weakPane.lock();
            auto session = weakSession.lock();
            if (!ended || !session || !ended->tab()) return;
            ended->tab()->paneExited(*ended, status, session->elapsedTime());
        });
    };
    auto onEvent = [runtime, weakPane, weakSession](const PaneHostEvent& event) {
        if (auto session = weakSession.lock()) runtime->hostEvent(*session, weakPane, event);
    };
    pane.session().start(std::move(onExit), std::move(onEvent));
    return runtime;
}

// The pane itself is the main thread's: only its session is used here.
void PaneRuntime::hostEvent(PaneSession& session, const std::weak_ptr<WorkspacePane>& weakPane,
                            const PaneHostEvent& event) {
    session.observeHostEvent(event);
    const SessionPrivacyStamp stamp = session.privacyState().stamp();
    std::optional<OmbryLibrary::NotificationAdmission::Permit> permit;
    if (event.event.as<TermSession::Event::Notification>() ||
        event.event.as<TermSession::Event::Bell>()) {
        permit = admission_.admit(uptimeSeconds());
        if (!permit) return;
    }
    if (!mailbox_.post(event, stamp, std::move(permit))) return;
    post_([weakPane] {
        auto arrived = weakPane.lock();
        if (arrived && arrived->tab()) arrived->tab()->eventsReady(*arrived);
    });
}

}  // namespace TermMux
