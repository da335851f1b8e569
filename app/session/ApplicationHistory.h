// The application's one history feed, made on first use from this process's settings, keyring
// decision, data folder and QA profile; and the hook that records a pane's finished command.
#pragma once

#include <optional>
#include <string>

#include "OmbryLibrary/history/HistoryFeed.h"
#include "OmbryLibrary/prediction/PredictionRanker.h"
#include "OmbryLibrary/ssh/SSHTarget.h"
#include "TermSession/session/CommandLog.h"

namespace Ombry {

OmbryLibrary::HistoryFeed& applicationHistory();
// Switches the application's feed on or off; a test program that still has the user's own home
// stays off.
void setApplicationHistoryEnabled(bool enabled);
// The prediction ranker the application's history feed fills.
const std::shared_ptr<OmbryLibrary::PredictionRanker>& applicationRanker();

// The finished command as the feed records it: times counted from 2001.
OmbryLibrary::FinishedCommand finishedCommand(const TermSession::CommandLog::Entry& entry);

// Records the command of a pane that is neither private nor an editor pane.
void recordFinishedCommand(const TermSession::CommandLog::Entry& entry,
                           const std::string& sessionID,
                           const std::optional<OmbryLibrary::SSHTarget>& remote);

}  // namespace Ombry
