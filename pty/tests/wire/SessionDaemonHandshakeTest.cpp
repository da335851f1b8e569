/*
 * Drives the server and client sides of the session handshake in memory by handing them frames
 * directly, and checks which they take, drop or refuse. On the server, authenticate returns a
 * lease, a HelloAccepted event opens the session, and later requests and events must present that
 * lease. The client follows the matching path of helloFrame, receive and outbound. Refusals are
 * thrown as Failure, which failureOf turns into a comparable case. Most tests share one user id
 * and one seeded capability, so a mismatch has to be asked for explicitly.
 */
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "pty/wire/SessionDaemonHandshake.h"

namespace {

using namespace TermPTY;
using namespace TermPTY::SessionDaemonHandshake;
using Bytes = SessionDaemonWire::Bytes;
using Case = Failure::Case;

// Tests use owner + 1 as the user who must be refused.
constexpr std::uint32_t owner = 501;

// Gives 32 consecutive values, wrapping at 256: the default seed runs from 0x42 to 0x61. Two
// different seeds differ at every position.
Bytes capabilityBytes(std::uint8_t seed = 0x42) {
    Bytes bytes(32);
    for (std::size_t index = 0; index < bytes.size(); ++index) {
        bytes[index] = static_cast<std::uint8_t>(seed + index);
    }
    return bytes;
}

// The dereference is unchecked. It holds because capabilityBytes returns exactly the 32 bytes that
// make requires.
Capability capability(std::uint8_t seed = 0x42) {
    return *Capability::make(capabilityBytes(seed));
}

// The bytes may have any length or content, so wrong capabilities can be put in a frame and left
// for authenticate to refuse.
Frame hello(Bytes bytes = capabilityBytes()) {
    return Frame::Hello{std::move(bytes)};
}

// Runs the body and reports the case of a thrown Failure, or nothing if it completed. Any result
// of the body is discarded, and other exceptions pass through to fail the test.
template <typename Body>
std::optional<Case> failureOf(Body&& body) {
    try {
        body();
    } catch (const Failure& failure) {
        return failure.failureCase();
    }
    return std::nullopt;
}

// A server whose client is authenticated and accepted.
struct Accepted {
    // Has to be declared before the lease, whose initialiser already calls this server. Members
    // are initialised in declaration order, not in the order of use.
    Server server{owner, capability()};
    LeaseRef lease = server.authenticate(hello(), owner);
    // Without this event the server would answer the client's first request with invalidOrder.
    Accepted() { server.event(Frame::HelloAccepted{}, lease); }
};

TEST(SessionDaemonHandshakeCapability, ExactlyThirtyTwoBytesPrintedAsAPlaceholder) {
    EXPECT_FALSE(Capability::make(Bytes(31, 1)));
    EXPECT_FALSE(Capability::make(Bytes(33, 1)));
    EXPECT_FALSE(Capability::make({}));
    const auto made = Capability::make(capabilityBytes());
    ASSERT_TRUE(made);
    EXPECT_TRUE(std::equal(made->bytes().begin(), made->bytes().end(), capabilityBytes().begin()));

    std::ostringstream text;
    // Printing must show a fixed text and no capability bytes, since printed values end up in logs
    // and test output.
    text << *made;
    EXPECT_EQ(text.str(), "<session capability>");
    // GoogleTest uses this path for the values in its failure messages, and for a type it cannot
    // print it would dump the raw bytes.
    EXPECT_EQ(testing::PrintToString(*made), "<session capability>");
    EXPECT_EQ(testing::PrintToString(Frame(hello())), "hello(32 bytes)");
}

TEST(SessionDaemonHandshakeCapability, MatchingLooksAtEveryByte) {
    const Capability reference = capability();
    EXPECT_TRUE(reference.matches(capabilityBytes()));
    // The first, a middle and the last byte, each with a single bit changed, so a comparison that
    // covers only part of the range is noticed.
    for (std::size_t index : {0u, 15u, 31u}) {
        Bytes changed = capabilityBytes();
        changed[index] ^= 0x01;
        EXPECT_FALSE(reference.matches(changed)) << index;
    }
    // The 31 bytes left are a correct prefix, so only the length tells them apart.
    Bytes shorter = capabilityBytes();
    shorter.pop_back();
    EXPECT_FALSE(reference.matches(shorter));
    EXPECT_TRUE(constantTimeEqual(Bytes{}, Bytes{}));
    EXPECT_FALSE(constantTimeEqual(Bytes{1}, Bytes{1, 2}));
}

TEST(SessionDaemonHandshakeCapability, GeneratedCapabilitiesDiffer) {
    std::set<Bytes> seen;
    for (int round = 0; round < 16; ++round) {
        const Capability generated = Capability::generate();
        const auto bytes = generated.bytes();
        // The set keeps one copy of equal values, so 16 entries at the end mean that no two rounds
        // gave the same bytes. They are copied because the capability itself ends with the round.
        seen.insert(Bytes(bytes.begin(), bytes.end()));
    }
    EXPECT_EQ(seen.size(), 16u);
}

TEST(SessionDaemonHandshakeServer, AuthenticationRefusals) {
    // One server takes all the refused attempts, and the successful hello at the end shows that
    // they left neither a lease nor a lock-out behind.
    Server server(owner, capability());
    const std::vector<std::pair<const char*, std::function<void()>>> refusals = {
        {"31 bytes", [&] { server.authenticate(hello(Bytes(31, 0x42)), owner); }},
        {"33 bytes", [&] { server.authenticate(hello(Bytes(33, 0x42)), owner); }},
        {"wrong bytes", [&] { server.authenticate(hello(capabilityBytes(7)), owner); }},
        {"other user", [&] { server.authenticate(hello(), owner + 1); }},
        {"unknown user", [&] { server.authenticate(hello(), std::nullopt); }},
        {"not a hello", [&] { server.authenticate(Frame::Input{capabilityBytes()}, owner); }},
    };
    // Wrong length, wrong bytes, wrong user and wrong frame share one case, so the answer does not
    // tell which check failed.
    for (const auto& [name, attempt] : refusals) {
        EXPECT_EQ(failureOf(attempt), Case::authenticationFailed) << name;
    }
    EXPECT_FALSE(server.hasActiveLease());
    EXPECT_NE(server.authenticate(hello(), owner), nullptr);
}

TEST(SessionDaemonHandshakeServer, OneLeaseAtATime) {
    Server server(owner, capability());
    const LeaseRef first = server.authenticate(hello(), owner);
    EXPECT_EQ(failureOf([&] { server.authenticate(hello(), owner); }), Case::leaseBusy);
    // The credentials are judged before the lease: a wrong capability gets authenticationFailed
    // even while the server is busy, and only a correct one learns that it is.
    EXPECT_EQ(failureOf([&] { server.authenticate(hello(capabilityBytes(1)), owner); }),
              Case::authenticationFailed);
    server.release(std::make_shared<const Lease>());  // not the active lease: nothing happens
    EXPECT_TRUE(server.hasActiveLease());
    server.release(first);
    const LeaseRef second = server.authenticate(hello(), owner);
    // Leases are told apart by pointer. The first is still held here, so its address cannot be
    // reused for the second.
    EXPECT_NE(second, first);
    // A released lease stays unusable even though another one is now active, for events as well as
    // requests.
    EXPECT_EQ(failureOf([&] { server.event(Frame::HelloAccepted{}, first); }), Case::invalidLease);
    EXPECT_EQ(failureOf([&] { server.request(Frame::Input{{'x'}}, first); }), Case::invalidLease);
}

TEST(SessionDaemonHandshakeServer, ExitEndsTheSessionDetachDoesNot) {
    {
        Accepted accepted;
        // Exit is accepted only after OutputEnded, so each ending in this test sends both in this
        // order.
        accepted.server.event(Frame::OutputEnded{}, accepted.lease);
        accepted.server.event(Frame::Exit{0}, accepted.lease);
        EXPECT_TRUE(accepted.server.sessionEnded());
        EXPECT_FALSE(accepted.server.hasActiveLease());
        EXPECT_EQ(failureOf([&] { accepted.server.authenticate(hello(), owner); }),
                  Case::sessionEnded);
        // As with a busy server, a wrong capability is not told that the session has ended.
        EXPECT_EQ(
            failureOf([&] { accepted.server.authenticate(hello(capabilityBytes(9)), owner); }),
            Case::authenticationFailed);
    }
    {
        Accepted accepted;
        // The request only announces the detach. The Detached event completes it and frees the
        // lease, so a new hello succeeds.
        EXPECT_EQ(accepted.server.request(Frame::Detach{}, accepted.lease),
                  Request(Request::Detach{}));
        accepted.server.event(Frame::Detached{}, accepted.lease);
        EXPECT_FALSE(accepted.server.sessionEnded());
        EXPECT_NE(accepted.server.authenticate(hello(), owner), nullptr);
    }
    {
        Accepted accepted;
        accepted.server.event(Frame::OutputEnded{}, accepted.lease);
        // Failing to observe the exit ends the session just as a known exit status does.
        accepted.server.event(Frame::ExitObservationFailure{10}, accepted.lease);
        EXPECT_TRUE(accepted.server.sessionEnded());
    }
}

TEST(SessionDaemonHandshakeServer, RequestsAndTheirOrder) {
    Accepted accepted;
    // Binds by reference to the two members in declaration order, so the calls below change the
    // same server.
    auto& [server, lease] = accepted;
    EXPECT_EQ(server.request(Frame::Input{{'l', 's'}}, lease), Request(Request::Input{{'l', 's'}}));
    EXPECT_EQ(server.request(Frame::Resize{{80, 24, 640, 480}}, lease),
              Request(Request::Resize{{80, 24, 640, 480}}));
    EXPECT_EQ(server.request(Frame::Reply{{'r'}, 12, 3}, lease),
              Request(Request::Reply{{'r'}, 12, 3}));
    EXPECT_EQ(server.request(Frame::Parsed{40, 3}, lease), Request(Request::Parsed{40, 3}));
    server.event(Frame::Output{{'o'}}, lease);
    server.event(Frame::OutputEnded{}, lease);
    // After the end of output the server drops input and resizes and keeps the lease.
    EXPECT_EQ(server.request(Frame::Input{{'x'}}, lease), std::nullopt);
    EXPECT_EQ(server.request(Frame::Resize{{1, 1, 0, 0}}, lease), std::nullopt);
    EXPECT_EQ(server.request(Frame::Reply{{'r'}}, lease), std::nullopt);
    EXPECT_EQ(server.request(Frame::Parsed{}, lease), std::nullopt);
    EXPECT_TRUE(server.hasActiveLease());
    // A detach is still allowed; then output is refused and revokes the lease.
    EXPECT_EQ(server.request(Frame::Detach{}, lease), Request(Request::Detach{}));
    // Input after a detach is an error and no longer a silent drop, even though output has ended.
    // It revokes the lease, which is why the Detached below fails with invalidLease although a
    // detach was requested.
    EXPECT_EQ(failureOf([&] { server.request(Frame::Input{{'x'}}, lease); }), Case::invalidOrder);
    EXPECT_EQ(failureOf([&] { server.event(Frame::Detached{}, lease); }), Case::invalidLease);
}

TEST(SessionDaemonHandshakeServer, RefusedFramesRevokeTheLease) {
    const std::vector<std::pair<const char*, std::function<void(Server&, const LeaseRef&)>>> cases =
        {
            {"hello as a request", [](Server& s, const LeaseRef& l) { s.request(hello(), l); }},
            {"output as a request",
             [](Server& s, const LeaseRef& l) { s.request(Frame::Output{}, l); }},
            {"input as an event", [](Server& s, const LeaseRef& l) { s.event(Frame::Input{}, l); }},
            {"reply as an event", [](Server& s, const LeaseRef& l) { s.event(Frame::Reply{}, l); }},
            {"parsed as an event",
             [](Server& s, const LeaseRef& l) { s.event(Frame::Parsed{}, l); }},
            {"second helloAccepted",
             [](Server& s, const LeaseRef& l) { s.event(Frame::HelloAccepted{}, l); }},
            {"exit before outputEnded",
             [](Server& s, const LeaseRef& l) { s.event(Frame::Exit{1}, l); }},
            {"detached without detach",
             [](Server& s, const LeaseRef& l) { s.event(Frame::Detached{}, l); }},
            {"output after detach",
             [](Server& s, const LeaseRef& l) {
                 // This request succeeds. The expected failure comes from the output that follows
                 // it.
                 s.request(Frame::Detach{}, l);
                 s.event(Frame::Output{{'o'}}, l);
             }},
        };
    // Matched to the cases by position, so both lists must be changed together. Frames that never
    // travel in that direction come first, then those that come at the wrong time.
    const std::vector<Case> expected = {
        Case::invalidDirection, Case::invalidDirection, Case::invalidDirection,
        Case::invalidDirection, Case::invalidDirection, Case::invalidOrder,
        Case::invalidOrder,     Case::invalidOrder,     Case::invalidOrder};
    for (std::size_t index = 0; index < cases.size(); ++index) {
        // Each case revokes its lease, so it needs a server of its own.
        Accepted accepted;
        EXPECT_EQ(failureOf([&] { cases[index].second(accepted.server, accepted.lease); }),
                  expected[index])
            << cases[index].first;
        EXPECT_FALSE(accepted.server.hasActiveLease()) << cases[index].first;
        EXPECT_EQ(failureOf([&] { accepted.server.request(Frame::Input{}, accepted.lease); }),
                  Case::invalidLease)
            << cases[index].first;
        // Revoking is not ending: the same session can be joined again with a new hello.
        EXPECT_NE(accepted.server.authenticate(hello(), owner), nullptr) << cases[index].first;
    }
    // Before the acceptance the client may send nothing.
    Server server(owner, capability());
    const LeaseRef lease = server.authenticate(hello(), owner);
    EXPECT_EQ(failureOf([&] { server.request(Frame::Input{{'x'}}, lease); }), Case::invalidOrder);
}

TEST(SessionDaemonHandshakeRules, EventRuleTable) {
    // The four flags are, as the rules below set them: accepted, output ended, detaching,
    // finished.
    Order finished{true, true, false, true};
    for (const Frame& frame :
         {Frame(Frame::Output{}), Frame(Frame::HelloAccepted{}), Frame(Frame::Input{})}) {
        // The rule updates the order it is given, so each frame works on a copy. Input is no event
        // at all, yet it gives invalidOrder here, so the finished check comes before the direction
        // check.
        Order order = finished;
        EXPECT_EQ(failureOf([&] { applyEventRule(frame, order, true); }), Case::invalidOrder)
            << frame;
    }
    Order order;
    EXPECT_EQ(failureOf([&] { applyEventRule(Frame::Output{}, order, true); }), Case::invalidOrder);
    applyEventRule(Frame::HelloAccepted{}, order, false);
    EXPECT_EQ(order, (Order{true, false, false, false}));
    applyEventRule(Frame::OutputEnded{}, order, false);
    // The refused repeat must leave the order usable, as the next event still leads to the
    // expected flags.
    EXPECT_EQ(failureOf([&] { applyEventRule(Frame::OutputEnded{}, order, false); }),
              Case::invalidOrder);
    applyEventRule(Frame::ExitObservationFailure{4}, order, false);
    EXPECT_EQ(order, (Order{true, true, false, true}));

    Order detaching{true, false, true, false};
    EXPECT_EQ(failureOf([&] { applyEventRule(Frame::Output{}, detaching, false); }),
              Case::invalidOrder);
    // The last argument decides whether output may still arrive after a detach. The same order is
    // refused with false and accepted with true.
    EXPECT_EQ(failureOf([&] { applyEventRule(Frame::Output{}, detaching, true); }), std::nullopt);
}

TEST(SessionDaemonHandshakeClient, FullExchange) {
    Client client(owner, owner, capability());
    const Frame helloFrame = client.helloFrame();
    EXPECT_EQ(helloFrame, hello());
    client.receive(Frame::HelloAccepted{});
    // An allowed frame comes back unchanged for sending.
    EXPECT_EQ(client.outbound(Frame::Input{{'a'}}), Frame(Frame::Input{{'a'}}));
    EXPECT_EQ(client.outbound(Frame::Resize{{1, 2, 3, 4}}), Frame(Frame::Resize{{1, 2, 3, 4}}));
    client.receive(Frame::Output{{'b'}});
    client.receive(Frame::OutputEnded{});
    // The end of output alone does not close the client, since the exit is still to come.
    EXPECT_FALSE(client.isClosed());
    client.receive(Frame::Exit{0});
    EXPECT_TRUE(client.isClosed());
    EXPECT_EQ(failureOf([&] { client.receive(Frame::Output{}); }), Case::invalidOrder);
}

TEST(SessionDaemonHandshakeClient, DetachStillAcceptsFramesOnTheirWay) {
    Client client(owner, owner, capability());
    // The returned frame is not needed, but the call is: receiving before the hello is refused.
    client.helloFrame();
    client.receive(Frame::HelloAccepted{});
    client.outbound(Frame::Detach{});
    // The server may have sent output before it saw the detach, so the client has to take it until
    // Detached arrives.
    client.receive(Frame::Output{{'o'}});
    client.receive(Frame::OutputEnded{});
    client.receive(Frame::Detached{});
    EXPECT_TRUE(client.isClosed());
}

TEST(SessionDaemonHandshakeClient, RefusalsCloseTheClient) {
    // The constructor itself refuses when the two user ids differ or the second is unknown, so no
    // client exists to send a hello.
    EXPECT_EQ(failureOf([] { Client(owner, owner + 1, capability()); }),
              Case::authenticationFailed);
    EXPECT_EQ(failureOf([] { Client(owner, std::nullopt, capability()); }),
              Case::authenticationFailed);

    // In each body the last call is the one refused, and the calls before it only bring the client
    // to that state.
    const std::vector<std::pair<const char*, std::function<void(Client&)>>> cases = {
        {"hello twice",
         [](Client& c) {
             c.helloFrame();
             c.helloFrame();
         }},
        {"send before hello", [](Client& c) { c.outbound(Frame::Input{}); }},
        {"receive before hello", [](Client& c) { c.receive(Frame::HelloAccepted{}); }},
        {"input after end of output",
         [](Client& c) {
             c.helloFrame();
             c.receive(Frame::HelloAccepted{});
             c.receive(Frame::OutputEnded{});
             // The client treats this as an error and closes, while the server silently drops the
             // same input.
             c.outbound(Frame::Input{{'x'}});
         }},
        {"hello after close",
         [](Client& c) {
             c.close();
             c.helloFrame();
         }},
    };
    for (const auto& [name, body] : cases) {
        Client client(owner, owner, capability());
        EXPECT_EQ(failureOf([&] { body(client); }), Case::invalidOrder) << name;
        EXPECT_TRUE(client.isClosed()) << name;
    }
    Client client(owner, owner, capability());
    client.helloFrame();
    client.receive(Frame::HelloAccepted{});
    client.receive(Frame::OutputEnded{});
    EXPECT_EQ(client.outbound(Frame::Detach{}),
              Frame(Frame::Detach{}));  // allowed after end of output
    // A detach has already been sent, but output can never go out from a client, so the direction
    // is reported and not the order.
    EXPECT_EQ(failureOf([&] { client.outbound(Frame::Output{}); }), Case::invalidDirection);
    EXPECT_TRUE(client.isClosed());
}

}  // namespace
