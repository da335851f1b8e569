// A real X server (the private one the display runner starts): while one client holds the
// grab, another client's grab is refused; after release it succeeds.
#include <gtest/gtest.h>

#include "platform/keyboard/KeyboardGrab.h"
#include "platform/keyboard/tests/XClient.h"

namespace OmbryKeyboard {
namespace {

using Testing::grabWhenMapped;
using Client = Testing::XClient;

TEST(KeyboardGrabTest, anotherClientIsRefusedWhileTheGrabHolds) {
    Client ombry;
    Client other;
    if (!ombry.connected() || !other.connected()) GTEST_SKIP() << "no X server";
    KeyboardGrab held(ombry.connection);
    KeyboardGrab intruder(other.connection);
    ASSERT_EQ(grabWhenMapped(held, ombry.window), KeyboardGrab::Result::grabbed);
    EXPECT_TRUE(held.isHeld());
    EXPECT_EQ(grabWhenMapped(intruder, other.window), KeyboardGrab::Result::alreadyGrabbed);
    EXPECT_FALSE(intruder.isHeld());

    held.release();
    EXPECT_FALSE(held.isHeld());
    EXPECT_EQ(grabWhenMapped(intruder, other.window), KeyboardGrab::Result::grabbed);
    intruder.release();
    // Releasing again does nothing.
    held.release();
}

TEST(KeyboardGrabTest, withoutAConnectionTheGrabIsUnavailable) {
    KeyboardGrab none(nullptr);
    EXPECT_FALSE(none.isAvailable());
    EXPECT_EQ(none.grab(1), KeyboardGrab::Result::failed);
    EXPECT_FALSE(none.isHeld());
    none.release();
}

}  // namespace
}  // namespace OmbryKeyboard
