// The X11 keyboard grab.
#include "platform/keyboard/KeyboardGrab.h"

#include <xcb/xcb.h>

#include <cstdlib>

namespace OmbryKeyboard {
namespace {

// Any status without a case of its own becomes failed, which grab() also returns for a broken
// connection or a missing reply, so callers cannot tell these apart.
KeyboardGrab::Result resultOf(std::uint8_t status) {
    switch (status) {
        case XCB_GRAB_STATUS_SUCCESS:
            return KeyboardGrab::Result::grabbed;
        case XCB_GRAB_STATUS_ALREADY_GRABBED:
            return KeyboardGrab::Result::alreadyGrabbed;
        case XCB_GRAB_STATUS_INVALID_TIME:
            return KeyboardGrab::Result::invalidTime;
        case XCB_GRAB_STATUS_NOT_VIEWABLE:
            return KeyboardGrab::Result::notViewable;
        case XCB_GRAB_STATUS_FROZEN:
            return KeyboardGrab::Result::frozen;
        default:
            return KeyboardGrab::Result::failed;
    }
}

}  // namespace

KeyboardGrab::Result KeyboardGrab::grab(std::uint32_t window) {
    if (!connection_ || xcb_connection_has_error(connection_)) return Result::failed;
    // A second grab sends nothing and ignores its window: after grab(5) succeeded, grab(7) answers
    // grabbed and the grab stays on 5.
    if (held_) return Result::grabbed;
    const auto cookie = xcb_grab_keyboard(connection_, 1, window, XCB_CURRENT_TIME,
                                          XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    xcb_generic_error_t* error = nullptr;
    xcb_grab_keyboard_reply_t* reply = xcb_grab_keyboard_reply(connection_, cookie, &error);
    // On success error is still null, which free() accepts.
    std::free(error);
    if (!reply) return Result::failed;
    const Result result = resultOf(reply->status);
    std::free(reply);
    // A refusal leaves held_ false, so the caller may simply try again.
    held_ = result == Result::grabbed;
    return result;
}

void KeyboardGrab::release() {
    if (!held_) return;
    // Cleared before the connection check, so a broken connection also ends the hold and the
    // destructor's release() finds nothing left to do.
    held_ = false;
    if (!connection_ || xcb_connection_has_error(connection_)) return;
    xcb_ungrab_keyboard(connection_, XCB_CURRENT_TIME);
    // A round trip: the server has released the keyboard before this returns.
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

}  // namespace OmbryKeyboard
