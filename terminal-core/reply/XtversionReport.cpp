/*
 * Builds the whole name reply in a fixed-size stack buffer and sends it in one call, or sends
 * nothing if an append failed.
 */
#include "reply/XtversionReport.h"

#include "base/ReplyBuffer.h"

namespace zaririrovi {

void writeXtversion(const ReplySink& reply, std::string_view hostName) noexcept {
    if (!reply.installed()) return;
    ReplyBuffer<xtversionBufferSize> out;
    out.append("\x1bP>|");
    out.append(hostName.empty() ? defaultXtversionName : hostName);
    out.append("\x1b\\");
    if (out.status().ok()) reply(out.view());
}

}  // namespace zaririrovi
