// The per-pane factory's view of this process, and the application's own rules of a launch.
#pragma once

#include "TermMux/launch/PaneLaunch.h"

namespace Ombry {

// The application's rules of a pane's launch: typed ssh set up as the remote settings say, and
// a refused pane refused as the QA profile refuses (AppValidationProfile::Failure).
void applyApplicationLaunchRules(TermMux::PaneLaunchContext& context);

// The context of this process: its environment, the user defaults, the QA profile, the locale,
// the login shell, the command-line tool, the session services given (the editor socket and the
// agent bridge; null: none) and the application's rules.
TermMux::PaneLaunchContext currentPaneLaunchContext(const TermMux::SessionServices* services);

}  // namespace Ombry
