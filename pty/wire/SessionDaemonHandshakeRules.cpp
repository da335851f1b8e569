// The direction and order rules of the handshake, and its failure type.
#include <ostream>

#include "pty/wire/SessionDaemonHandshake.h"

namespace TermPTY::SessionDaemonHandshake {

namespace {

[[noreturn]] void refuse(Failure::Case failureCase) {
    throw Failure(failureCase);
}

// The request a client frame makes; invalidDirection for frames only the server sends.
Request classify(const Frame& frame) {
    if (const auto* input = frame.as<Frame::Input>()) {
        return Request::Input{input->bytes};
    }
    if (const auto* reply = frame.as<Frame::Reply>()) {
        return Request::Reply{reply->bytes, reply->outputPosition, reply->command,
                              reply->outputLength};
    }
    if (const auto* parsed = frame.as<Frame::Parsed>()) {
        return Request::Parsed{parsed->outputPosition, parsed->commandsEndedThrough};
    }
    if (const auto* resize = frame.as<Frame::Resize>()) {
        return Request::Resize{resize->size};
    }
    if (frame.as<Frame::Detach>()) {
        return Request::Detach{};
    }
    // A hello ends up here too, since it has no request form; the client builds it in helloFrame,
    // outside this rule.
    refuse(Failure::Case::invalidDirection);
}

}  // namespace

const char* Failure::what() const noexcept {
    switch (failureCase()) {
        case Case::authenticationFailed:
            return "session daemon handshake: authentication failed";
        case Case::leaseBusy:
            return "session daemon handshake: another client holds the session";
        case Case::invalidLease:
            return "session daemon handshake: invalid lease";
        case Case::sessionEnded:
            return "session daemon handshake: session ended";
        case Case::invalidDirection:
            return "session daemon handshake: frame sent the wrong way";
        case Case::invalidOrder:
            return "session daemon handshake: frame out of order";
    }
    // Reached only by a value outside the enumerators.
    return "session daemon handshake: failure";
}

std::ostream& operator<<(std::ostream& out, const Failure& failure) {
    return out << failure.what();
}

// Direction is checked before order, so a frame sent the wrong way gives invalidDirection even
// when the exchange is already finished. A refused frame leaves the order as it was.
std::optional<Request> applyRequestRule(const Frame& frame, Order& order,
                                        bool dropAfterOutputEnded) {
    Request request = classify(frame);
    if (!order.accepted || order.detaching || order.finished) {
        refuse(Failure::Case::invalidOrder);
    }
    // Handled before the outputEnded check, so a client can still detach after the end of output.
    // A second detach is refused above, because detaching is already set.
    if (request.as<Request::Detach>()) {
        order.detaching = true;
        return request;
    }
    if (!order.outputEnded) {
        return request;
    }
    // This covers all the remaining kinds, replies and parsed reports included. The client passes
    // false, so sending one of them this late closes it.
    if (dropAfterOutputEnded) {
        return std::nullopt;
    }
    refuse(Failure::Case::invalidOrder);
}

// Here a finished exchange is checked first, so any later frame gives invalidOrder whatever its
// direction. In each case the requirement comes before the change, so a refused frame does not
// advance the order.
void applyEventRule(const Frame& frame, Order& order, bool allowWhileDetaching) {
    if (order.finished) {
        refuse(Failure::Case::invalidOrder);
    }
    // Nothing but the acceptance itself may pass before the hello is accepted. While detaching,
    // the caller decides whether output, its end and an exit still pass.
    const bool open = order.accepted && (allowWhileDetaching || !order.detaching);
    const auto require = [](bool condition) {
        if (!condition) {
            refuse(Failure::Case::invalidOrder);
        }
    };
    using Kind = SessionDaemonWire::Kind;
    switch (frame.kind()) {
        case Kind::helloAccepted:
            require(!order.accepted);
            order.accepted = true;
            return;
        case Kind::output:
            require(open && !order.outputEnded);
            return;
        case Kind::outputEnded:
            require(open && !order.outputEnded);
            order.outputEnded = true;
            return;
        case Kind::exit:
        case Kind::exitObservationFailure:
            // An exit must follow the end of output: accepted, output, outputEnded, exit passes,
            // while an exit straight after output is refused.
            require(open && order.outputEnded);
            order.finished = true;
            return;
        case Kind::detached:
            // Acceptance need not be tested, because the request rule sets detaching only once the
            // hello is accepted. The end of output is not required either, so a detach can finish
            // the exchange while the program is still producing output.
            require(order.detaching);
            order.finished = true;
            return;
        case Kind::input:
        case Kind::reply:
        case Kind::parsed:
        case Kind::resize:
        case Kind::hello:
        case Kind::detach:
            refuse(Failure::Case::invalidDirection);
    }
    // Catches a kind outside the listed cases, so an unknown frame is refused rather than passed.
    refuse(Failure::Case::invalidDirection);
}

}  // namespace TermPTY::SessionDaemonHandshake
