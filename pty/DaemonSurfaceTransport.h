#pragma once

#include <functional>

#include "pty/SessionTransport.h"
#include "pty/process/ReplyOrigin.h"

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
    // daemon can hold it back or drop it while the program does not read. The origin's position
    // counts the output this transport delivered. False when not sent; never reported through
    // onWriteRejected (a reply may be lost, typed input may not).
    virtual bool sendReply(Bytes bytes, const ReplyOrigin& origin) = 0;
    // Tells the daemon how far the delivered output is parsed and the number of the last
    // command that has ended, in the stream's order with the replies.
    virtual bool sendParsed(std::uint64_t position, std::uint64_t commandsEndedThrough) = 0;
};

}  // namespace TermPTY
