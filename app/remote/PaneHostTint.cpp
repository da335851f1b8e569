#include "app/remote/PaneHostTint.h"

#include <chrono>
#include <optional>

#include "OmbryLibrary/remote/HostEnvironmentTable.h"
#include "OmbryLibrary/ssh/HostProfileStore.h"
#include "OmbryLibrary/ssh/SSHConfigHosts.h"
#include "OmbryLibrary/ssh/UserHome.h"
#include "app/pane/HostTintOverlay.h"
#include "app/pane/OmbrySession.h"
#include "app/pane/PaneView.h"

namespace Ombry {

namespace {

using OmbryLibrary::HostEnvironment;
using Clock = std::chrono::steady_clock;

constexpr auto tableLifetime = std::chrono::seconds(30);

struct CachedTable {
    Clock::time_point built;
    OmbryLibrary::HostEnvironmentTable table;
};

const OmbryLibrary::HostEnvironmentTable& currentTable() {
    static std::optional<CachedTable> cached;
    const auto now = Clock::now();
    if (!cached || now - cached->built > tableLifetime) {
        const auto configuration = OmbryLibrary::SSHConfigHosts::load(OmbryLibrary::userHome());
        cached = CachedTable{now, OmbryLibrary::HostEnvironmentTable(
                                      OmbryLibrary::HostProfileStore::shared().allProfiles(),
                                      configuration.entries)};
    }
    return cached->table;
}

OmbrySession* ombrySession(PaneView& pane) {
    return dynamic_cast<OmbrySession*>(&pane.session());
}

}  // namespace

HostEnvironment remoteHostEnvironment(std::string_view host) {
    return currentTable().environment(host);
}

HostEnvironment hostEnvironment(PaneView& pane) {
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
            return remoteHostEnvironment(*host);
    }
    return HostEnvironment::none();
}

void refreshHostTint(PaneView& pane) {
    const HostEnvironment environment = hostEnvironment(pane);
    HostTintOverlay* overlay = nullptr;
    for (QObject* child : pane.children()) {
        if ((overlay = dynamic_cast<HostTintOverlay*>(child))) break;
    }
    if (environment.kind() == HostEnvironment::Kind::none) {
        delete overlay;
        return;
    }
    const bool made = overlay == nullptr;
    if (made) overlay = new HostTintOverlay(&pane);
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
    overlay->setGeometry(pane.rect());
    if (made) overlay->show();
    overlay->raise();
}

}  // namespace Ombry
