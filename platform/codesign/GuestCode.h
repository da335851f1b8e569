#pragma once

#include <sys/types.h>

#include <optional>

#include "platform/codesign/CodeDigest.h"
#include "platform/codesign/KnownProgram.h"

namespace OmbryCodeSign {

// The code of a running process at the other end of a connected Unix socket: its user and the
// digest of the program it runs, read through /proc/<pid>/exe.
struct GuestCode {
    pid_t pid = 0;
    uid_t user = 0;
    CodeDigest digest;

    // The socket's peer as the kernel recorded it at connect time (SO_PEERCRED, and a process
    // descriptor of it where the kernel offers one). The process is proven to still be that
    // peer after its program was read, so a reused process id is never read instead. Nothing
    // when the peer is gone, has closed its end, or cannot be examined.
    // When the peer's program is the known program's very file (same device and inode), its
    // digest is the known one and the program is not read again.
    static std::optional<GuestCode> ofSocketPeer(int socket,
                                                 const std::optional<KnownProgram>& known = std::nullopt);
};

}  // namespace OmbryCodeSign
