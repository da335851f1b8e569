/*
 * Plays both neighbours of an attachment by hand: the client through one end of a socket pair, and
 * the terminal through deliver(). A connection starts with offer(), takes its hello in a read turn
 * and becomes active once a write turn has sent the acceptance. From then on read turns turn
 * client frames into PTY actions, while deliver() queues frames that a write turn puts on the
 * socket. Nothing here runs on its own, so the order of the calls in a test is the order of
 * events. The attachment outlives its connections: the place for a client and the progress of the
 * terminal's output and exit carry over from one link to the next.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include "pty/server/SessionDaemonAttachment.h"

namespace {

using TermPTY::SessionDaemonAttachment;
using TermPTY::SessionDaemonBytePump;
using TermPTY::SessionDaemonWire::Frame;
using Capability = TermPTY::SessionDaemonHandshake::Capability;
using Attachment = SessionDaemonAttachment;
using Stop = Attachment::TurnStop;
using Reason = Attachment::CloseReason;
using Delivery = Attachment::Delivery;
namespace Wire = TermPTY::SessionDaemonWire;

constexpr std::uint32_t owner = 1000;

// Stops are compared whole, so this matches a close that carries no pump failure. The cut frame
// test spells its stop out because a failure comes with it.
Stop closed(Reason::Kind kind) { return {Stop::Kind::closed, Reason{kind, std::nullopt}}; }
Stop plain(Stop::Kind kind) { return {kind, std::nullopt}; }
Delivery delivery(Delivery::Kind kind) { return {kind, std::nullopt}; }
Delivery closedDelivery(Reason::Kind kind) {
    return {Delivery::Kind::attachmentClosed, Reason{kind, std::nullopt}};
}
Attachment::PTYEvent output(const std::string& text) {
    return {Attachment::PTYEvent::Output{Wire::Bytes(text.begin(), text.end())}};
}
const Attachment::PTYEvent outputEnded{Attachment::PTYEvent::OutputEnded{}};
// The status is in the form wait() reports: a shell that ends with code 3 gives 3 << 8, which is
// 768, and not 3.
Attachment::PTYEvent exited(std::int32_t status) {
    return {Attachment::Exit{Attachment::Exit::Kind::status, status}};
}
Frame input(const std::string& text) { return Frame::Input{Wire::Bytes(text.begin(), text.end())}; }

// One side of a socket pair given to the attachment, the other played by the test as the client.
struct Link {
    int daemonEnd = -1;
    int clientEnd = -1;
    // Kept between calls of received(), so a frame whose bytes arrive in two parts is completed by
    // the later call.
    Wire::Decoder decoder;

    Link() {
        int ends[2];
        // The flags apply to both ends. Without SOCK_NONBLOCK a read turn on an empty socket would
        // hang instead of stopping with wouldBlock, and received() would never return.
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, ends), 0);
        daemonEnd = ends[0];
        clientEnd = ends[1];
    }
    // The link closes both ends itself, although a pump works on daemonEnd. A link local to a test
    // goes before the fixture's attachment does.
    ~Link() {
        ::close(daemonEnd);
        ::close(clientEnd);
    }
    std::unique_ptr<SessionDaemonBytePump> pump() const {
        return std::make_unique<SessionDaemonBytePump>(
            SessionDaemonBytePump::IO::overDescriptor(daemonEnd));
    }
    // Writes frame after frame without waiting, so several can be met by a single read turn. A
    // failed or short write ends this helper but not the calling test, which goes on with the
    // failure recorded.
    void send(std::initializer_list<Frame> frames) {
        for (const auto& frame : frames) {
            auto bytes = Wire::encode(frame);
            ASSERT_EQ(::write(clientEnd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
        }
    }
    // Takes what has arrived since the last call and returns at once: an empty socket gives -1 and
    // a closed one 0, and both end the loop. Tests can therefore compare the result with exactly
    // the frames of the latest step.
    std::vector<Frame> received() {
        std::vector<Frame> frames;
        std::uint8_t buffer[65536];
        ssize_t count;
        while ((count = ::read(clientEnd, buffer, sizeof buffer)) > 0) {
            decoder.feed(std::span(buffer, size_t(count)),
                         [&](Frame&& frame) { frames.push_back(std::move(frame)); });
        }
        return frames;
    }
};

struct AttachmentTest : ::testing::Test {
    // Has to stay above the attachment, which is constructed from it; members are initialised in
    // the order of their declaration.
    Capability capability = Capability::generate();
    Attachment attachment{owner, capability};

    Frame hello() const {
        return Frame::Hello{Wire::Bytes(capability.bytes().begin(), capability.bytes().end())};
    }
    // Offers the link and completes the hello up to the written helloAccepted.
    Attachment::ConnectionRef activate(Link& link, Stop expectedConfirmation = plain(Stop::Kind::idle)) {
        // The steps cannot change places: the read turn checks the hello and yields no actions,
        // and the write turn then sends the acceptance that makes the connection active. The
        // expected stop is idle when the acceptance was the last thing to write, and reschedule
        // when more is waiting, as after output that had already ended. Reading the acceptance
        // here keeps it out of the test's own received() results.
        auto connection = attachment.offer(owner, link.pump());
        link.send({hello()});
        auto turn = attachment.readTurn(connection);
        EXPECT_TRUE(turn.actions.empty());
        EXPECT_EQ(turn.stop, plain(Stop::Kind::wouldBlock));
        EXPECT_EQ(attachment.writeTurn(connection), expectedConfirmation);
        EXPECT_EQ(link.received().front(), Frame{Frame::HelloAccepted{}});
        return connection;
    }
};

// Goes through the three refusals in one life of the attachment. The refused user leaves the place
// free, since the owner's offer on the same link succeeds right after.
TEST_F(AttachmentTest, OfferRefusesOtherUsersSecondClientsAndFinishedShells) {
    Link first, second;
    EXPECT_THROW(attachment.offer(owner + 1, first.pump()), Attachment::OfferFailure);
    auto connection = attachment.offer(owner, first.pump());
    try {
        attachment.offer(owner, second.pump());
        FAIL() << "a second client was offered";
    } catch (Attachment::OfferFailure failure) {
        EXPECT_EQ(failure, Attachment::OfferFailure::busy);
    }
    // Cancelling frees the place for another offer. The reference is then spent, so a second
    // cancel reports stale and does not touch a later connection.
    EXPECT_EQ(attachment.cancel(connection), closed(Reason::Kind::cancelled));
    EXPECT_EQ(attachment.cancel(connection), plain(Stop::Kind::stale));
    // This client never sends its hello. The end of output finds no active stream but is still
    // recorded, or the exit after it would be refused as out of order. The exit then closes the
    // waiting connection instead of being queued for it.
    auto next = attachment.offer(owner, second.pump());
    // The shell exits while the client authenticates.
    EXPECT_EQ(attachment.deliver(outputEnded), delivery(Delivery::Kind::noActiveStream));
    EXPECT_EQ(attachment.deliver(exited(0)), closedDelivery(Reason::Kind::ptyFinished));
    EXPECT_EQ(attachment.readTurn(next).stop, plain(Stop::Kind::stale));
    try {
        attachment.offer(owner, first.pump());
        FAIL() << "offered after the shell finished";
    } catch (Attachment::OfferFailure failure) {
        EXPECT_EQ(failure, Attachment::OfferFailure::ptyFinished);
    }
}

TEST_F(AttachmentTest, ServesInputResizeAndOutputOnlyOnceActive) {
    Link link;
    auto connection = attachment.offer(owner, link.pump());
    link.send({hello()});
    // Takes the hello but writes nothing, which leaves the connection confirming until the write
    // turn below.
    attachment.readTurn(connection);
    // Confirming: output is not sent, and a frame from the client is a protocol error later.
    EXPECT_EQ(attachment.deliver(output("early")), delivery(Delivery::Kind::noActiveStream));
    EXPECT_EQ(attachment.writeTurn(connection), plain(Stop::Kind::idle));
    // Sent once the acceptance is written, so these frames are allowed. One read turn collects the
    // four of them as actions in the order they were sent.
    link.send({input("ls\n"), Frame::Resize{{120, 40, 0, 0}}, Frame::Reply{{'r'}, 7, 2},
               Frame::Parsed{9, 1}});
    auto turn = attachment.readTurn(connection);
    EXPECT_EQ(turn.stop, plain(Stop::Kind::wouldBlock));
    ASSERT_EQ(turn.actions.size(), 4u);
    EXPECT_EQ(turn.actions[0], (Attachment::PTYAction{Attachment::PTYAction::Input{{'l', 's', '\n'}}}));
    EXPECT_EQ(turn.actions[1], (Attachment::PTYAction{Attachment::PTYAction::Resize{{120, 40, 0, 0}}}));
    // A reply stays apart from typed input, for the terminal to hold back or drop.
    EXPECT_EQ(turn.actions[2], (Attachment::PTYAction{Attachment::PTYAction::Reply{{'r'}, 7, 2}}));
    EXPECT_EQ(turn.actions[3], (Attachment::PTYAction{Attachment::PTYAction::Parsed{9, 1}}));
    // Queued means held for the connection, not sent: the bytes reach the client with the next
    // write turn.
    EXPECT_EQ(attachment.deliver(output("late")), delivery(Delivery::Kind::queued));
    EXPECT_TRUE(attachment.hasPendingWrites(connection));
    EXPECT_EQ(attachment.writeTurn(connection), plain(Stop::Kind::idle));
    // The acceptance is still unread here, so it comes first. The missing "early" shows that
    // output delivered while confirming is dropped rather than held back.
    EXPECT_EQ(link.received(), (std::vector<Frame>{Frame::HelloAccepted{}, Frame::Output{{'l', 'a', 't', 'e'}}}));
}

// The input is already waiting behind the hello, so the same read turn meets it before any write
// turn could send the acceptance. A client has to wait for that acceptance before it sends more.
TEST_F(AttachmentTest, FrameWhileConfirmingIsRejected) {
    Link link;
    auto connection = attachment.offer(owner, link.pump());
    link.send({hello(), input("x")});
    EXPECT_EQ(attachment.readTurn(connection).stop, closed(Reason::Kind::protocolRejected));
}

TEST_F(AttachmentTest, WrongCapabilityOrWrongFirstFrameIsRejected) {
    // The cases are a well-formed hello with other bytes, and two frames that are not a hello.
    // They share one attachment, so each pass also needs the rejection before it to have freed the
    // place. The client is sent no frame to explain the close.
    for (const auto& first : {Frame{Frame::Hello{Wire::Bytes(32, 7)}}, input("x"), Frame{Frame::Detach{}}}) {
        Link link;
        auto connection = attachment.offer(owner, link.pump());
        link.send({first});
        EXPECT_EQ(attachment.readTurn(connection).stop, closed(Reason::Kind::protocolRejected));
        EXPECT_TRUE(link.received().empty());
    }
}

// The terminal's events have a fixed order: output, end of output, exit. An exit that comes too
// early is refused and not remembered, otherwise the offer below would fail with ptyFinished.
TEST_F(AttachmentTest, ClientAttachingAfterOutputEndedLearnsOfItThenOfTheExit) {
    EXPECT_EQ(attachment.deliver(exited(0)), delivery(Delivery::Kind::invalidPTYOrder));
    EXPECT_EQ(attachment.deliver(outputEnded), delivery(Delivery::Kind::noActiveStream));
    EXPECT_EQ(attachment.deliver(output("x")), delivery(Delivery::Kind::invalidPTYOrder));
    Link link;
    // The end of output is owed to this client as soon as it is active, so the first write turn
    // leaves it pending and asks for another.
    auto connection = activate(link, plain(Stop::Kind::reschedule));
    EXPECT_EQ(attachment.writeTurn(connection), plain(Stop::Kind::idle));
    EXPECT_EQ(link.received(), std::vector<Frame>{Frame::OutputEnded{}});
    EXPECT_EQ(attachment.deliver(exited(3 << 8)), delivery(Delivery::Kind::queued));
    // Writing the exit frame is what closes the connection. The status can still be read from the
    // attachment afterwards.
    EXPECT_EQ(attachment.writeTurn(connection), closed(Reason::Kind::ptyFinished));
    EXPECT_EQ(link.received(), std::vector<Frame>{Frame::Exit{3 << 8}});
    EXPECT_EQ(attachment.exit(), (Attachment::Exit{Attachment::Exit::Kind::status, 3 << 8}));
}

TEST_F(AttachmentTest, ExitWhileActiveDrainsAndIgnoresLateInput) {
    Link link;
    auto connection = activate(link);
    EXPECT_EQ(attachment.deliver(outputEnded), delivery(Delivery::Kind::queued));
    EXPECT_EQ(attachment.deliver(exited(0)), delivery(Delivery::Kind::queued));
    // With the exit queued, client frames are read but have no effect: the input gives no action,
    // and the detach gets no Detached answer and does not replace ptyFinished as the reason.
    link.send({input("late"), Frame::Detach{}});
    auto turn = attachment.readTurn(connection);
    EXPECT_TRUE(turn.actions.empty());
    EXPECT_EQ(turn.stop, plain(Stop::Kind::wouldBlock));
    EXPECT_EQ(attachment.writeTurn(connection), closed(Reason::Kind::ptyFinished));
    EXPECT_EQ(link.received(), (std::vector<Frame>{Frame::OutputEnded{}, Frame::Exit{0}}));
}

TEST_F(AttachmentTest, DetachFreesTheLeaseForTheNextClient) {
    {
        Link link;
        auto connection = activate(link);
        link.send({Frame::Detach{}});
        // A detach does not close in the read turn. Its answer has to be written first, and the
        // write turn that sends it reports the close.
        EXPECT_EQ(attachment.readTurn(connection).stop, plain(Stop::Kind::wouldBlock));
        EXPECT_EQ(attachment.writeTurn(connection), closed(Reason::Kind::detached));
        EXPECT_EQ(link.received(), std::vector<Frame>{Frame::Detached{}});
    }
    {
        Link link;
        auto connection = activate(link);
        // Input is fine on an active connection but a protocol error once a detach has been read.
        link.send({Frame::Detach{}, input("after")});
        EXPECT_EQ(attachment.readTurn(connection).stop, closed(Reason::Kind::protocolRejected));
    }
    Link link;
    // Succeeds only if the rejection above freed the place as well.
    activate(link);
}

TEST_F(AttachmentTest, AFrameThatBreaksTheProtocolDropsTheRestOfTheBatch) {
    Link link;
    auto connection = activate(link);
    // The second hello is what breaks the protocol. The "a" before it is still returned with the
    // closing turn, so a caller must carry out the actions even when the stop says closed; "b" is
    // lost.
    link.send({input("a"), hello(), input("b")});
    auto turn = attachment.readTurn(connection);
    EXPECT_EQ(turn.stop, closed(Reason::Kind::protocolRejected));
    EXPECT_EQ(turn.actions, std::vector<Attachment::PTYAction>{{Attachment::PTYAction::Input{{'a'}}}});
    EXPECT_EQ(attachment.readTurn(connection).stop, plain(Stop::Kind::stale));
    EXPECT_EQ(attachment.writeTurn(connection), plain(Stop::Kind::stale));
}

TEST_F(AttachmentTest, EndOfStreamAndCutFramesCloseTheConnection) {
    {
        Link link;
        auto connection = activate(link);
        ::shutdown(link.clientEnd, SHUT_WR);
        // Shutting down the writing side ends the stream between two frames, which counts as an
        // ordinary end and not as a failure.
        EXPECT_EQ(attachment.readTurn(connection).stop, closed(Reason::Kind::peerEOF));
    }
    Link link;
    auto connection = activate(link);
    auto bytes = Wire::encode(input("abcdef"));
    // The first 12 bytes are just a part of this frame, so the stream ends inside it and the close
    // carries the pump's truncatedFrame failure instead of peerEOF.
    ASSERT_EQ(::write(link.clientEnd, bytes.data(), 12), 12);
    ::shutdown(link.clientEnd, SHUT_WR);
    EXPECT_EQ(attachment.readTurn(connection).stop,
              (Stop{Stop::Kind::closed,
                    Reason{Reason::Kind::readFailure,
                           SessionDaemonBytePump::Failure{SessionDaemonBytePump::Failure::Kind::truncatedFrame, 0}}}));
}

TEST_F(AttachmentTest, AFrameThePumpCannotQueueClosesWithWriteRejected) {
    Link link;
    auto connection = activate(link);
    Delivery last = delivery(Delivery::Kind::queued);
    // Output joins the queued output frame up to the largest payload, so whole payloads fill
    // the queue's 2 MiB.
    const std::string largest(TermPTY::SessionDaemonWire::maximumDataLength, 'x');
    // No write turn runs in between, so nothing drains the queue. The loop stops at the first
    // delivery that is not queued, and four are the limit in case none is refused.
    for (int i = 0; i < 4 && last.kind == Delivery::Kind::queued; ++i) last = attachment.deliver(output(largest));
    EXPECT_EQ(last, closedDelivery(Reason::Kind::writeRejected));
    // Closing gives up what was queued before; nothing is left to write for the old reference.
    EXPECT_FALSE(attachment.hasPendingWrites(connection));
}

}  // namespace
