// Choosing the session bus address before any D-Bus library looks for one.
#include "app/entry/SessionBusAddress.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace Ombry {
namespace {

constexpr const char* addressVariable = "DBUS_SESSION_BUS_ADDRESS";
constexpr const char* noBusLine =
    "Ombry: no D-Bus session bus (DBUS_SESSION_BUS_ADDRESS is not set and $XDG_RUNTIME_DIR/bus "
    "does not exist): desktop notifications, the keyring and persistent terminals are "
    "unavailable.\n";

bool isSocket(const std::string& path) {
    // stat follows symbolic links, so a link to a socket counts; a missing path or a regular file
    // does not.
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISSOCK(status.st_mode);
}

}  // namespace

std::optional<std::string> SessionBusAddress::settled(
    const std::map<std::string, std::string>& environment) {
    // A variable that is set but empty counts as unset and gets an address.
    if (const auto set = environment.find(addressVariable);
        set != environment.end() && !set->second.empty())
        return std::nullopt;
    if (const auto runtime = environment.find("XDG_RUNTIME_DIR");
        runtime != environment.end() && !runtime->second.empty()) {
        // With XDG_RUNTIME_DIR=/run/user/1000 the answer is unix:path=/run/user/1000/bus, provided
        // a socket is there.
        const std::string socket = runtime->second + "/bus";
        if (isSocket(socket)) return "unix:path=" + socket;
    }
    return std::string(none);
}

void SessionBusAddress::settle() {
    std::map<std::string, std::string> environment;
    // An unset variable is left out of the map, since a std::string cannot be made from a null
    // pointer.
    for (const char* name : {addressVariable, "XDG_RUNTIME_DIR"})
        if (const char* value = std::getenv(name)) environment[name] = value;
    const auto address = settled(environment);
    if (!address) return;
    // The address is set in this case too, so a second call finds the variable filled and prints
    // nothing more.
    if (*address == none)
        [[maybe_unused]] auto written = ::write(STDERR_FILENO, noBusLine, std::strlen(noBusLine));
    ::setenv(addressVariable, address->c_str(), 1);
}

}  // namespace Ombry
