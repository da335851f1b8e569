// A loopback HTTPS server for tests, with a certificate made for it: the test server script's
// fixed paths, and files of one folder under /file/NAME when a folder is given.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "OmbryLibrary/tests/support/ChildProcess.h"
#include "OmbryLibrary/tests/support/TemporaryFolder.h"

namespace OmbryLibrary::Testing {

// The constructor writes a self-signed certificate and its key into the folder with openssl,
// starts the Python server on them, and blocks until the server's port file exists, so url() is
// usable once construction ends. It throws if openssl fails or the wait for the port file gives
// up.
class LoopbackHTTPS {
  public:
    explicit LoopbackHTTPS(const std::filesystem::path& folder,
                           const std::filesystem::path& served = {})
        : certificate(folder / "cert.pem") {
        const auto key = folder / "key.pem";
        const auto command =
            "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=localhost"
            " -addext subjectAltName=DNS:localhost,IP:127.0.0.1 -keyout '" +
            key.string() + "' -out '" + certificate.string() + "' 2>/dev/null";
        if (std::system(command.c_str()) != 0) throw std::runtime_error("openssl failed");
        const auto portFile = folder / "port";
        std::vector<std::string> arguments{"/usr/bin/python3", OMBRY_HTTPS_TEST_SERVER,
                                           certificate.string(), key.string(), portFile.string()};
        if (!served.empty()) arguments.push_back(served.string());
        process_ = std::make_unique<ChildProcess>(arguments);
        if (!waitUntil([&] { return std::filesystem::exists(portFile); }))
            throw std::runtime_error("the test server did not start");
        port = contentsOf(portFile);
    }
    std::string url(const std::string& path, const std::string& host = "127.0.0.1") const {
        return "https://" + host + ":" + port + path;
    }
    std::filesystem::path certificate;
    std::string port;

  private:
    std::unique_ptr<ChildProcess> process_;
};

}  // namespace OmbryLibrary::Testing
