// The SSH hosts window's model on a home folder of the test's own (a ~/.ssh/config written by
// the test), a private host profile store, and ssh -G answered either by a real ssh through a
// wrapper that reads that configuration or by the test by hand; beeps and alerts counted.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "OmbryLibrary/ssh/HostProfileStore.h"
#include "OmbryLibrary/ssh/SSHConfigHosts.h"
#include "OmbryLibrary/ssh/SSHResolver.h"
#include "OmbryLibrary/tests/support/TemporaryFolder.h"
#include "app/remote/SSHHostsModel.h"
#include "app/tests/support/QtApp.h"

namespace Ombry::Testing {

struct PendingResolve {
    std::string destination;
    std::function<void(SSHHostsModel::Resolution)> completion;
};

struct SSHHostsFixture : ::testing::Test {
    void SetUp() override {
        qtApp();
        services.home = [this] { return home.path.string(); };
        services.store = [this]() -> OmbryLibrary::HostProfileStore& { return *store; };
        // Read at once, so each refresh shows the configuration it read.
        services.readConfiguration =
            [](const std::string& home, OmbryLibrary::SSHConfigHosts::Read,
               std::function<void(OmbryLibrary::SSHConfigHosts::Result)> completion) {
                completion(OmbryLibrary::SSHConfigHosts::load(home));
            };
        // Left to the test, until it answers with a real ssh (resolveWithSSH).
        services.resolve = [this](const std::string& destination, std::optional<std::int64_t> port,
                                  std::function<void(SSHHostsModel::Resolution)> completion) {
            if (resolver)
                resolveThrough(resolver, destination, port, std::move(completion));
            else
                pending.push_back({destination, std::move(completion)});
        };
        services.beep = [this] { ++beeps; };
        services.alert = [this](const QString& text) { alerts.push_back(text); };
        services.isExecutable = [](const std::string&) { return false; };
        std::filesystem::create_directories(home.path / ".ssh");
    }

    void writeConfig(const std::string& text) { std::ofstream(home.path / ".ssh/config") << text; }
    std::filesystem::path storeFile() const { return home.path / "data/ssh-hosts.json"; }
    std::string storedText() const { return OmbryLibrary::Testing::contentsOf(storeFile()); }

    // Answers ssh -G with a real ssh that reads the fixture's configuration, from now on (also in
    // models made before).
    void resolveWithSSH() {
        const auto wrapper = home.path / "ssh-wrapper";
        std::ofstream(wrapper) << "#!/bin/sh\nexec /usr/bin/ssh -F '"
                               << (home.path / ".ssh/config").string() << "' \"$@\"\n";
        ::chmod(wrapper.c_str(), 0700);
        resolver = std::make_shared<OmbryLibrary::SSHResolver>(
            wrapper.string(), [config = (home.path / ".ssh/config").string()] {
                return std::vector<std::string>{config};
            });
    }
    static void resolveThrough(const std::shared_ptr<OmbryLibrary::SSHResolver>& resolver,
                               const std::string& destination, std::optional<std::int64_t> port,
                               std::function<void(SSHHostsModel::Resolution)> completion) {
        SSHHostsModel::Resolution resolution;
        try {
            resolution = resolver->resolveBlocking(destination, port);
        } catch (...) {
            resolution = SSHHostsModel::failureText(std::current_exception());
        }
        QMetaObject::invokeMethod(
            qApp, [completion, resolution] { completion(resolution); }, Qt::QueuedConnection);
    }

    OmbryLibrary::HostProfile profile(const std::string& destination) {
        OmbryLibrary::HostProfile made;
        made.destination = destination;
        return made;
    }

    OmbryLibrary::Testing::TemporaryFolder home{"ssh-hosts"};
    std::unique_ptr<OmbryLibrary::HostProfileStore> store =
        std::make_unique<OmbryLibrary::HostProfileStore>(storeFile());
    std::shared_ptr<OmbryLibrary::SSHResolver> resolver;
    // What the test's models and panels are made with.
    SSHHostsModel::Services services = SSHHostsModel::machineServices();
    std::deque<PendingResolve> pending;
    int beeps = 0;
    std::vector<QString> alerts;
};

}  // namespace Ombry::Testing
