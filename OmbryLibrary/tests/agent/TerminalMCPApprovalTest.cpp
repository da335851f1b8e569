// One-read approvals: taken at most once, dead at their expiry instant and after revocation,
// and a revocation during a delivery lets the current send finish and stops the next.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "OmbryLibrary/agent/TerminalMCPApproval.h"

namespace OmbryLibrary {
namespace {

using Approval = TerminalMCPApproval;
using namespace std::chrono_literals;

const Approval::Clock::time_point start{std::chrono::hours(1)};

bool ranStep(Approval& approval, Approval::Clock::time_point now) {
    auto result = approval.whileLive(now, [] { return ssize_t{7}; });
    if (std::holds_alternative<Approval::NotLive>(result)) return false;
    EXPECT_EQ(std::get<ssize_t>(result), 7);
    return true;
}

TEST(TerminalMCPApproval, TakesThePacketOnce) {
    Approval approval(start + 60s, "line\n");
    EXPECT_EQ(approval.take(start), "line\n");
    EXPECT_FALSE(approval.take(start + 1s));
    // Sends go on after the take, until expiry.
    EXPECT_TRUE(ranStep(approval, start + 59s));
    EXPECT_FALSE(ranStep(approval, start + 60s));
}

TEST(TerminalMCPApproval, ATakeAtExpiryDestroysThePacket) {
    Approval approval(start + 60s, "line\n");
    EXPECT_FALSE(approval.take(start + 60s));
    EXPECT_FALSE(approval.take(start));
}

TEST(TerminalMCPApproval, RevokedRefusesAtAnyInstant) {
    Approval approval(start + 60s, "line\n");
    approval.revoke();
    for (auto now : {start - 1h, start, start + 59s}) {
        EXPECT_FALSE(approval.take(now));
        EXPECT_FALSE(ranStep(approval, now));
    }
}

TEST(TerminalMCPApproval, RevocationWaitsForTheSendUnderWayAndStopsTheNext) {
    const auto now = Approval::Clock::now();
    Approval approval(now + 60s, "line\n");
    std::promise<void> sending;
    std::promise<void> release;
    auto releaseFuture = release.get_future();
    std::atomic<bool> revoked{false};
    std::thread sender([&] {
        auto result = approval.whileLive(now, [&] {
            sending.set_value();
            releaseFuture.wait();
            EXPECT_FALSE(revoked.load());  // the revocation waits for this send
            return ssize_t{4};
        });
        EXPECT_EQ(std::get<ssize_t>(result), 4);
    });
    sending.get_future().wait();
    std::thread revoker([&] {
        approval.revoke();
        revoked = true;
    });
    release.set_value();
    sender.join();
    revoker.join();
    EXPECT_FALSE(ranStep(approval, now));
}

}  // namespace
}  // namespace OmbryLibrary
