// The session bus the application and its children use, settled before anything connects. With
// no DBUS_SESSION_BUS_ADDRESS, the D-Bus libraries would start a bus of their own through
// dbus-launch, and that daemon outlives the application; instead the user's standard bus
// ($XDG_RUNTIME_DIR/bus) is named when it exists, and otherwise an address nothing listens on,
// so every connection fails at once and the features that need the bus say they are unavailable.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace Ombry {

struct SessionBusAddress {
    // An address no bus listens on: "no session bus" without starting one.
    static constexpr const char* none = "unix:path=/nonexistent/ombry-no-session-bus";

    // The address to set, from the environment's DBUS_SESSION_BUS_ADDRESS and XDG_RUNTIME_DIR;
    // none when the variable is already set (it is kept as it is).
    static std::optional<std::string> settled(const std::map<std::string, std::string>& environment);
    // Sets the process's DBUS_SESSION_BUS_ADDRESS as settled() says; when there is no bus, says so
    // once on standard error.
    static void settle();
};

}  // namespace Ombry
