/*
 * Follows one real descriptor through an OwnedDescriptor's scope end, release, moves, assignment
 * and reset. The fixture makes a fresh socket pair for each test, and ownedEndOpen() asks the peer
 * whether the owned end still exists. That shows the effect in the kernel and not just what the
 * wrapper says of itself.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "common/OwnedDescriptor.h"

namespace {

using OmbryCommon::OwnedDescriptor;

// A connected socket pair: the test owns one end through an OwnedDescriptor and watches the
// other, which sees EPIPE once the owned end is really closed.
class OwnedDescriptorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        int ends[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
        owned = ends[0];
        peer = ends[1];
    }
    void TearDown() override {
        ::close(peer);
        if (leaked >= 0) ::close(leaked);
    }

    // Whether the owned end is still open, seen from the peer.
    bool ownedEndOpen() const {
        // MSG_NOSIGNAL turns a closed other end into EPIPE instead of a SIGPIPE that would end the
        // test program. MSG_DONTWAIT keeps a full buffer from blocking; that error is not EPIPE
        // and so counts as open.
        const char byte = 'x';
        const ssize_t sent = ::send(peer, &byte, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        return sent == 1 || errno != EPIPE;
    }

    int owned = -1;
    int peer = -1;
    int leaked = -1;  // an end a test released, closed here
};

TEST_F(OwnedDescriptorTest, ClosesWhenTheOwnerGoes) {
    {
        const OwnedDescriptor descriptor(owned);
        EXPECT_TRUE(descriptor);
        EXPECT_EQ(descriptor.get(), owned);
        EXPECT_TRUE(ownedEndOpen());
    }
    EXPECT_FALSE(ownedEndOpen());
}

TEST_F(OwnedDescriptorTest, ReleaseHandsTheDescriptorOverOpen) {
    {
        OwnedDescriptor descriptor(owned);
        // Kept in the fixture because nobody owns the number after release(); TearDown() closes it
        // even when an expectation fails.
        leaked = descriptor.release();
        EXPECT_FALSE(descriptor);
        EXPECT_EQ(descriptor.get(), -1);
    }
    EXPECT_EQ(leaked, owned);
    EXPECT_TRUE(ownedEndOpen());
}

TEST_F(OwnedDescriptorTest, AMoveLeavesOneOwnerThatClosesOnce) {
    // Declared outside the block so that it outlives the moved-from owner, whose destructor must
    // leave the descriptor open.
    OwnedDescriptor moved;
    {
        OwnedDescriptor first(owned);
        moved = std::move(first);
        EXPECT_FALSE(first);
    }
    EXPECT_TRUE(ownedEndOpen());
    OwnedDescriptor constructed(std::move(moved));
    EXPECT_FALSE(moved);
    EXPECT_TRUE(ownedEndOpen());
    constructed.reset();
    EXPECT_FALSE(constructed);
    EXPECT_FALSE(ownedEndOpen());
}

TEST_F(OwnedDescriptorTest, AssigningOverAnOwnerClosesWhatItHeld) {
    OwnedDescriptor descriptor(owned);
    // The descriptor is still in scope at the checks below, so the close has to come from the
    // assignment itself and not from the destructor.
    descriptor = OwnedDescriptor();
    EXPECT_FALSE(descriptor);
    EXPECT_FALSE(ownedEndOpen());
}

TEST(OwnedDescriptorEmptyTest, HoldsNothingAndResetsQuietly) {
    OwnedDescriptor none;
    EXPECT_FALSE(none);
    EXPECT_EQ(none.release(), -1);
    none.reset();
    EXPECT_EQ(none.get(), -1);
    // A failed open() returns -1, which can be wrapped directly and then tested as empty.
    const OwnedDescriptor failedOpen(-1);
    EXPECT_FALSE(failedOpen);
}

}  // namespace
