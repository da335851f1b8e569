// A pane held without keeping it: null once the pane's widget is gone, so a deferred callback
// or a long-lived panel can check before it reaches a pane the user closed. Main thread only.
#pragma once

#include "app/session/PaneControls.h"
#include "app/session/WeakControls.h"

namespace Ombry {

using WeakPane = WeakControls<PaneControls>;

}  // namespace Ombry
