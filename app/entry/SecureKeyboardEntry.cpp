// Secure keyboard entry's state, observers and switch.
#include "app/entry/SecureKeyboardEntry.h"

#include <QtGui/qguiapplication_platform.h>

#include <QApplication>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <memory>

#include "app/agent/AgentBridge.h"
#include "app/profile/AppDefaults.h"
#include "platform/keyboard/KeyboardGrab.h"

namespace Ombry {
namespace {

// A default that was never stored counts as off, so no grab is taken until the switch has been
// turned on.
bool settingOn() {
    return AppDefaults::shared().boolean(SecureKeyboardEntry::defaultsKey).value_or(false);
}

// The grab on the application's own X connection, made at its first use (after the
// application object).
class LazyGrab {
  public:
    OmbryKeyboard::KeyboardGrab& get() {
        if (!grab_) {
            xcb_connection_t* connection = nullptr;
            // nativeInterface answers null when Qt runs on a platform other than X11; the
            // KeyboardGrab is then built on a null connection.
            if (auto* x11 =
                    qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr)
                connection = x11->connection();
            grab_ = std::make_unique<OmbryKeyboard::KeyboardGrab>(connection);
        }
        return *grab_;
    }

  private:
    std::unique_ptr<OmbryKeyboard::KeyboardGrab> grab_;
};

}  // namespace

SecureKeyboardEntry::System SecureKeyboardEntry::desktopSystem() {
    // The lambdas share one LazyGrab, so disable releases the very grab that enable took. The
    // shared pointer keeps it alive as long as any copy of the System's functions.
    auto grab = std::make_shared<LazyGrab>();
    System system;
    system.isApplicationActive = [] {
        return QGuiApplication::applicationState() == Qt::ApplicationActive;
    };
    system.enable = [grab] {
        QWidget* window = QApplication::activeWindow();
        // An active application can still have no active window. Calling winId on a widget without
        // a window handle would make Qt create a native window.
        if (!window || !window->windowHandle()) return false;
        return grab->get().grab(static_cast<std::uint32_t>(window->winId())) ==
               OmbryKeyboard::KeyboardGrab::Result::grabbed;
    };
    system.disable = [grab] { grab->get().release(); };
    system.isAvailable = [grab] { return grab->get().isAvailable(); };
    return system;
}

SecureKeyboardEntry::SecureKeyboardEntry(System system) : system_(std::move(system)) {}

SecureKeyboardEntry::~SecureKeyboardEntry() {
    // The connections have qApp as their context, so Qt would keep them after this object is gone,
    // and their lambdas would use a dangling this.
    for (const auto& observer : observers_) QObject::disconnect(observer);
    release();
}

void SecureKeyboardEntry::connectAgentBridge(AgentBridge& bridge) {
    // Both hooks hold a reference to the bridge, hence disconnectAgentBridge before the bridge is
    // destroyed.
    agentBridge_ = {[&bridge](bool enabled) { bridge.secureState().update(enabled); },
                    [&bridge] { bridge.revokeAllGrants(); }};
}

void SecureKeyboardEntry::disconnectAgentBridge() {
    agentBridge_ = {};
}

void SecureKeyboardEntry::installObservers() {
    observers_.push_back(QObject::connect(qApp, &QGuiApplication::applicationStateChanged, qApp,
                                          [this](Qt::ApplicationState) { sync(); }));
    observers_.push_back(
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, [this] { release(); }));
    sync();
}

void SecureKeyboardEntry::sync() {
    if (!settingOn()) {
        release();
        return;
    }
    // The system is called only on a change: a second activation in a row finds enabled_ already
    // true and returns.
    const bool active = system_.isApplicationActive();
    if (active == enabled_) return;
    enabled_ = active;
    if (active)
        system_.enable();
    else
        system_.disable();
}

void SecureKeyboardEntry::release() {
    // Quitting and then destruction both come here; the second call finds enabled_ false, so
    // disable runs once.
    if (!enabled_) return;
    enabled_ = false;
    system_.disable();
}

void SecureKeyboardEntry::set(bool on) {
    // The value is stored first because sync, at the end of didSwitch, reads it back from the
    // defaults.
    AppDefaults::shared().set(defaultsKey, on);
    didSwitch(on);
}

void SecureKeyboardEntry::didSwitch(bool on) {
    // Either hook may be empty, before a bridge is connected or after it was disconnected.
    if (const auto& stamp = agentBridge_.stampSecureState) stamp(on);
    if (on)
        if (const auto& revoke = agentBridge_.revokeAllGrants) revoke();
    sync();
}

}  // namespace Ombry
