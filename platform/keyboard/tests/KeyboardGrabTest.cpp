// A real X server (the private one the display runner starts): while one client holds the
// grab, another client's grab is refused; after release it succeeds.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <chrono>
#include <memory>
#include <thread>

#include "platform/keyboard/KeyboardGrab.h"

namespace OmbryKeyboard {
namespace {

// One client with one mapped window.
struct Client {
    Client() {
        connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection)) return;
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        window = xcb_generate_id(connection);
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 100, 100, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        xcb_map_window(connection, window);
        xcb_flush(connection);
    }
    ~Client() { xcb_disconnect(connection); }
    bool connected() const { return !xcb_connection_has_error(connection); }

    xcb_connection_t* connection = nullptr;
    xcb_window_t window = 0;
};

// Grabs until the answer is no longer "not viewable" (the map may still be on its way).
KeyboardGrab::Result grabWhenMapped(KeyboardGrab& grab, xcb_window_t window) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    auto result = grab.grab(window);
    while (result == KeyboardGrab::Result::notViewable &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        result = grab.grab(window);
    }
    return result;
}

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
