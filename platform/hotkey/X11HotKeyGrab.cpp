// The passive grabs and their key events.
#include "platform/hotkey/X11HotKeyGrab.h"

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <QGuiApplication>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>

namespace OmbryHotKey {
namespace {

constexpr std::uint8_t badAccess = 10;
// The lock modifiers the grab is taken with and ignored in events.
constexpr std::uint16_t lockModifiers =
    X11HotKeyGrab::Modifiers::capsLock | X11HotKeyGrab::Modifiers::numLock;
constexpr std::array<std::uint16_t, 4> lockVariants = {
    0, X11HotKeyGrab::Modifiers::capsLock, X11HotKeyGrab::Modifiers::numLock, lockModifiers};

xcb_connection_t* qtConnection() {
    if (!qGuiApp) return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

}  // namespace

const char* X11HotKeyGrab::Failure::what() const noexcept {
    return failureCase() == Case::conflict ? "The key combination belongs to another program."
                                           : "Global hot keys are not available here.";
}

bool X11HotKeyGrab::x11Available() {
    return qtConnection() != nullptr;
}

X11HotKeyGrab::X11HotKeyGrab(std::uint32_t keysym, std::uint16_t modifiers,
                             std::function<void()> released)
    : modifiers_(modifiers), released_(std::move(released)) {
    xcb_connection_t* connection = qtConnection();
    if (!connection) throw Failure(FailureCase::unavailable);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen) throw Failure(FailureCase::unavailable);
    root_ = screen->root;

    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(connection);
    if (!symbols) throw Failure(FailureCase::unavailable);
    if (xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, keysym)) {
        for (xcb_keycode_t* code = codes; *code != XCB_NO_SYMBOL; ++code)
            if (std::find(keycodes_.begin(), keycodes_.end(), *code) == keycodes_.end())
                keycodes_.push_back(*code);
        std::free(codes);
    }
    xcb_key_symbols_free(symbols);
    if (keycodes_.empty()) throw Failure(FailureCase::unavailable);

    // Not owner events: every press and release of the keys is reported on the root window, also
    // while one of this program's own windows has the focus.
    std::vector<xcb_void_cookie_t> cookies;
    for (const auto keycode : keycodes_)
        for (const auto variant : lockVariants)
            cookies.push_back(xcb_grab_key_checked(
                connection, 0, root_, static_cast<std::uint16_t>(modifiers_ | variant), keycode,
                XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    std::optional<FailureCase> refused;
    for (const auto cookie : cookies) {
        if (xcb_generic_error_t* error = xcb_request_check(connection, cookie)) {
            if (!refused || error->error_code == badAccess)
                refused = error->error_code == badAccess ? FailureCase::conflict
                                                         : FailureCase::unavailable;
            std::free(error);
        }
    }
    if (refused) {
        ungrab();
        throw Failure(*refused);
    }
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11HotKeyGrab::~X11HotKeyGrab() {
    if (QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
    ungrab();
}

void X11HotKeyGrab::ungrab() {
    xcb_connection_t* connection = qtConnection();
    if (!connection) return;
    for (const auto keycode : keycodes_)
        for (const auto variant : lockVariants)
            xcb_ungrab_key(connection, keycode, root_,
                           static_cast<std::uint16_t>(modifiers_ | variant));
    xcb_flush(connection);
}

bool X11HotKeyGrab::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const std::uint8_t type = event->response_type & 0x7f;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) return false;
    // Press and release events share one layout.
    const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
    if (key->event != root_) return false;
    if (std::find(keycodes_.begin(), keycodes_.end(), key->detail) == keycodes_.end()) return false;
    if (type == XCB_KEY_PRESS) {
        if ((key->state & ~lockModifiers) != modifiers_) return false;
        pressed_ = true;  // a repeat press while held changes nothing
        return true;
    }
    // The release carries whatever modifiers are still held: it only ends a press of ours.
    if (!pressed_) return false;
    pressed_ = false;
    // The action may release this grab: it runs on a copy and nothing is touched after it.
    if (auto action = released_) action();
    return true;
}

}  // namespace OmbryHotKey
