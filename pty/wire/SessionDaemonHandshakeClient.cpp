/*
 * Runs the client's end of the exchange: helloFrame must come first, then each frame passes
 * through outbound or receive, which advance the same order_. A refused frame closes the client
 * for good, and so does the frame that finishes the exchange.
 */
#include "pty/wire/SessionDaemonHandshake.h"

namespace TermPTY::SessionDaemonHandshake {

Client::Client(std::uint32_t ownerUID, std::optional<std::uint32_t> peerUID,
               Capability capability) {
    // An absent peer id compares unequal to every owner id, so an unknown peer is refused as well.
    if (peerUID != ownerUID) {
        throw Failure(Failure::Case::authenticationFailed);
    }
    capability_ = capability;
}

void Client::closeAndThrow(Failure failure) {
    close();
    throw failure;
}

Frame Client::helloFrame() {
    if (!capability_ || closed_) {
        closeAndThrow(Failure(Failure::Case::invalidOrder));
    }
    started_ = true;
    const auto bytes = capability_->bytes();
    Frame hello = Frame::Hello{SessionDaemonWire::Bytes(bytes.begin(), bytes.end())};
    capability_.reset();
    return hello;
}

Frame Client::outbound(Frame frame) {
    if (!started_ || closed_) {
        closeAndThrow(Failure(Failure::Case::invalidOrder));
    }
    try {
        applyRequestRule(frame, order_, false);
    } catch (const Failure& failure) {
        closeAndThrow(failure);
    }
    return frame;
}

void Client::receive(const Frame& frame) {
    if (!started_ || closed_) {
        closeAndThrow(Failure(Failure::Case::invalidOrder));
    }
    try {
        // Frames the daemon sent before it saw the detach may still arrive, so they are accepted
        // while detaching.
        applyEventRule(frame, order_, true);
    } catch (const Failure& failure) {
        closeAndThrow(failure);
    }
    if (order_.finished) {
        close();
    }
}

void Client::close() {
    closed_ = true;
    capability_.reset();
}

}  // namespace TermPTY::SessionDaemonHandshake
