/*
 * Checks which parent folders are accepted for a session folder that does not exist yet, using
 * real folders, links, owners and ACLs on disk. Accepted parents must be identified by the path,
 * device and inode that stat reports. Most tests start from a private temporary folder and change
 * one property, so a refusal can be traced to that property.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "pty/tests/support/SessionDaemonAclSupport.h"
#include "pty/tests/support/SessionDaemonTestSupport.h"
#include "pty/wire/SessionDaemonBootstrap.h"
#include "pty/wire/SessionDaemonBootstrapOwnerParent.h"

namespace {

using namespace TermPTY::SessionDaemonBootstrap;
using TermPTY::SessionDaemonSocket::Endpoint;
using TermPTY::Testing::Daemon::TemporaryFolder;

// Only a Failure counts as a refusal. One with another case is recorded as a test error but still
// returns true, and any other exception escapes to the test.
bool refused(const std::string& directory) {
    try {
        OwnerParent::resolve(directory);
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.failureCase(), Failure::Case::invalidLaunch);
        return true;
    }
    return false;
}

TEST(SessionDaemonBootstrapOwnerParent, PrivateParentOfAMissingFolderPasses) {
    TemporaryFolder parent;
    const OwnerParent owner = OwnerParent::resolve(parent / "session");
    struct stat status {};
    ASSERT_EQ(stat(parent.path().c_str(), &status), 0);
    EXPECT_EQ(owner.path, parent.path());
    EXPECT_EQ(owner.device, static_cast<std::uint64_t>(status.st_dev));
    EXPECT_EQ(owner.inode, static_cast<std::uint64_t>(status.st_ino));
    // Starting from an Endpoint must lead to the same path, device and inode as resolving the
    // directory text.
    EXPECT_EQ(OwnerParent(Endpoint(parent / "session")), owner);
}

TEST(SessionDaemonBootstrapOwnerParent, RefusesParentsThatAreNotPrivate) {
    TemporaryFolder parent;
    ASSERT_EQ(chmod(parent.path().c_str(), 0755), 0);
    EXPECT_TRUE(refused(parent / "session"));
    ASSERT_EQ(chmod(parent.path().c_str(), 0700), 0);
    // Back at 0700 the same folder passes, so the mode alone caused the refusal above.
    EXPECT_FALSE(refused(parent / "session"));

    ASSERT_EQ(mkdir((parent / "session").c_str(), 0700), 0);
    EXPECT_TRUE(refused(parent / "session")) << "the session folder must not exist yet";

    ASSERT_EQ(mkdir((parent / "real").c_str(), 0700), 0);
    ASSERT_EQ(symlink((parent / "real").c_str(), (parent / "link").c_str()), 0);
    // The folder behind the link is fine when named directly, so the next refusal is due to the
    // link in the path. The later ones cover a "." component, a missing parent and a relative
    // path.
    EXPECT_FALSE(refused(parent / "real/session"));
    EXPECT_TRUE(refused(parent / "link/session"));
    EXPECT_TRUE(refused(parent / "real/./session"));
    EXPECT_TRUE(refused(parent / "missing/session"));
    EXPECT_TRUE(refused("session"));
}

TEST(SessionDaemonBootstrapOwnerParent, RefusesAParentOfAnotherUser) {
    if (!TermPTY::Testing::Daemon::runningAsRoot()) {
        GTEST_SKIP() << "needs root to give a folder to another user";
    }
    TemporaryFolder parent;
    ASSERT_EQ(chown(parent.path().c_str(), TermPTY::Testing::Daemon::otherUser, TermPTY::Testing::Daemon::otherUser), 0);
    EXPECT_TRUE(refused(parent / "session"));
}

TEST(SessionDaemonBootstrapOwnerParent, RefusesAParentWithAnAclEntry) {
    // Both ACLs leave the mode at 0700, so only the ACL check can refuse them: a named entry
    // held back by the mask, and a default ACL that would let another user into new files.
    for (const auto& [text, type] : {std::pair{TermPTY::Testing::Daemon::maskedOtherUserAcl, ACL_TYPE_ACCESS},
                                     std::pair{TermPTY::Testing::Daemon::othersAllowedAcl, ACL_TYPE_DEFAULT}}) {
        TemporaryFolder parent;
        SET_ACL_OR_SKIP(parent.path(), text, type);
        struct stat status {};
        ASSERT_EQ(stat(parent.path().c_str(), &status), 0);
        // Setting an ACL can rewrite the group bits of the mode, so this confirms that the mode
        // check would still pass before the refusal is credited to the ACL.
        ASSERT_EQ(status.st_mode & 07777, 0700u) << text;
        EXPECT_TRUE(refused(parent / "session")) << text;
    }
}

}  // namespace
