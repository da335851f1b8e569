// The application's history feed, from the user defaults and the QA profile.
#include "app/session/ApplicationHistoryFeed.h"

#include <atomic>
#include <utility>
#include <variant>

#include "TermMux/workspace/ApplicationHistory.h"
#include "app/profile/AppDefaults.h"
#include "app/profile/AppValidationProfile.h"

namespace Ombry {
namespace {

OmbryLibrary::HistoryFeedSettings userSettings() {
    auto& defaults = AppDefaults::shared();
    OmbryLibrary::HistoryFeedSettings settings;
    if (const auto value = defaults.object("history.enabled");
        value && std::holds_alternative<bool>(*value)) {
        settings.enabled = std::get<bool>(*value);
    }
    settings.retentionDays = defaults.integer("history.retentionDays");
    settings.importShellHistory = defaults.boolean("history.importShellHistory").value_or(false);
    return settings;
}

std::shared_ptr<OmbryLibrary::HistoryFeed> makeFeed() {
    TermMux::ApplicationHistorySource source;
    source.bundleIdentifier = bundleIdentifier();
    if (const auto* profile = AppValidationProfile::active()) {
        source.profileSupport = profile->support;
        source.profileHome = profile->home;
        source.fixtureKey = profile->fixtureKey;
    }
    source.userSettings = userSettings;
    source.ranker = applicationRanker();
    return TermMux::makeApplicationHistory(std::move(source));
}

// The feed made, for a stop that must not make one.
std::atomic<OmbryLibrary::HistoryFeed*> madeFeed{nullptr};

}  // namespace

OmbryLibrary::HistoryFeed& applicationHistory() {
    struct StoppedWhenDestroyed {
        std::shared_ptr<OmbryLibrary::HistoryFeed> feed;
        ~StoppedWhenDestroyed() {
            madeFeed = nullptr;
            feed->stop();
        }
    };
    static const StoppedWhenDestroyed made{[] {
        auto feed = makeFeed();
        madeFeed = feed.get();
        return feed;
    }()};
    return *made.feed;
}

void stopApplicationHistory() {
    if (auto* feed = madeFeed.load()) feed->stop();
}

const std::shared_ptr<OmbryLibrary::PredictionRanker>& applicationRanker() {
    static const auto ranker = std::make_shared<OmbryLibrary::PredictionRanker>();
    return ranker;
}

void setApplicationHistoryEnabled(bool enabled) {
    applicationHistory().setEnabled(enabled && !TermMux::protectsTheUsersHistory());
}

}  // namespace Ombry
