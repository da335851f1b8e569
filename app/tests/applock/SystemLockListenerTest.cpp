// Screen locks over a private bus: only the screen saver and the login manager for this session
// lock the application, and only by locking.
#include <gtest/gtest.h>

#include <QDBusAbstractAdaptor>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QThread>
#include <chrono>
#include <memory>

#include "app/applock/SystemLockListener.h"
#include "app/tests/support/BusProbes.h"
#include "app/tests/support/ConfirmingAuthenticator.h"
#include "app/tests/support/PrivateBus.h"
#include "app/tests/support/QtApp.h"
#include "platform/async/ManualRunLoop.h"
#include "platform/async/VirtualClock.h"

namespace {

using namespace VarekSecurity;
using Ombry::SystemLockListener;
using Ombry::SystemLockSources;
using Ombry::Testing::ConfirmingAuthenticator;
using Ombry::Testing::FakeLoginManager;
using Ombry::Testing::PrivateBus;
using Ombry::Testing::SignalCounter;
using Ombry::Testing::spinUntil;
using State = AppLockController::State;

const QString screenSaverPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString ourSession = QStringLiteral("/org/freedesktop/login1/session/_31");
const QString otherSession = QStringLiteral("/org/freedesktop/login1/session/_32");

class SystemLockListenerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Ombry::Testing::qtApp();
        controller =
            AppLockController::make({true, 60, std::nullopt, false, AuthPolicy::deviceOwner},
                                    std::make_shared<ConfirmingAuthenticator>(), nullptr, clock,
                                    loop.context().get_executor());
        ASSERT_EQ(loop.run(controller->unlock("unlock")), OwnerCheckOutcome::confirmed);
    }
    void TearDown() override {
        controller.reset();
        loop.settle();
    }

    // Sends a signal and waits until the listener's connection has it. The connection hands each
    // receiver the signal in an event of its own, the listener's maybe after the counter's: a
    // signal that must not lock is given a while to do so.
    void send(QDBusConnection from, const QString& path, const char* interface, const char* name,
              const QList<QVariant>& arguments, SignalCounter& counter) {
        const int before = counter.count();
        auto message = QDBusMessage::createSignal(path, QString::fromLatin1(interface),
                                                  QString::fromLatin1(name));
        message.setArguments(arguments);
        ASSERT_TRUE(from.send(message));
        ASSERT_TRUE(spinUntil([&] { return counter.count() > before; }));
        Ombry::Testing::spinFor(std::chrono::milliseconds(50));
    }
    bool locks() {
        return spinUntil([&] { return controller->state() == State::locked; });
    }

    OmbryAsync::ManualRunLoop loop;
    std::shared_ptr<OmbryAsync::VirtualClock> clock = std::make_shared<OmbryAsync::VirtualClock>();
    std::shared_ptr<AppLockController> controller;
    PrivateBus bus;
};

// The listener hears a well-known name's owner as the bus names it when the listener subscribes:
// the screen saver and the login manager own their names first, as on a desktop.
TEST_F(SystemLockListenerTest, TheScreenSaverTurningOnLocks) {
    auto connection = bus.connect();
    auto screenSaver = bus.connect();
    ASSERT_TRUE(screenSaver.registerService(SystemLockListener::screenSaverService));
    SystemLockListener listener(controller, {connection, connection, QString()});
    EXPECT_TRUE(listener.hearsScreenSaver());
    EXPECT_FALSE(listener.hearsLoginSession());
    SignalCounter counter(connection, SystemLockListener::screenSaverInterface, "ActiveChanged");
    ASSERT_TRUE(counter.isConnected());

    // Anyone else on the bus can send the same signal: it is not heard.
    auto stranger = bus.connect();
    send(stranger, screenSaverPath, SystemLockListener::screenSaverInterface, "ActiveChanged",
         {true}, counter);
    EXPECT_EQ(controller->state(), State::unlocked);

    send(screenSaver, screenSaverPath, SystemLockListener::screenSaverInterface, "ActiveChanged",
         {false}, counter);
    EXPECT_EQ(controller->state(), State::unlocked);
    send(screenSaver, screenSaverPath, SystemLockListener::screenSaverInterface, "ActiveChanged",
         {true}, counter);
    EXPECT_TRUE(locks());

    // Turning off again unlocks nothing; the owner's authentication does.
    send(screenSaver, screenSaverPath, SystemLockListener::screenSaverInterface, "ActiveChanged",
         {false}, counter);
    EXPECT_EQ(controller->state(), State::locked);
}

TEST_F(SystemLockListenerTest, OnlyThisSessionsLockFromTheLoginManagerLocks) {
    auto connection = bus.connect();
    auto loginManager = bus.connect();
    ASSERT_TRUE(loginManager.registerService(SystemLockListener::loginService));
    SystemLockListener listener(controller, {connection, connection, ourSession});
    EXPECT_TRUE(listener.hearsLoginSession());
    SignalCounter counter(connection, SystemLockListener::loginSessionInterface, "Lock");
    ASSERT_TRUE(counter.isConnected());

    auto stranger = bus.connect();
    send(stranger, ourSession, SystemLockListener::loginSessionInterface, "Lock", {}, counter);
    EXPECT_EQ(controller->state(), State::unlocked);

    send(loginManager, otherSession, SystemLockListener::loginSessionInterface, "Lock", {},
         counter);
    EXPECT_EQ(controller->state(), State::unlocked);
    send(loginManager, ourSession, SystemLockListener::loginSessionInterface, "Lock", {}, counter);
    EXPECT_TRUE(locks());
}

TEST_F(SystemLockListenerTest, TheSessionIsTheOneTheLoginManagerNames) {
    auto connection = bus.connect();
    // Nobody owns the login manager's name: no session, at once.
    EXPECT_EQ(Ombry::loginSessionPath(connection), QString());
    EXPECT_EQ(Ombry::loginSessionPath(QDBusConnection(QStringLiteral("not-connected"))), QString());

    QThread managerThread;
    managerThread.start();
    auto* manager = new FakeLoginManager(ourSession);
    manager->moveToThread(&managerThread);
    auto loginManager = bus.connect();
    ASSERT_TRUE(loginManager.registerObject(QStringLiteral("/org/freedesktop/login1"), manager,
                                            QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(loginManager.registerService(SystemLockListener::loginService));

    EXPECT_EQ(Ombry::loginSessionPath(connection), ourSession);
    EXPECT_EQ(manager->asked(), QStringLiteral("auto"));
    loginManager.unregisterObject(QStringLiteral("/org/freedesktop/login1"));
    // Deleted once its thread has ended: a deleteLater queued to it could come after quit().
    managerThread.quit();
    managerThread.wait();
    delete manager;
}

TEST_F(SystemLockListenerTest, WithoutABusNothingIsHeard) {
    const QDBusConnection none(QStringLiteral("not-connected"));
    SystemLockListener listener(controller, {none, none, ourSession});
    EXPECT_FALSE(listener.hearsScreenSaver());
    EXPECT_FALSE(listener.hearsLoginSession());
    EXPECT_EQ(controller->state(), State::unlocked);
}

}  // namespace
