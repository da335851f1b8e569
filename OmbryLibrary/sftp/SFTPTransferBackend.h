// The transfer backend of one host over its SFTP session, with a one-shot remote command runner
// for the file checksum. Copies share the one client; the backend never closes it (its keeper
// does).
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OmbryLibrary/sftp/SFTPClient.h"
#include "OmbryLibrary/sftp/TransferBackend.h"

namespace OmbryLibrary {

struct SSHLaunchPlan;

class SFTPTransferBackend final : public TransferBackend {
  public:
    // Runs one command (its words, quoted by the caller) on the host and returns its standard
    // output as UTF-8 (invalid bytes replaced); none when the output passed outputLimit bytes.
    // Throws ProcessRunner::Failure when ssh cannot start.
    using RemoteRunner = std::function<std::optional<std::string>(
        const std::vector<std::string>& command, std::size_t outputLimit)>;

    static constexpr double remoteCommandTimeout = 600;
    // The checksum's output is one line; anything longer than this is not a checksum.
    static constexpr std::size_t checksumOutputLimit = 64 * 1024;
    static constexpr std::uint32_t uploadPermissions = 0600;
    static constexpr std::size_t checksumLength = 64;
    // sha256sum, or shasum -a 256 where it is missing; the path arrives as $0, after "--".
    static constexpr const char* checksumScript =
        "sha256sum -- \"$0\" 2>/dev/null || shasum -a 256 -- \"$0\"";
    // Prints "present" or "absent"; any other output (a lost connection) tells nothing.
    static constexpr const char* checksumToolScript =
        "if command -v sha256sum >/dev/null 2>&1 || command -v shasum >/dev/null 2>&1; "
        "then echo present; else echo absent; fi";
    static constexpr std::size_t checksumToolOutputLimit = 64;

    SFTPTransferBackend(std::shared_ptr<SFTPClient> client, RemoteRunner runRemote)
        : client_(std::move(client)), runRemote_(std::move(runRemote)) {}

    // A backend whose client has finished the handshake, over the application's environment,
    // and whose runner runs commands through the plan's one-shot vector. Throws what
    // SFTPClient::connect throws.
    static SFTPTransferBackend connect(const SSHLaunchPlan& plan,
                                       const std::string& sshExecutable = "/usr/bin/ssh");
    // The runner of a plan: ssh with the plan's one-shot vector in the given environment less
    // SSH_AUTH_SOCK when the plan has an agent directive, plus the plan's environment.
    static RemoteRunner remoteRunner(const SSHLaunchPlan& plan,
                                     const SFTPClient::Environment& environment,
                                     const std::string& sshExecutable = "/usr/bin/ssh",
                                     double timeout = remoteCommandTimeout);
    // The first space-separated word of the output, lowercased, when it is 64 hexadecimal digits.
    static std::optional<std::string> checksumFromOutput(const std::string& output);

    const std::shared_ptr<SFTPClient>& client() const { return client_; }
    const RemoteRunner& runRemote() const { return runRemote_; }

    std::optional<std::uint64_t> remoteSize(const std::string& path) override;
    bool remoteExists(const std::string& path) override;
    void download(const std::string& remotePath, const std::string& localPath, std::uint64_t offset,
                  const Progress& progress, const ShouldStop& shouldStop,
                  std::uint64_t maxSize) override;
    void upload(const std::string& localPath, const std::string& remotePath,
                const Progress& progress, const ShouldStop& shouldStop) override;
    void rename(const std::string& from, const std::string& to, bool overwrite) override;
    void remove(const std::string& path) override;
    std::optional<std::string> remoteChecksum(const std::string& path) override;
    // unknown without a runner or when the host's answer is neither word.
    ChecksumTool remoteChecksumTool() override;

  private:
    std::shared_ptr<SFTPClient> client_;
    RemoteRunner runRemote_;  // empty: no command can be run
};

}  // namespace OmbryLibrary
