#include <gtest/gtest.h>

#include "TermMux/persistent/PersistentTerminalWindowState.h"

using namespace TermMux;
using State = PersistentTerminalWindowState;
using Event = State::Event;
using Effects = State::Effects;

// Closing while attached detaches and keeps the window until the daemon lets go; a second
// close does nothing more; "The terminal connection closed." never replaces the detaching text.
TEST(PersistentTerminalWindowStateTest, CloseWhileAttachedWaitsForTheDetach) {
    State state;
    EXPECT_EQ(state.handle(Event::ready), (Effects{State::readyText}));
    Effects effects;
    EXPECT_FALSE(state.shouldClose(effects));
    EXPECT_EQ(effects, (Effects{State::detachingText, true}));
    EXPECT_FALSE(state.shouldClose(effects));
    EXPECT_EQ(effects, Effects{});
    EXPECT_EQ(state.handle(Event::outputEnded), Effects{});
    EXPECT_EQ(state.handle(Event::attachmentClosed), (Effects{nullptr, false, false, true}));
}

// Without a user close the window stays open whatever happens, with its status.
TEST(PersistentTerminalWindowStateTest, EventsAloneNeverClose) {
    State state;
    EXPECT_EQ(state.handle(Event::outputEnded), (Effects{State::connectionClosedText}));
    EXPECT_EQ(state.handle(Event::exitObservationFailure), (Effects{State::exitUnverifiedText}));
    EXPECT_FALSE(state.ticketRemovalPending());
    EXPECT_EQ(state.handle(Event::exit), (Effects{State::exitedText, false, true}));
    EXPECT_EQ(state.handle(Event::attachmentClosed), Effects{});
    EXPECT_EQ(state.ticketRemovalFinished(true), Effects{});
    Effects effects;
    EXPECT_TRUE(state.shouldClose(effects));
}

// After an exit: a close while the ticket is still being removed closes when the removal ends;
// a failed removal says so and still closes then.
TEST(PersistentTerminalWindowStateTest, CloseDuringTheTicketRemoval) {
    for (const bool removed : {true, false}) {
        SCOPED_TRACE(removed);
        State state;
        state.handle(Event::exit);
        state.handle(Event::attachmentClosed);
        Effects effects;
        EXPECT_FALSE(state.shouldClose(effects));
        EXPECT_EQ(effects, Effects{});
        EXPECT_EQ(state.ticketRemovalFinished(removed),
                  (Effects{removed ? nullptr : State::ticketKeptText, false, false, true}));
    }
    // The close came before the attachment closed: the removal ends first, the close follows
    // the attachment.
    State state;
    state.handle(Event::exit);
    Effects effects;
    EXPECT_FALSE(state.shouldClose(effects));
    EXPECT_TRUE(effects.detach);
    EXPECT_EQ(state.ticketRemovalFinished(true), Effects{});
    EXPECT_EQ(state.handle(Event::attachmentClosed), (Effects{nullptr, false, false, true}));
}

// The daemon stopped: the window says the session ended and offers a close, no later event
// of the failed connection says less, the ticket stays, and a close then is at once.
TEST(PersistentTerminalWindowStateTest, AStoppedDaemonEndsTheSessionAndOffersTheClose) {
    State state;
    state.handle(Event::ready);
    state.handle(Event::outputEnded);
    EXPECT_EQ(state.handle(Event::exitObservationFailure), (Effects{State::exitUnverifiedText}));
    EXPECT_EQ(state.handle(Event::daemonStopped),
              (Effects{State::daemonStoppedText, false, false, false, true}));
    EXPECT_EQ(state.handle(Event::outputEnded), Effects{});
    EXPECT_EQ(state.handle(Event::exitObservationFailure), Effects{});
    EXPECT_EQ(state.handle(Event::attachmentClosed), Effects{});
    EXPECT_FALSE(state.ticketRemovalPending());
    Effects effects;
    EXPECT_TRUE(state.shouldClose(effects));
}
