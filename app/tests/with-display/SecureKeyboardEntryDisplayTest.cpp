// Secure keyboard entry on the private X server: with the setting on, another X client's
// keyboard grab is refused while Ombry is active, and allowed once it deactivates.
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include "app/entry/SecureKeyboardEntry.h"
#include "app/profile/AppDefaults.h"
#include "app/tests/support/QtApp.h"
#include "platform/keyboard/tests/XClient.h"

using namespace Ombry;
using Ombry::Testing::spinUntil;

using OmbryKeyboard::KeyboardGrab;
using OmbryKeyboard::Testing::grabWhenMapped;

TEST(SecureKeyboardEntryDisplay, OtherClientsCannotGrabWhileOmbryIsActive) {
    Ombry::Testing::qtApp();
    SecureKeyboardEntry entry;
    if (!entry.system().isAvailable()) GTEST_SKIP() << "no X11 connection";
    bool active = true;
    entry.system().isApplicationActive = [&] { return active; };
    QWidget window;
    window.resize(200, 200);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(spinUntil([&] { return QApplication::activeWindow() == &window; }));
    OmbryKeyboard::Testing::XClient other;
    KeyboardGrab intruder(other.connection);

    entry.set(true);
    EXPECT_TRUE(entry.isEnabled());
    EXPECT_EQ(grabWhenMapped(intruder, other.window), KeyboardGrab::Result::alreadyGrabbed);

    active = false;
    entry.sync();
    EXPECT_FALSE(entry.isEnabled());
    EXPECT_EQ(grabWhenMapped(intruder, other.window), KeyboardGrab::Result::grabbed);
    intruder.release();

    entry.set(false);
    AppDefaults::shared().remove(SecureKeyboardEntry::defaultsKey);
}
