/*
 * Restricts GIO to its local file system, starts a mount and waits for the completion from the
 * mount's thread, to show that the outcome is unavailable and the prompt stays unused.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/smb/ShareMount.h"

using OmbrySMB::MountOutcome;
using OmbrySMB::ShareMount;

namespace {

// GIO's local file system only, as on a machine without GVfs or without a session bus.
TEST(ShareMount, WithoutTheVirtualFileSystemNothingIsAsked) {
    ::setenv("GIO_USE_VFS", "local", 1);
    // GIO settles on its default file system at first use, so the variable has to be set before
    // this call.
    EXPECT_FALSE(ShareMount::smbSupported());

    std::mutex mutex;
    std::condition_variable changed;
    std::optional<MountOutcome> outcome;
    bool asked = false;
    ShareMount::mount(
        "smb://server/share",
        [&](const OmbrySMB::CredentialRequest&, auto reply) {
            asked = true;
            reply(std::nullopt);
        },
        [&](MountOutcome ended) {
            std::lock_guard lock(mutex);
            outcome = std::move(ended);
            changed.notify_all();
        });
    // The predicate also covers a completion that ran before the wait began.
    std::unique_lock lock(mutex);
    ASSERT_TRUE(
        changed.wait_for(lock, std::chrono::seconds(20), [&] { return outcome.has_value(); }));
    EXPECT_EQ(outcome->kind, MountOutcome::Kind::unavailable);
    EXPECT_FALSE(asked);
}

}  // namespace
