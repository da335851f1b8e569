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

    // Sends the terminal's answer to a query of the program apart from typed input, so that the
    // daemon can hold it back or drop it while the program does not read. False when not sent;
    // never reported through onWriteRejected (a reply may be lost, typed input may not).
    virtual bool sendReply(Bytes bytes) = 0;
};

}  // namespace TermPTY
