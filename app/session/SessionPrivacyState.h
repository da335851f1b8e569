// A pane's privacy state is the workspace's; the application uses it by these names.
#pragma once

#include "TermMux/workspace/SessionPrivacyState.h"

namespace Ombry {

using TermMux::SessionPrivacyStamp;
using TermMux::SessionPrivacyState;

}  // namespace Ombry
