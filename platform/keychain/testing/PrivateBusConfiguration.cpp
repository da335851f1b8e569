// The private bus's configuration file: the session bus's rules without its service folders.
#include "platform/keychain/testing/PrivateBusConfiguration.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace OmbryKeychain::Testing {

PrivateBusConfiguration::PrivateBusConfiguration(const std::string& folder)
    : file(folder + "/bus.conf"), address("unix:path=" + folder + "/bus"),
      serviceFolder(folder + "/services") {
    std::filesystem::create_directories(serviceFolder);
    std::ofstream out(file);
    out << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig>\n"
           "  <type>session</type>\n"
           "  <listen>"
        << address
        << "</listen>\n"
           "  <auth>EXTERNAL</auth>\n"
           "  <servicedir>"
        << serviceFolder
        << "</servicedir>\n"
           "  <policy context=\"default\">\n"
           "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
           "    <allow eavesdrop=\"true\"/>\n"
           "    <allow own=\"*\"/>\n"
           "  </policy>\n"
           "</busconfig>\n";
    out.close();
    if (!out) throw std::runtime_error("the private bus configuration cannot be written: " + file);
}

bool PrivateBusConfiguration::offerInstalledService(const std::string& name) const {
    const std::filesystem::path installed = "/usr/share/dbus-1/services/" + name + ".service";
    std::error_code error;
    std::filesystem::copy_file(installed, serviceFolder + "/" + name + ".service",
                               std::filesystem::copy_options::overwrite_existing, error);
    return !error;
}

}  // namespace OmbryKeychain::Testing
