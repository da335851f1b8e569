// The application's history feed, from the user defaults and the QA profile.
#include "app/session/ApplicationHistoryFeed.h"

#include <mutex>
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

}  // namespace

struct ApplicationHistoryFeed::Recorder::State {
    std::mutex lock;
    Maker make;
    std::shared_ptr<OmbryLibrary::PredictionRanker> ranker;
    std::shared_ptr<OmbryLibrary::HistoryFeed> feed;
    bool stopped = false;

    // Under the lock.
    OmbryLibrary::HistoryFeed& made() {
        if (!feed) {
            feed = make(ranker);
            if (stopped) feed->stop();
        }
        return *feed;
    }
};

ApplicationHistoryFeed::Maker ApplicationHistoryFeed::applicationMaker(
    std::function<void(std::optional<std::string> failure)> writeReport) {
    return [writeReport](std::shared_ptr<OmbryLibrary::PredictionRanker> ranker) {
        TermMux::ApplicationHistorySource source;
        source.bundleIdentifier = bundleIdentifier();
        if (const auto* profile = AppValidationProfile::active()) {
            source.profileSupport = profile->support;
            source.profileHome = profile->home;
            source.fixtureKey = profile->fixtureKey;
        }
        source.userSettings = userSettings;
        source.ranker = std::move(ranker);
        source.writeReport = writeReport;
        return TermMux::makeApplicationHistory(std::move(source));
    };
}

ApplicationHistoryFeed::ApplicationHistoryFeed(Maker make)
    : state_(std::make_shared<Recorder::State>()) {
    state_->make = std::move(make);
    state_->ranker = ranker_;
}

ApplicationHistoryFeed::~ApplicationHistoryFeed() {
    stop();
}

OmbryLibrary::HistoryFeed& ApplicationHistoryFeed::feed() {
    const std::lock_guard held(state_->lock);
    return state_->made();
}

void ApplicationHistoryFeed::setEnabled(bool enabled) {
    feed().setEnabled(enabled && !TermMux::protectsTheUsersHistory());
}

void ApplicationHistoryFeed::saveUnsaved() {
    std::shared_ptr<OmbryLibrary::HistoryFeed> made;
    {
        const std::lock_guard held(state_->lock);
        made = state_->feed;
    }
    if (made) made->saveUnsaved();
}

void ApplicationHistoryFeed::stop() {
    std::shared_ptr<OmbryLibrary::HistoryFeed> made;
    {
        const std::lock_guard held(state_->lock);
        state_->stopped = true;
        made = state_->feed;
    }
    if (made) made->stop();
}

void ApplicationHistoryFeed::Recorder::record(
    const TermSession::CommandLog::Entry& entry, const std::string& sessionID,
    const std::optional<OmbryLibrary::SSHTarget>& remote) const {
    if (!state_) return;
    const std::lock_guard held(state_->lock);
    if (state_->stopped) return;
    TermMux::recordFinishedCommand(state_->made(), entry, sessionID, remote);
}

}  // namespace Ombry
