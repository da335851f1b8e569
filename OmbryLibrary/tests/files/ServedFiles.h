// A host for the Files model's tests: Debian's sftp-server over pipes, rooted in a folder of the
// test's own, reached through a plan that names a host no one resolves (the model's connect is
// replaced). Its backends have no remote runner: transfers finish without a checksum.
#pragma once

#include <algorithm>
#include <atomic>
#include <string>

#include "OmbryLibrary/files/FilesModel.h"
#include "OmbryLibrary/tests/sftp/SFTPTestSupport.h"

namespace OmbryLibrary::Testing {

// Whether every item's run has come to an end (done, cancelled or failed).
inline bool allFinished(const std::vector<TransferItem>& items) {
    return std::all_of(items.begin(), items.end(),
                       [](const TransferItem& item) { return item.state.isFinished(); });
}

struct ServedFiles {
    ServedFiles() : folder("ombry-served") {
        HostProfile profile;
        profile.destination = "served.invalid";
        profile.remoteIntegration = false;
        SSHLaunchPlan::Context context;
        context.home = folder.path.string();
        plan = SSHLaunchPlan::make(profile, context);
    }
    // The model's connect: a new sftp-server session per call.
    std::function<SFTPTransferBackend(const SSHLaunchPlan&)> connect() {
        return [this](const SSHLaunchPlan&) {
            ++connections;
            auto client =
                SFTPClient::launch(sftpServer, {"-d", folder.path.string()}, std::nullopt);
            client->handshake();
            return SFTPTransferBackend(client, {});
        };
    }
    FilesModel::Location location(const std::string& name = "") const {
        return FilesModel::Location::remote(
            plan, name.empty() ? folder.path.string() : (folder.path / name).string());
    }
    std::string path(const std::string& name) const { return (folder.path / name).string(); }

    TemporaryFolder folder;
    SSHLaunchPlan plan;
    std::atomic<int> connections = 0;
};

}  // namespace OmbryLibrary::Testing
