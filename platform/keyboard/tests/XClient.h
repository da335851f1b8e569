// Test support: another X client with one mapped window, and a grab that waits for the window
// to become viewable.
#pragma once

#include <xcb/xcb.h>

#include <chrono>
#include <thread>

#include "platform/keyboard/KeyboardGrab.h"

namespace OmbryKeyboard::Testing {

struct XClient {
    XClient() {
        connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection)) return;
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        window = xcb_generate_id(connection);
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 100, 100, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        xcb_map_window(connection, window);
        xcb_flush(connection);
    }
    ~XClient() { xcb_disconnect(connection); }
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;
    bool connected() const { return !xcb_connection_has_error(connection); }

    xcb_connection_t* connection = nullptr;
    xcb_window_t window = 0;
};

// Grabs until the answer is no longer "not viewable" (the map may still be on its way).
inline KeyboardGrab::Result grabWhenMapped(KeyboardGrab& grab, xcb_window_t window) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    auto result = grab.grab(window);
    while (result == KeyboardGrab::Result::notViewable &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        result = grab.grab(window);
    }
    return result;
}

}  // namespace OmbryKeyboard::Testing
