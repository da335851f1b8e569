// The application's one history feed and its prediction ranker, made on first use from this
// process's user defaults, bundle identifier and QA profile.
#pragma once

#include <memory>

#include "OmbryLibrary/history/HistoryFeed.h"
#include "OmbryLibrary/prediction/PredictionRanker.h"

namespace Ombry {

OmbryLibrary::HistoryFeed& applicationHistory();
// Switches the application's feed on or off; a test program that still has the user's own home
// stays off.
void setApplicationHistoryEnabled(bool enabled);
// The prediction ranker the application's history feed fills.
const std::shared_ptr<OmbryLibrary::PredictionRanker>& applicationRanker();

}  // namespace Ombry
