/*
 * Feeds hand-made scanner events into a tracker and checks the host, the path and the
 * command-start host it then reports. No bytes are parsed, so the order of the apply calls is the
 * whole input, and each test starts with a fresh tracker.
 */
#include <gtest/gtest.h>

#include "OmbryLibrary/remote/RemoteContextTracker.h"

using OmbryLibrary::RemoteContextTracker;
using Event = OmbryLibrary::RemoteStreamScanner::Event;
using Source = OmbryLibrary::RemoteStreamScanner::Source;

namespace {

TEST(RemoteContextTracker, LocalReportAfterRemoteClearsTheHost) {
    RemoteContextTracker tracker;
    tracker.apply(Event::directory("web-1", "/srv"));
    EXPECT_EQ(tracker.currentHost(), "web-1");
    // An absent host means a local report. It must replace web-1 with nothing, or the tracker
    // would go on showing a remote host.
    tracker.apply(Event::directory(std::nullopt, "/home/me"));
    EXPECT_EQ(tracker.currentHost(), std::nullopt);
    EXPECT_EQ(tracker.currentPath(), "/home/me");
    EXPECT_TRUE(tracker.sawDirectory());
}

TEST(RemoteContextTracker, CommandStartRecordsTheHostCurrentThen) {
    RemoteContextTracker tracker;
    tracker.apply(Event::commandStarted());
    EXPECT_EQ(tracker.hostAtCommandStart(), std::nullopt);
    tracker.apply(Event::directory("host1", "/a"));
    tracker.apply(Event::commandStarted());
    // The recorded host is fixed at the moment of the command start, so moving to host2 leaves it
    // at host1 until the next start.
    tracker.apply(Event::directory("host2", "/b"));
    EXPECT_EQ(tracker.currentHost(), "host2");
    EXPECT_EQ(tracker.hostAtCommandStart(), "host1");
    tracker.apply(Event::commandStarted());
    EXPECT_EQ(tracker.hostAtCommandStart(), "host2");
}

TEST(RemoteContextTracker, NotificationsChangeNothingAndResetClearsAll) {
    RemoteContextTracker tracker;
    tracker.apply(Event::directory("host1", "/a"));
    tracker.apply(Event::commandStarted());
    tracker.apply(Event::notification("t", "b", Source::kitty));
    EXPECT_EQ(tracker.currentHost(), "host1");
    EXPECT_EQ(tracker.currentPath(), "/a");
    tracker.reset();
    EXPECT_EQ(tracker.currentHost(), std::nullopt);
    EXPECT_EQ(tracker.currentPath(), std::nullopt);
    EXPECT_EQ(tracker.hostAtCommandStart(), std::nullopt);
    EXPECT_FALSE(tracker.sawDirectory());
}

}  // namespace
