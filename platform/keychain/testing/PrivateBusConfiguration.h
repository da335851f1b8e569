#pragma once

#include <string>

// The configuration of a session bus of a test's own. The bus listens on <folder>/bus, lets any
// connection own and call any name, and starts only the services whose .service files a test
// puts in <folder>/services: none of the machine's (no notification daemon, keyring or virtual
// file system daemon a desktop has installed), so a test behaves alike on a desktop and in CI.
namespace OmbryKeychain::Testing {

struct PrivateBusConfiguration {
    // Writes <folder>/bus.conf and makes <folder>/services; the folder exists.
    explicit PrivateBusConfiguration(const std::string& folder);

    // Lets the bus start a service the machine has installed (its file in
    // /usr/share/dbus-1/services), for a test that needs it: false when it is not installed.
    bool offerInstalledService(const std::string& name) const;

    std::string file;           // for dbus-daemon --config-file=
    std::string address;        // unix:path=<folder>/bus
    std::string serviceFolder;  // the only folder of activatable services
};

// A running dbus-daemon with that configuration in a temporary folder of its own, starting no
// service at all; stopped and removed when destroyed. The address is empty when it did not start.
class PrivateBusDaemon final {
  public:
    PrivateBusDaemon();
    ~PrivateBusDaemon();
    PrivateBusDaemon(const PrivateBusDaemon&) = delete;
    PrivateBusDaemon& operator=(const PrivateBusDaemon&) = delete;

    const std::string& address() const { return address_; }

  private:
    std::string folder_;
    std::string address_;
    int pid_ = -1;
};

}  // namespace OmbryKeychain::Testing
