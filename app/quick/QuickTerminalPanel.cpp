// The quick terminal's panel window.
#include "app/quick/QuickTerminalPanel.h"

#include <xcb/xcb.h>

#include <QCloseEvent>
#include <QDialog>
#include <QGuiApplication>
#include <QPalette>
#include <QWindow>
#include <cstdlib>
#include <cstring>

namespace Ombry {
namespace {

// Asks the window manager to keep the window on every workspace (the EWMH state message).
void requestStickyState(QWindow* window) {
    // On a platform other than X11 the native interface is null, and the panel is shown without
    // the sticky request.
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection() || !window) return;
    xcb_connection_t* connection = x11->connection();
    auto atom = [connection](const char* name) -> xcb_atom_t {
        // The 0 lets the server create a name it does not know yet. Waiting for the reply costs a
        // round trip; a failed one comes back null and counts as no atom. xcb allocates the reply
        // with malloc, so it is released with free.
        auto cookie =
            xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(strlen(name)), name);
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
        const xcb_atom_t found = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
        free(reply);
        return found;
    };
    const xcb_atom_t state = atom("_NET_WM_STATE");
    const xcb_atom_t sticky = atom("_NET_WM_STATE_STICKY");
    if (state == XCB_ATOM_NONE || sticky == XCB_ATOM_NONE) return;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen) return;
    constexpr std::uint32_t add = 1;
    constexpr std::uint32_t sourceApplication = 1;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = static_cast<xcb_window_t>(window->winId());
    message.type = state;
    // The EWMH layout: the action, then the first state to change; slot 2 stays zero from the
    // initialisation, meaning no second state, and slot 3 tells who asks.
    message.data.data32[0] = add;
    message.data.data32[1] = sticky;
    message.data.data32[3] = sourceApplication;
    // A mapped window's state belongs to the window manager, so the request goes to the root
    // window with the two substructure masks the manager listens on, not to the panel itself.
    xcb_send_event(connection, 0, screen->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
}

}  // namespace

QuickTerminalPanel::QuickTerminalPanel()
    : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint) {
    // An accepted close only hides the widget; the object stays usable for the next show.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setMinimumSize(1, 1);
    resize(defaultWidth, defaultHeight);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setAutoFillBackground(true);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            &QuickTerminalPanel::applicationStateChanged);
}

QWidget* QuickTerminalPanel::attachedSheet() const {
    for (auto* dialog : findChildren<QDialog*>(Qt::FindDirectChildrenOnly))
        if (dialog->isVisible() && dialog->isModal()) return dialog;
    return nullptr;
}

void QuickTerminalPanel::makeKeyAndOrderFront() {
    // Both flags are cleared before show, so a deactivation report still on its way finds
    // hadFocus_ false and leaves the new panel visible.
    hiddenByDeactivation_ = false;
    hadFocus_ = false;
    show();
    raise();
    activateWindow();
}

void QuickTerminalPanel::orderOut() {
    // Forgets a hiding by deactivation, so the application's next activation does not bring back a
    // panel that was put away on purpose.
    hiddenByDeactivation_ = false;
    if (auto* focused = focusWidget()) focused->clearFocus();
    hide();
}

bool QuickTerminalPanel::respondsTo(std::string_view action) const {
    return action == "closePane:";
}

void QuickTerminalPanel::perform(std::string_view, int) {
    // Goes through closeEvent, so shouldClose is asked here just as for the close button.
    close();
}

void QuickTerminalPanel::closeEvent(QCloseEvent* event) {
    if (shouldClose && !shouldClose()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void QuickTerminalPanel::showEvent(QShowEvent* event) {
    // The native window has to exist before it can be marked, and window managers drop the state
    // of a withdrawn window, so each show asks again.
    QWidget::showEvent(event);
    markSticky();
}

void QuickTerminalPanel::changeEvent(QEvent* event) {
    // Losing activation does not clear the flag: applicationStateChanged reads it after the focus
    // has already gone.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) hadFocus_ = true;
    QWidget::changeEvent(event);
}

void QuickTerminalPanel::markSticky() {
    requestStickyState(windowHandle());
}

void QuickTerminalPanel::applicationStateChanged(Qt::ApplicationState state) {
    if (state == Qt::ApplicationActive) {
        if (hiddenByDeactivation_) {
            hiddenByDeactivation_ = false;
            show();
        }
        return;
    }
    // Only a deactivation that took the focus from the shown panel hides it: a late report of an
    // earlier one (the desktop reports focus changes with a delay) finds the panel shown anew.
    if (state == Qt::ApplicationInactive && isVisible() && hadFocus_) {
        // Hides directly, not through close or orderOut: shouldClose is not asked, and the flag
        // set next survives to show the panel on the next activation.
        hide();
        hiddenByDeactivation_ = true;
    }
}

}  // namespace Ombry
