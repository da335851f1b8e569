/*
 * Feeds raw terminal output to a scanner box and checks where its escape sequences end up.
 * Directory reports and command marks go to the tracker, and notifications go to the callback. The
 * caller owns the tracker and passes it with each call, so starting afresh takes two steps:
 * replacing the scanner and resetting the tracker.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/session/ScannerBox.h"

namespace {

std::span<const std::uint8_t> bytesOf(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(ScannerBox, EventsReachTheTrackerAndNotificationsTheCallback) {
    Ombry::ScannerBox box;
    OmbryLibrary::RemoteContextTracker tracker;
    std::vector<std::pair<std::string, std::string>> notes;
    auto notify = [&](const std::string& title, const std::string& body) {
        notes.emplace_back(title, body);
    };
    // Two sequences end with BEL and the last with ESC and a backslash, so both terminators are
    // covered.
    const std::string output =
        "hi\x1b]7;file://far-away/srv\x07\x1b]133;C\x07"
        "\x1b]99;;Done\x1b\\";
    const std::string copy = output;
    box.handleOutput(bytesOf(output), tracker, notify);
    EXPECT_EQ(output, copy);
    EXPECT_EQ(tracker.currentHost(), "far-away");
    EXPECT_EQ(tracker.currentPath(), "/srv");
    EXPECT_EQ(tracker.hostAtCommandStart(), "far-away");
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0], std::make_pair(std::string("Done"), std::string()));
}

TEST(ScannerBox, AFreshScannerForgetsAHalfReadSequence) {
    Ombry::ScannerBox box;
    OmbryLibrary::RemoteContextTracker tracker;
    box.handleOutput(bytesOf("\x1b]7;file://old-host/x"), tracker, {});
    // The directory report above still lacks its terminator. Had the old scanner stayed, the BEL
    // below would complete it and report old-host.
    box.replaceScanner();
    tracker.reset();
    box.handleOutput(bytesOf("\x07"), tracker, {});
    EXPECT_FALSE(tracker.sawDirectory());
    EXPECT_EQ(tracker.currentHost(), std::nullopt);
}

}  // namespace
