// The private bus's configuration file: the session bus's rules without its service folders.
#include "platform/keychain/testing/PrivateBusConfiguration.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace OmbryKeychain::Testing {

// Writes a session bus configuration into a given folder and runs a dbus-daemon on it. The
// daemon's constructor makes a temporary folder, writes the configuration there, forks, and takes
// over the address once the socket file appears. Its destructor undoes this in reverse: first the
// process, then the folder.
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
    // Closing flushes the buffered text, so the check also catches a write that fails only then,
    // as on a full disk. A file that could not be opened is caught here too, because the stream
    // stays failed.
    out.close();
    if (!out) throw std::runtime_error("the private bus configuration cannot be written: " + file);
}

bool PrivateBusConfiguration::offerInstalledService(const std::string& name) const {
    const std::filesystem::path installed = "/usr/share/dbus-1/services/" + name + ".service";
    // With an error code, a missing service file becomes a false result instead of an exception.
    // Overwriting lets a test offer the same name twice.
    std::error_code error;
    std::filesystem::copy_file(installed, serviceFolder + "/" + name + ".service",
                               std::filesystem::copy_options::overwrite_existing, error);
    return !error;
}

PrivateBusDaemon::PrivateBusDaemon() {
    // mkdtemp replaces the six X characters in place, so the string must be writable and holds the
    // real folder name afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "ombry-bus-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    folder_ = pattern;
    const PrivateBusConfiguration configuration(folder_);
    // Built before the fork, so the child has nothing to allocate between fork and exec.
    const std::string option = "--config-file=" + configuration.file;
    pid_ = ::fork();
    // The --nofork option keeps the daemon under pid_, where the destructor's signal finds it. If
    // exec fails, _exit ends the child without running the exit handlers copied from this process.
    if (pid_ == 0) {
        ::execlp("dbus-daemon", "dbus-daemon", option.c_str(), "--nofork", "--nopidfile",
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Listening once its socket is there.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (pid_ > 0 && std::chrono::steady_clock::now() < deadline) {
        if (std::filesystem::exists(folder_ + "/bus")) {
            address_ = configuration.address;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

PrivateBusDaemon::~PrivateBusDaemon() {
    // Waiting reaps the child and makes sure that the daemon has gone before its folder is
    // removed.
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

}  // namespace OmbryKeychain::Testing
