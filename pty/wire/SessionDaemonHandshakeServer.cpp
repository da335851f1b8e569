/*
 * Grants one lease at a time on a session and checks the holder's frames in both directions
 * against the order rules. authenticate creates the lease that request, event and release expect,
 * and all of them share active_, which pairs that lease with its Order. Once an accepted exit or
 * exit observation failure finishes the order, authenticate gives out no further lease.
 */
#include "pty/wire/SessionDaemonHandshake.h"

namespace TermPTY::SessionDaemonHandshake {

Server::Server(std::uint32_t ownerUID, Capability capability)
    : ownerUID_(ownerUID), capability_(capability) {}

LeaseRef Server::authenticate(const Frame& frame, std::optional<std::uint32_t> peerUID) {
    const auto* hello = frame.as<Frame::Hello>();
    // The capability is compared only for a hello from the owner's user, in constant time.
    if (hello == nullptr || peerUID != ownerUID_ || !capability_.matches(hello->capability)) {
        throw Failure(Failure::Case::authenticationFailed);
    }
    if (sessionEnded_) {
        throw Failure(Failure::Case::sessionEnded);
    }
    if (active_) {
        throw Failure(Failure::Case::leaseBusy);
    }
    auto lease = std::make_shared<const Lease>();
    active_ = Attachment{lease, Order{}};
    return lease;
}

Server::Attachment& Server::activeAttachment(const LeaseRef& lease) {
    // The callers run this outside their try blocks, so a stale lease throws without ending the
    // current holder's attachment.
    if (!active_ || !lease || active_->lease != lease) {
        throw Failure(Failure::Case::invalidLease);
    }
    return *active_;
}

std::optional<Request> Server::request(const Frame& frame, const LeaseRef& lease) {
    Attachment& attachment = activeAttachment(lease);
    // The rule advances a copy, stored back only on success. A Failure drops the attachment, so
    // the client must authenticate again.
    Order order = attachment.order;
    try {
        auto request = applyRequestRule(frame, order, true);
        attachment.order = order;
        return request;
    } catch (const Failure&) {
        active_.reset();
        throw;
    }
}

Frame Server::event(Frame frame, const LeaseRef& lease) {
    Attachment& attachment = activeAttachment(lease);
    Order order = attachment.order;
    try {
        applyEventRule(frame, order, false);
    } catch (const Failure&) {
        active_.reset();
        throw;
    }
    if (order.finished) {
        // This destroys what attachment refers to; only the local order may be used afterwards.
        active_.reset();
        if (frame.as<Frame::Exit>() || frame.as<Frame::ExitObservationFailure>()) {
            sessionEnded_ = true;
        }
    } else {
        attachment.order = order;
    }
    return frame;
}

void Server::release(const LeaseRef& lease) {
    if (active_ && lease && active_->lease == lease) {
        active_.reset();
    }
}

}  // namespace TermPTY::SessionDaemonHandshake
