#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <cstring>
#include <map>
#include <optional>

#include "app/entry/SessionBusAddress.h"

using Ombry::SessionBusAddress;

namespace {

// A listening Unix socket at the path, as a running bus has.
int listeningSocket(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    EXPECT_EQ(::listen(fd, 1), 0);
    return fd;
}

// A set address is kept; the user's standard bus is named when its socket exists; otherwise an
// address nothing listens on, so no library starts a bus of its own.
TEST(SessionBusAddressTest, KeepsNamesOrRefusesTheBus) {
    QTemporaryDir withBus, withoutBus;
    const std::string runtime = withBus.path().toStdString();
    const int fd = listeningSocket(runtime + "/bus");
    QTemporaryDir plainFile;
    ::close(::creat((plainFile.path().toStdString() + "/bus").c_str(), 0600));
    struct Case {
        std::map<std::string, std::string> environment;
        std::optional<std::string> address;
    };
    const Case cases[] = {
        {{{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/user/1/bus"}, {"XDG_RUNTIME_DIR", runtime}},
         std::nullopt},
        {{{"XDG_RUNTIME_DIR", runtime}}, "unix:path=" + runtime + "/bus"},
        {{{"DBUS_SESSION_BUS_ADDRESS", ""}, {"XDG_RUNTIME_DIR", runtime}},
         "unix:path=" + runtime + "/bus"},
        {{{"XDG_RUNTIME_DIR", withoutBus.path().toStdString()}}, SessionBusAddress::none},
        {{{"XDG_RUNTIME_DIR", plainFile.path().toStdString()}}, SessionBusAddress::none},
        {{}, SessionBusAddress::none},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SessionBusAddress::settled(c.environment), c.address)
            << (c.environment.contains("XDG_RUNTIME_DIR") ? c.environment.at("XDG_RUNTIME_DIR")
                                                           : "no runtime folder");
    ::close(fd);
}

}  // namespace
