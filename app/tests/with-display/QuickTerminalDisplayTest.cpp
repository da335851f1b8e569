#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <QApplication>
#include <QGuiApplication>

#include "app/quick/QuickTerminalController.h"
#include "app/quick/QuickTerminalHotKey.h"
#include "app/quick/QuickTerminalPanel.h"
#include "app/settings/AppConfiguration.h"
#include "app/tabs/TabContentView.h"
#include "app/tabs/TerminalPaneFactory.h"
#include "app/tests/support/PaneScreen.h"
#include "app/tests/support/QtApp.h"
#include "app/tests/support/ScreenPictures.h"
#include "app/tests/support/SettingsFolder.h"
#include "app/tests/support/TestWorkspace.h"
#include "app/tests/support/WindowManager.h"
#include "platform/hotkey/X11HotKeyGrab.h"

using namespace Ombry;
using Ombry::Testing::spinFor;
using Ombry::Testing::spinUntil;
using Ombry::Testing::xdotool;
using Grab = OmbryHotKey::X11HotKeyGrab;

namespace {

// The quick terminal with real panes and the real hot key under a window manager.
struct QuickTerminalDisplayTest : ::testing::Test {
    void SetUp() override {
        Ombry::Testing::qtApp();
        ASSERT_TRUE(manager.up) << manager.log;
        installTerminalPaneFactory(Ombry::Testing::testTabServices());
        configuration = settings.configuration();
        configuration->start();
        hotKey.showAlert = [this](QuickTerminalHotKey::FailureCase failure) {
            alerts.push_back(failure);
        };
    }
    void TearDown() override {
        hotKey.terminate();
        controller.close();
    }
    bool visible() const { return controller.isVisible(); }
    // The shell wrote its prompt (a row ending in "$", or "#" for root).
    bool hasPrompt() const {
        const std::string screen = Ombry::Testing::viewportOf(pane());
        return screen.find("$\n") != std::string::npos || screen.find("#\n") != std::string::npos;
    }
    PaneView* pane() const {
        auto* content = controller.content();
        return content ? static_cast<TabContentView*>(content->view)->focused() : nullptr;
    }

    Ombry::Testing::WindowManager manager;
    Ombry::Testing::SettingsFolder settings;
    std::unique_ptr<AppConfiguration> configuration;
    std::vector<QuickTerminalHotKey::FailureCase> alerts;
    // The application's pair, as the composition root makes them.
    QuickTerminalController controller{QuickTerminalController::tabContentMaker(
        Ombry::Testing::testTabServices(), Ombry::Testing::testWorkspace())};
    QuickTerminalHotKey::X11Registration registration;
    QuickTerminalHotKey hotKey{
        QuickTerminalHotKey::applicationCollaborators(controller, registration)};
};

// Another X client's passive grab of the same keys.
struct ForeignGrab {
    static constexpr xcb_keysym_t keysymT = 0x0074;
    ForeignGrab() {
        connection = xcb_connect(nullptr, nullptr);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(connection);
        if (xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, keysymT)) {
            keycode = codes[0];
            free(codes);
        }
        xcb_key_symbols_free(symbols);
        root = screen->root;
        cookie = xcb_grab_key_checked(
            connection, 1, root,
            Grab::Modifiers::control | Grab::Modifiers::super, keycode,
            XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        xcb_generic_error_t* error = xcb_request_check(connection, cookie);
        held = error == nullptr && keycode != 0;
        free(error);
    }
    // The server has let go of the keys once the checked ungrab returns; a bare disconnect is
    // handled whenever the server gets to it, maybe after the next client's grab.
    ~ForeignGrab() {
        free(xcb_request_check(connection,
                               xcb_ungrab_key_checked(connection, keycode, root,
                                                      Grab::Modifiers::control |
                                                          Grab::Modifiers::super)));
        xcb_disconnect(connection);
    }
    xcb_connection_t* connection = nullptr;
    xcb_keycode_t keycode = 0;
    xcb_window_t root = 0;
    xcb_void_cookie_t cookie{};
    bool held = false;
};

}  // namespace

// The hot key shows the panel with its shell when the keys are released, not when they are
// pressed, and the next press hides it again.
TEST_F(QuickTerminalDisplayTest, HotKeyShowsOnReleaseAndHidesOnTheNextPress) {
    hotKey.enable();
    ASSERT_TRUE(hotKey.isRegistered());

    xdotool({"keydown", "ctrl+super+t"});
    spinFor(std::chrono::milliseconds(300));
    EXPECT_FALSE(visible());
    xdotool({"keyup", "t"});
    xdotool({"keyup", "ctrl+super"});
    ASSERT_TRUE(spinUntil([this] { return visible(); }));
    ASSERT_TRUE(pane());
    ASSERT_TRUE(spinUntil([this] { return hasPrompt(); })) << Ombry::Testing::viewportOf(pane());
    ASSERT_TRUE(spinUntil([] { return QApplication::activeWindow() != nullptr; }));
    spinFor(std::chrono::milliseconds(300));  // a frame after the prompt, for the picture
    Ombry::Testing::keepPicture(Ombry::Testing::onScreen(controller.panel()),
                                "quick-terminal-panel");

    xdotool({"key", "ctrl+super+t"});
    EXPECT_TRUE(spinUntil([this] { return !visible(); }));
    EXPECT_TRUE(controller.exists());
    xdotool({"key", "ctrl+super+t"});
    EXPECT_TRUE(spinUntil([this] { return visible(); }));
}

// A combination another X client grabbed first is a conflict: the alert, and the menu item
// offers Retry, which succeeds once the other client let go.
TEST_F(QuickTerminalDisplayTest, AnotherClientsGrabIsAConflict) {
    {
        ForeignGrab foreign;
        ASSERT_TRUE(foreign.held);
        hotKey.toggleOrAlert();
        EXPECT_EQ(alerts, std::vector{QuickTerminalHotKey::FailureCase::conflict});
        EXPECT_FALSE(hotKey.isRegistered());
        EXPECT_EQ(*hotKey.itemState().title,
                  QStringLiteral("Retry Quick Terminal Shortcut (Ctrl+Super+T)…"));
    }
    hotKey.toggleOrAlert();
    EXPECT_TRUE(hotKey.isRegistered());
    EXPECT_EQ(alerts.size(), 1u);
}

// Another program's window taking the focus hides the shown panel and keeps it; the next toggle
// shows the same panel.
TEST_F(QuickTerminalDisplayTest, DeactivationHidesThePanelUntilOmbryIsBack) {
    controller.toggle(false);
    ASSERT_TRUE(spinUntil([&] { return controller.panel()->isActiveWindow(); }));

    // A window of a second X client, focused through the window manager.
    xcb_connection_t* other = xcb_connect(nullptr, nullptr);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(other)).data;
    const xcb_window_t window = xcb_generate_id(other);
    xcb_create_window(other, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 200, 100, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    xcb_map_window(other, window);
    xcb_flush(other);
    const QString id = QString::number(window);
    xdotool({"windowactivate", "--sync", id});
    ASSERT_TRUE(
        spinUntil([] { return QGuiApplication::applicationState() != Qt::ApplicationActive; }));
    EXPECT_TRUE(spinUntil([&] { return !controller.isVisible(); }));
    EXPECT_TRUE(controller.exists());

    auto* panel = controller.panel();
    xcb_destroy_window(other, window);
    xcb_disconnect(other);
    controller.toggle(false);
    EXPECT_TRUE(controller.isVisible());
    EXPECT_EQ(controller.panel(), panel);
}
