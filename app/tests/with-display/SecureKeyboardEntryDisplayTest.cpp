// Secure keyboard entry on the private X server: with the setting on, another X client's
// keyboard grab is refused while Ombry is active, and allowed once it deactivates.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QWidget>
#include <cstdlib>

#include "app/entry/SecureKeyboardEntry.h"
#include "app/settings/AppDefaults.h"
#include "app/tests/support/QtApp.h"

using namespace Ombry;
using Ombry::Testing::spinUntil;

namespace {

// Another X client with a mapped window of its own; answers the status of its grab.
struct OtherClient {
    OtherClient() {
        connection = xcb_connect(nullptr, nullptr);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        window = xcb_generate_id(connection);
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 50, 50, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        xcb_map_window(connection, window);
        xcb_flush(connection);
    }
    ~OtherClient() { xcb_disconnect(connection); }
    // The grab's status once the window is viewable; ungrabs again when it succeeded.
    int tryGrab() {
        int status = XCB_GRAB_STATUS_NOT_VIEWABLE;
        spinUntil([&] {
            auto* reply =
                xcb_grab_keyboard_reply(connection,
                                        xcb_grab_keyboard(connection, 1, window, XCB_CURRENT_TIME,
                                                          XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
                                        nullptr);
            status = reply ? reply->status : -1;
            std::free(reply);
            return status != XCB_GRAB_STATUS_NOT_VIEWABLE;
        });
        if (status == XCB_GRAB_STATUS_SUCCESS) {
            xcb_ungrab_keyboard(connection, XCB_CURRENT_TIME);
            xcb_flush(connection);
        }
        return status;
    }
    xcb_connection_t* connection;
    xcb_window_t window;
};

}  // namespace

TEST(SecureKeyboardEntryDisplay, OtherClientsCannotGrabWhileOmbryIsActive) {
    Ombry::Testing::qtApp();
    if (!SecureKeyboardEntry::system().isAvailable()) GTEST_SKIP() << "no X11 connection";
    bool active = true;
    auto& system = SecureKeyboardEntry::system();
    const auto saved = system.isApplicationActive;
    system.isApplicationActive = [&] { return active; };
    QWidget window;
    window.resize(200, 200);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(spinUntil([&] { return QApplication::activeWindow() == &window; }));
    OtherClient other;

    SecureKeyboardEntry::set(true);
    EXPECT_TRUE(SecureKeyboardEntry::isEnabled());
    EXPECT_EQ(other.tryGrab(), XCB_GRAB_STATUS_ALREADY_GRABBED);

    active = false;
    SecureKeyboardEntry::sync();
    EXPECT_FALSE(SecureKeyboardEntry::isEnabled());
    EXPECT_EQ(other.tryGrab(), XCB_GRAB_STATUS_SUCCESS);

    SecureKeyboardEntry::set(false);
    AppDefaults::shared().remove(SecureKeyboardEntry::defaultsKey);
    system.isApplicationActive = saved;
}
