// The sessions folder's check, through the daemon layer's own endpoint and owner checks.
#include "TermSession/session/PersistentSessionsFolder.h"

#include "pty/wire/SessionDaemonBootstrapOwnerParent.h"
#include "pty/wire/SessionDaemonSocket.h"

namespace TermSession::PersistentSessionsFolder {

void check(const std::string& folder) {
    const TermPTY::SessionDaemonSocket::Endpoint probe(folder + "/" + probeName);
    (void)TermPTY::SessionDaemonBootstrap::OwnerParent::resolve(probe.directory);
}

}  // namespace TermSession::PersistentSessionsFolder
