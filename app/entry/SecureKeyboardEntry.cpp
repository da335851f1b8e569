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
#include "app/session/TerminalMCPSecureState.h"
#include "platform/keyboard/KeyboardGrab.h"

namespace Ombry {
namespace {

bool secureInputEnabled = false;

bool settingOn() {
    return AppDefaults::shared().boolean(SecureKeyboardEntry::defaultsKey).value_or(false);
}

// The application's own X connection, so its windows keep their keys during the grab.
OmbryKeyboard::KeyboardGrab& keyboardGrab() {
    static auto grab = [] {
        xcb_connection_t* connection = nullptr;
        if (auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr)
            connection = x11->connection();
        return std::make_unique<OmbryKeyboard::KeyboardGrab>(connection);
    }();
    return *grab;
}

bool grabActiveWindow() {
    QWidget* window = QApplication::activeWindow();
    if (!window || !window->windowHandle()) return false;
    return keyboardGrab().grab(static_cast<std::uint32_t>(window->winId())) ==
           OmbryKeyboard::KeyboardGrab::Result::grabbed;
}

SecureKeyboardEntry::System defaultSystem() {
    SecureKeyboardEntry::System system;
    system.isApplicationActive = [] {
        return QGuiApplication::applicationState() == Qt::ApplicationActive;
    };
    system.enable = grabActiveWindow;
    system.disable = [] { keyboardGrab().release(); };
    system.isAvailable = [] { return keyboardGrab().isAvailable(); };
    return system;
}

}  // namespace

SecureKeyboardEntry::System& SecureKeyboardEntry::system() {
    static System system = defaultSystem();
    return system;
}

SecureKeyboardEntry::AgentBridgeHooks& SecureKeyboardEntry::agentBridge() {
    static AgentBridgeHooks hooks;
    return hooks;
}

void SecureKeyboardEntry::connectAgentBridge(AgentBridge& bridge) {
    agentBridge() = {TerminalMCPSecureState::update, [&bridge] { bridge.revokeAllGrants(); }};
}

void SecureKeyboardEntry::disconnectAgentBridge() {
    agentBridge() = {};
}

bool SecureKeyboardEntry::isEnabled() {
    return secureInputEnabled;
}

void SecureKeyboardEntry::installObservers() {
    QObject::connect(qApp, &QGuiApplication::applicationStateChanged, qApp,
                     [](Qt::ApplicationState) { sync(); });
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, [] { release(); });
    sync();
}

void SecureKeyboardEntry::sync() {
    if (!settingOn()) {
        release();
        return;
    }
    const bool active = system().isApplicationActive();
    if (active == secureInputEnabled) return;
    secureInputEnabled = active;
    if (active)
        system().enable();
    else
        system().disable();
}

void SecureKeyboardEntry::release() {
    if (!secureInputEnabled) return;
    secureInputEnabled = false;
    system().disable();
}

void SecureKeyboardEntry::set(bool on) {
    AppDefaults::shared().set(defaultsKey, on);
    didSwitch(on);
}

void SecureKeyboardEntry::didSwitch(bool on) {
    if (const auto& stamp = agentBridge().stampSecureState) stamp(on);
    if (on)
        if (const auto& revoke = agentBridge().revokeAllGrants) revoke();
    sync();
}

}  // namespace Ombry
