// The application's one history feed and its prediction ranker, made on first use from this
// process's user defaults, bundle identifier and QA profile. The feed's threads read the user
// defaults: the shut-down stops it (stopApplicationHistory), and at the latest it stops when the
// process's statics go, before the user defaults it reads (made before it, so gone after it).
#pragma once

#include <memory>

#include "OmbryLibrary/history/HistoryFeed.h"
#include "OmbryLibrary/prediction/PredictionRanker.h"

namespace Ombry {

OmbryLibrary::HistoryFeed& applicationHistory();
// Switches the application's feed on or off; a test program that still has the user's own home
// stays off.
void setApplicationHistoryEnabled(bool enabled);
// Waits for the feed's storage opening and queued commands and refuses new ones; nothing when no
// feed was made.
void stopApplicationHistory();
// The prediction ranker the application's history feed fills.
const std::shared_ptr<OmbryLibrary::PredictionRanker>& applicationRanker();

}  // namespace Ombry
