#include "app/remote/PaneHostTint.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThreadPool>
#include <QWidget>
#include <chrono>
#include <optional>
#include <vector>

#include "OmbryLibrary/remote/HostEnvironmentTable.h"
#include "OmbryLibrary/ssh/HostProfileStore.h"
#include "OmbryLibrary/ssh/SSHConfigHosts.h"
#include "OmbryLibrary/ssh/UserHome.h"
#include "app/remote/HostTintOverlay.h"
#include "app/session/OmbrySession.h"
#include "app/session/OpenPanes.h"
#include "app/session/PaneControls.h"
#include "app/session/PaneEffects.h"

namespace Ombry {

namespace {

using OmbryLibrary::HostEnvironment;
using Clock = std::chrono::steady_clock;

constexpr auto tableLifetime = std::chrono::seconds(30);

OmbrySession* ombrySession(PaneControls& pane) {
    return dynamic_cast<OmbrySession*>(&pane.session());
}

// The host environments of the pane's effects; null when none.
HostEnvironments* environmentsOf(PaneControls& pane) {
    const auto effects = pane.paneEffects();
    return effects && effects->hostEnvironments ? effects->hostEnvironments() : nullptr;
}

}  // namespace

// The table in use, and whether a newer one is being built.
struct HostEnvironments::Cached {
    explicit Cached(const OpenPanes& open) : panes(open) {}
    // The panes whose tints a new table refreshes.
    const OpenPanes& panes;
    std::optional<Clock::time_point> started;  // of the newest build
    std::vector<OmbryLibrary::HostProfile> profiles;  // the newest build was made of
    bool building = false;
    OmbryLibrary::HostEnvironmentTable table;
};

HostEnvironments::HostEnvironments(const OpenPanes& panes)
    : cached_(std::make_shared<Cached>(panes)) {}

HostEnvironments::~HostEnvironments() = default;

// The table in use; once it is older than its lifetime, or a saved profile changed since it
// was made, a new one is built from the saved profiles and the ssh configuration on a pool
// thread (the configuration's files may be many and slow to read), and the panes' tints are
// refreshed when it differs.
HostEnvironment HostEnvironments::environment(std::string_view host) {
    Cached& cached = *cached_;
    const auto now = Clock::now();
    auto profiles = OmbryLibrary::HostProfileStore::shared().allProfiles();
    const bool stale = !cached.started || now - *cached.started > tableLifetime ||
                       profiles != cached.profiles;
    if (!cached.building && stale) {
        cached.building = true;
        cached.started = now;
        cached.profiles = profiles;
        QThreadPool::globalInstance()->start([weak = std::weak_ptr<Cached>(cached_),
                                              profiles = std::move(profiles),
                                              home = OmbryLibrary::userHome()] {
            OmbryLibrary::HostEnvironmentTable table(
                profiles, OmbryLibrary::SSHConfigHosts::load(home).entries);
            QMetaObject::invokeMethod(
                qApp,
                [weak, table = std::move(table)]() mutable {
                    const auto cached = weak.lock();
                    if (!cached) return;
                    cached->building = false;
                    if (table == cached->table) return;
                    cached->table = std::move(table);
                    for (PaneControls* pane : cached->panes.all()) refreshHostTint(*pane);
                },
                Qt::QueuedConnection);
        });
    }
    return cached.table.environment(host);
}

HostEnvironment hostEnvironment(PaneControls& pane) {
    OmbrySession* session = ombrySession(pane);
    if (const auto& target = pane.session().remote()) {
        if (target->plan && target->plan->environmentLabel.kind() != HostEnvironment::Kind::none)
            return target->plan->environmentLabel;
        const std::string key = target->user ? *target->user + "@" + target->host : target->host;
        if (auto profile = OmbryLibrary::HostProfileStore::shared().profile(key);
            profile && profile->environment.kind() != HostEnvironment::Kind::none)
            return profile->environment;
    }
    if (session) {
        if (auto host = session->remoteContext()->currentHost())
            if (HostEnvironments* environments = environmentsOf(pane))
                return environments->environment(*host);
    }
    return HostEnvironment::none();
}

void refreshHostTint(PaneControls& pane) {
    const HostEnvironment environment = hostEnvironment(pane);
    QWidget& widget = pane.widget();
    HostTintOverlay* overlay = nullptr;
    for (QObject* child : widget.children()) {
        if ((overlay = dynamic_cast<HostTintOverlay*>(child))) break;
    }
    if (environment.kind() == HostEnvironment::Kind::none) {
        delete overlay;
        pane.hostTintChanged();
        return;
    }
    const bool made = overlay == nullptr;
    if (made) overlay = new HostTintOverlay(&widget);
    overlay->setEnvironment(environment);
    overlay->updateAccessibility();
    QString host;
    if (!pane.isPrivate()) {
        if (const auto& target = pane.session().remote()) {
            host = QString::fromStdString(target->displayName());
        } else if (OmbrySession* session = ombrySession(pane)) {
            host = QString::fromStdString(session->remoteContext()->currentHost().value_or(""));
        }
    }
    overlay->setHost(host);
    overlay->updateAccessibility();
    overlay->setGeometry(widget.rect());
    if (made) overlay->show();
    overlay->raise();
    pane.hostTintChanged();
}

}  // namespace Ombry
