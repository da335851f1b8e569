// Secure keyboard entry: keeps the system's secure input (an X11 keyboard grab on the active
// terminal window) in line with the user default "secureKeyboardEntry" and whether Ombry is the
// active application, with enable and disable calls always balanced; and switching it, which
// stamps the agent bridge's secure state and, when turning on, revokes every agent grant. On
// Wayland and without an X server the setting is kept and the grab reported unavailable. X input
// extensions can still observe raw key events during a grab. Main thread only.
#pragma once

#include <functional>

namespace Ombry {

class AgentBridge;

struct SecureKeyboardEntry {
    static constexpr const char* defaultsKey = "secureKeyboardEntry";

    // The system side; replaceable for tests. enable answers whether the grab was taken.
    struct System {
        std::function<bool()> isApplicationActive;
        std::function<bool()> enable;
        std::function<void()> disable;
        std::function<bool()> isAvailable;
    };
    static System& system();
    // Filled by the agent bridge: its secure-state stamp (enabled, bumped on change) and the
    // revocation of its grants.
    struct AgentBridgeHooks {
        std::function<void(bool enabled)> stampSecureState;
        std::function<void()> revokeAllGrants;
    };
    static AgentBridgeHooks& agentBridge();
    // Fills it with the agent bridge's own: its secure state's stamp and the bridge's revocation
    // of its grants, until disconnectAgentBridge, which the bridge's owner calls before it goes.
    static void connectAgentBridge(AgentBridge& bridge);
    static void disconnectAgentBridge();

    // Activation changes sync; quitting releases. Calls sync once.
    static void installObservers();
    static void sync();
    static void release();
    // The menu's switch: stores the value, then didSwitch.
    static void set(bool on);
    // After the value was stored: the agent bridge's stamp, its grants revoked when turning on,
    // and sync.
    static void didSwitch(bool on);
    // True while an enable is outstanding.
    static bool isEnabled();
};

}  // namespace Ombry
