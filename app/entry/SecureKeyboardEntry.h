// Secure keyboard entry: keeps the system's secure input (an X11 keyboard grab on the active
// terminal window) in line with the user default "secureKeyboardEntry" and whether Ombry is the
// active application, with enable and disable calls always balanced; and switching it, which
// stamps the agent bridge's secure state and, when turning on, revokes every agent grant. On
// Wayland and without an X server the setting is kept and the grab reported unavailable. X input
// extensions can still observe raw key events during a grab. The application's is the
// composition root's; going, it gives the grab up. Main thread only.
#pragma once

#include <QMetaObject>
#include <functional>
#include <vector>

namespace Ombry {

class AgentBridge;

class SecureKeyboardEntry final {
  public:
    static constexpr const char* defaultsKey = "secureKeyboardEntry";

    // The system side. enable answers whether the grab was taken.
    struct System {
        std::function<bool()> isApplicationActive;
        std::function<bool()> enable;
        std::function<void()> disable;
        std::function<bool()> isAvailable;
    };
    // The desktop's: a keyboard grab on the application's own X connection (so its windows
    // keep their keys during the grab), made at its first use.
    static System desktopSystem();
    // Filled by the agent bridge: its secure-state stamp (enabled, bumped on change) and the
    // revocation of its grants.
    struct AgentBridgeHooks {
        std::function<void(bool enabled)> stampSecureState;
        std::function<void()> revokeAllGrants;
    };

    explicit SecureKeyboardEntry(System system = desktopSystem());
    ~SecureKeyboardEntry();
    SecureKeyboardEntry(const SecureKeyboardEntry&) = delete;
    SecureKeyboardEntry& operator=(const SecureKeyboardEntry&) = delete;

    // Replaceable for tests.
    System& system() { return system_; }
    AgentBridgeHooks& agentBridge() { return agentBridge_; }
    // Fills the hooks with the agent bridge's own: its secure state's stamp and the bridge's
    // revocation of its grants, until disconnectAgentBridge, which the bridge's owner calls
    // before it goes.
    void connectAgentBridge(AgentBridge& bridge);
    void disconnectAgentBridge();

    // Activation changes sync; quitting releases (until this goes). Calls sync once.
    void installObservers();
    void sync();
    void release();
    // The menu's switch: stores the value, then didSwitch.
    void set(bool on);
    // After the value was stored: the agent bridge's stamp, its grants revoked when turning on,
    // and sync.
    void didSwitch(bool on);
    // True while an enable is outstanding.
    bool isEnabled() const { return enabled_; }

  private:
    System system_;
    AgentBridgeHooks agentBridge_;
    bool enabled_ = false;
    std::vector<QMetaObject::Connection> observers_;
};

}  // namespace Ombry
