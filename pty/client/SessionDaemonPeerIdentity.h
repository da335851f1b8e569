#pragma once

#include <cstdint>
#include <exception>
#include <iosfwd>
#include <string>
#include <string_view>

#include "common/CaseFailure.h"
#include "platform/codesign/CodeDigest.h"
#include "pty/wire/SessionDaemonSocket.h"

// Proves who accepted a connection to a session daemon's socket by the code the peer process
// runs, not by its path or process id: a process of the same user that took over the socket
// path is refused before the capability is sent. The caller closes the connection on failure.
namespace TermPTY::SessionDaemonPeerIdentity {

enum class FailureCase : std::uint8_t {
    invalidTrustedExecutable,  // the reference program or the requirement text is not usable
    peerIdentityUnavailable,   // the peer process or its program cannot be examined
    signatureMismatch,         // the peer runs other code, or as another user
    connectionClosed,          // the daemon closed the connection first: it serves another client
};

class Failure : public OmbryCommon::CaseFailure<FailureCase> {
  public:
    explicit Failure(Case failureCase) : CaseFailure(failureCase) {}
    const char* what() const noexcept override;
};

std::ostream& operator<<(std::ostream& out, const Failure& failure);

// The peer must run the trusted executable's code. The executable must be an absolute path to a
// program that passes its own check against the anchor, the digest fixed when it was built
// (owned by this user or root, writable by nobody else, the anchor's bytes).
void verify(const SessionDaemonSocket::Peer& peer, const std::string& trustedExecutable,
            const OmbryCodeSign::CodeDigest& anchor);

// The same with a requirement in text form, "sha256:" and the program's 64-digit digest.
void verify(const SessionDaemonSocket::Peer& peer, std::string_view requirement);

}  // namespace TermPTY::SessionDaemonPeerIdentity
