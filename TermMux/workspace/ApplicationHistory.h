// The application's history feed made from what the application knows (its identifier, the QA
// profile's folders and key, the user's history settings), and the hook that records a pane's
// finished command in it.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "OmbryLibrary/history/HistoryFeed.h"
#include "OmbryLibrary/prediction/PredictionRanker.h"
#include "OmbryLibrary/ssh/SSHTarget.h"
#include "TermSession/session/CommandLog.h"
#include "platform/crypto/SymmetricKey.h"

namespace TermMux {

struct ApplicationHistorySource {
    std::string bundleIdentifier;
    // The QA profile's support folder, home and fixture key; none outside a profile.
    std::optional<std::filesystem::path> profileSupport;
    std::optional<std::filesystem::path> profileHome;
    std::shared_ptr<const OmbryCrypto::SymmetricKey> fixtureKey;
    // The user's history settings, read each time the feed asks.
    std::function<OmbryLibrary::HistoryFeedSettings()> userSettings;
    std::shared_ptr<OmbryLibrary::PredictionRanker> ranker;
    // Told when the store stops and starts again taking what is recorded (HistoryFeed).
    std::function<void(std::optional<std::string> failure)> writeReport;
};

// The feed: in the profile's support folder or the application data folder, keyed by the
// profile's fixture key or the keyring; recording off while protectsTheUsersHistory().
std::shared_ptr<OmbryLibrary::HistoryFeed> makeApplicationHistory(ApplicationHistorySource source);

// A test program (its name ends in "_tests") that still has the user's own home records nothing,
// so tests never reach the user's history; a test that moved HOME elsewhere keeps recording.
bool protectsTheUsersHistory();

// The finished command as the feed records it: times counted from 2001.
OmbryLibrary::FinishedCommand finishedCommand(const TermSession::CommandLog::Entry& entry);

// Records the command of a pane that is neither private nor an editor pane.
void recordFinishedCommand(OmbryLibrary::HistoryFeed& feed,
                           const TermSession::CommandLog::Entry& entry,
                           const std::string& sessionID,
                           const std::optional<OmbryLibrary::SSHTarget>& remote);

}  // namespace TermMux
