/*
 * Checks the program behind a connected socket against a required code digest. Both verify()
 * overloads first turn their reference into a CodeRequirement, then leave the peer to checkPeer(),
 * which returns normally only on a match. Every refusal is thrown as a Failure, so a caller must
 * send nothing confidential before verify() has returned.
 */
#include "pty/client/SessionDaemonPeerIdentity.h"

#include <poll.h>

#include <optional>
#include <ostream>

#include "platform/codesign/CodeRequirement.h"
#include "platform/codesign/GuestCode.h"
#include "platform/codesign/StaticCode.h"

namespace TermPTY::SessionDaemonPeerIdentity {

namespace {

[[noreturn]] void fail(Failure::Case failureCase) { throw Failure(failureCase); }

bool closedByDaemon(int socket) {
    // The timeout of 0 makes this a look at the present state, without waiting. POLLRDHUP has to
    // be requested; POLLHUP and POLLERR are reported regardless.
    pollfd watched{socket, POLLRDHUP, 0};
    return ::poll(&watched, 1, 0) == 1 && (watched.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

void checkPeer(const SessionDaemonSocket::Peer& peer,
               const OmbryCodeSign::CodeRequirement& requirement,
               const std::optional<OmbryCodeSign::KnownProgram>& trusted = std::nullopt) {
    const auto guest = OmbryCodeSign::GuestCode::ofSocketPeer(peer.fileDescriptor(), trusted);
    if (!guest) {
        // The socket is examined only after the lookup failed, to tell a daemon that hung up from
        // a peer that cannot be examined. A peer that was identified is judged by its code alone,
        // even if it has closed since.
        fail(closedByDaemon(peer.fileDescriptor()) ? Failure::Case::connectionClosed
                                                   : Failure::Case::peerIdentityUnavailable);
    }
    if (!requirement.isSatisfiedBy(*guest)) fail(Failure::Case::signatureMismatch);
}

}  // namespace

const char* Failure::what() const noexcept {
    switch (failureCase()) {
        case Case::invalidTrustedExecutable: return "invalidTrustedExecutable";
        case Case::peerIdentityUnavailable: return "peerIdentityUnavailable";
        case Case::signatureMismatch: return "signatureMismatch";
        case Case::connectionClosed: return "connectionClosed";
    }
    return "unknown";
}

std::ostream& operator<<(std::ostream& out, const Failure& failure) { return out << failure.what(); }

void verify(const SessionDaemonSocket::Peer& peer, const std::string& trustedExecutable,
            const OmbryCodeSign::CodeDigest& anchor) {
    // Checked before the file is touched: a relative path would depend on the working directory,
    // and an embedded NUL would cut the path short in system calls.
    if (trustedExecutable.empty() || trustedExecutable.front() != '/' ||
        trustedExecutable.find('\0') != std::string::npos) {
        fail(Failure::Case::invalidTrustedExecutable);
    }
    // A program that fails its own check is never trusted, whatever the peer runs. A daemon
    // running that very file is known by its device and inode without reading it again.
    OmbryCodeSign::KnownProgram trusted;
    if (OmbryCodeSign::StaticCode::checkValidity(trustedExecutable, anchor, &trusted) !=
        OmbryCodeSign::StaticCode::Validity::valid) {
        fail(Failure::Case::invalidTrustedExecutable);
    }
    // The requirement is the anchor itself, not a digest taken from the file, so replacing the
    // file cannot change what the peer has to match.
    checkPeer(peer, OmbryCodeSign::CodeRequirement{anchor}, trusted);
}

void verify(const SessionDaemonSocket::Peer& peer, std::string_view requirement) {
    const auto parsed = OmbryCodeSign::CodeRequirement::fromText(requirement);
    // Unusable requirement text shares its case with an unusable executable. No known program is
    // passed on below, as there is no reference file here.
    if (!parsed) fail(Failure::Case::invalidTrustedExecutable);
    checkPeer(peer, *parsed);
}

}  // namespace TermPTY::SessionDaemonPeerIdentity
