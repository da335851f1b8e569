// Screen locks of the system from the screen saver and the login manager, over D-Bus.
#include "app/applock/SystemLockListener.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <utility>

namespace Ombry {
namespace {

// Turns two D-Bus signals into one lock event for the app lock controller. ofThisProcess collects
// both buses and asks the login manager for this process's session path; the listener then
// subscribes to the screen saver and, if there is a path, to that session. Both slots end in
// reportSystemLocked. The result of each subscription is kept, so the destructor undoes just those
// that succeeded.
constexpr const char* activeChangedSignal = "ActiveChanged";
constexpr const char* lockSignal = "Lock";
constexpr const char* loginManagerPath = "/org/freedesktop/login1";
constexpr const char* loginManagerInterface = "org.freedesktop.login1.Manager";
constexpr const char* thisProcessSession = "auto";
// The login manager answers at once or not at all; launch does not wait longer for it.
constexpr int loginManagerTimeoutMilliseconds = 2'000;

}  // namespace

SystemLockSources SystemLockSources::ofThisProcess() {
    auto systemBus = QDBusConnection::systemBus();
    return {QDBusConnection::sessionBus(), systemBus, Ombry::loginSessionPath(systemBus)};
}

// Blocks the caller until the reply arrives or the timeout of 2,000 milliseconds passes. No bus
// connection, an error, a timeout or an unexpected number of arguments all give an empty path.
QString loginSessionPath(const QDBusConnection& systemBus) {
    if (!systemBus.isConnected()) return {};
    auto request =
        QDBusMessage::createMethodCall(SystemLockListener::loginService, loginManagerPath,
                                       loginManagerInterface, QStringLiteral("GetSession"));
    request << QString::fromLatin1(thisProcessSession);
    const auto reply =
        QDBusConnection(systemBus).call(request, QDBus::Block, loginManagerTimeoutMilliseconds);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1) return {};
    return qvariant_cast<QDBusObjectPath>(reply.arguments().constFirst()).path();
}

SystemLockListener::SystemLockListener(std::weak_ptr<VarekSecurity::AppLockController> controller,
                                       SystemLockSources sources, QObject* parent)
    : QObject(parent), controller_(std::move(controller)), sources_(std::move(sources)) {
    // Any path: the sender's name already says it is the screen saver.
    hearsScreenSaver_ = sources_.sessionBus.connect(screenSaverService, QString(),
                                                    screenSaverInterface, activeChangedSignal, this,
                                                    SLOT(screenSaverActiveChanged(bool)));
    // An empty path in a Qt D-Bus subscription matches any object, so subscribing without a
    // session would let the Lock of other users' sessions through.
    if (!sources_.loginSessionPath.isEmpty()) {
        hearsLoginSession_ = sources_.systemBus.connect(loginService, sources_.loginSessionPath,
                                                        loginSessionInterface, lockSignal, this,
                                                        SLOT(loginSessionLocked()));
    }
}

// Each disconnect repeats the service, path, interface, signal and slot of its connect, since Qt
// finds the subscription by these values. Change both places together.
SystemLockListener::~SystemLockListener() {
    if (hearsScreenSaver_) {
        sources_.sessionBus.disconnect(screenSaverService, QString(), screenSaverInterface,
                                       activeChangedSignal, this,
                                       SLOT(screenSaverActiveChanged(bool)));
    }
    if (hearsLoginSession_) {
        sources_.systemBus.disconnect(loginService, sources_.loginSessionPath,
                                      loginSessionInterface, lockSignal, this,
                                      SLOT(loginSessionLocked()));
    }
}

void SystemLockListener::screenSaverActiveChanged(bool active) {
    // The signal also arrives with false when the screen saver stops, and that is ignored.
    if (active) reportSystemLocked();
}

void SystemLockListener::loginSessionLocked() {
    reportSystemLocked();
}

void SystemLockListener::reportSystemLocked() {
    // The controller is held weakly, so a lock that arrives after it has gone is dropped.
    if (auto controller = controller_.lock()) {
        controller->handle(VarekSecurity::RelockEvent::systemLocked());
    }
}

}  // namespace Ombry
