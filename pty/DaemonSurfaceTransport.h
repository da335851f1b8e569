#pragma once

#include <functional>

#include "pty/SessionTransport.h"

namespace TermPTY {

// A transport to a shell kept by the session daemon: besides the transport callbacks it tells
// when the daemon accepted the client and when the connection is over.
class DaemonSurfaceTransport : public SessionTransport {
public:
    // The daemon accepted the hello; input and resizes are taken from now on.
    std::function<void()> onReady;
    // Exactly once, always the last callback: the connection is over.
    std::function<void()> onAttachmentClosed;
};

}  // namespace TermPTY
