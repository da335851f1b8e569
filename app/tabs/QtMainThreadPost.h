// The workspace's way to the main thread in the application: Qt's event loop.
#pragma once

#include "TermMux/workspace/MainThreadPost.h"

namespace Ombry {

// Posts to the application object's thread, queued behind what is already posted there.
TermMux::MainThreadPost qtMainThreadPost();

}  // namespace Ombry
