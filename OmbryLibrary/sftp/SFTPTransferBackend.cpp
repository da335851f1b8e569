// The SFTP transfer backend and its remote command runner.
#include "OmbryLibrary/sftp/SFTPTransferBackend.h"

#include <algorithm>
#include <cctype>

#include "OmbryLibrary/process/ProcessRunner.h"
#include "OmbryLibrary/sftp/RemoteQuote.h"
#include "OmbryLibrary/ssh/SSHLaunchPlan.h"

namespace OmbryLibrary {

SFTPTransferBackend SFTPTransferBackend::connect(const SSHLaunchPlan& plan,
                                                 const std::string& sshExecutable) {
    // The client connects first; if that throws, no runner is made and no backend exists.
    auto client = SFTPClient::connect(plan, ProcessRunner::currentEnvironment(), sshExecutable);
    return SFTPTransferBackend(
        std::move(client), remoteRunner(plan, ProcessRunner::currentEnvironment(), sshExecutable));
}

SFTPTransferBackend::RemoteRunner SFTPTransferBackend::remoteRunner(
    const SSHLaunchPlan& plan, const SFTPClient::Environment& environment,
    const std::string& sshExecutable, double timeout) {
    // A copy, so the plan's changes do not reach the caller's environment.
    SFTPClient::Environment runnerEnvironment = environment;
    plan.applyEnvironment(runnerEnvironment);
    // Everything is captured by value, as the runner is stored and may be called after the
    // arguments of remoteRunner are gone.
    return [plan, runnerEnvironment, sshExecutable, timeout](
               const std::vector<std::string>& command,
               std::size_t outputLimit) -> std::optional<std::string> {
        auto arguments = plan.oneShotArguments(std::nullopt, command);
        // The first word of the vector is dropped, since the program to start is passed separately
        // as sshExecutable.
        arguments.erase(arguments.begin());
        const auto completion = ProcessRunner::runBlockingWithEnding(
            sshExecutable, arguments, runnerEnvironment, std::nullopt, timeout, outputLimit);
        // Cut-off output is given up entirely rather than returned in part. The command's ending
        // is not examined here, so callers judge by the text alone.
        if (completion.output.overflowed) return std::nullopt;
        return completion.output.text();
    };
}

std::optional<std::string> SFTPTransferBackend::checksumFromOutput(const std::string& output) {
    // Leading spaces are skipped and the word runs to the next space, so a line of 64 digits, two
    // spaces and a path gives the digits.
    const auto start = output.find_first_not_of(' ');
    if (start == std::string::npos) return std::nullopt;
    const auto end = output.find(' ', start);
    std::string word =
        output.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (word.size() != checksumLength) return std::nullopt;
    for (char& character : word) {
        // The cast matters: a negative char passed to isxdigit or tolower is undefined behaviour.
        if (!std::isxdigit(static_cast<unsigned char>(character))) return std::nullopt;
        character = static_cast<char>(std::tolower(static_cast<unsigned char>(character)));
    }
    return word;
}

std::optional<std::uint64_t> SFTPTransferBackend::remoteSize(const std::string& path) {
    try {
        return client_->stat(path).size;
    } catch (const SFTP::Failure& failure) {
        // Only noSuchFile means absent. Other failures, such as permissionDenied, go on to the
        // caller, so a file that could not be examined is not taken for a missing one.
        if (failure.isNoSuchFile()) return std::nullopt;
        throw;
    }
}

bool SFTPTransferBackend::remoteExists(const std::string& path) {
    try {
        // lstat does not follow a symbolic link, so a link whose target is missing still counts as
        // existing.
        client_->lstat(path);
        return true;
    } catch (const SFTP::Failure& failure) {
        if (failure.isNoSuchFile()) return false;
        throw;
    }
}

void SFTPTransferBackend::download(const std::string& remotePath, const std::string& localPath,
                                   std::uint64_t offset, const Progress& progress,
                                   const ShouldStop& shouldStop, std::uint64_t maxSize) {
    client_->download(remotePath, localPath, offset, progress, shouldStop, maxSize);
}

void SFTPTransferBackend::upload(const std::string& localPath, const std::string& remotePath,
                                 const Progress& progress, const ShouldStop& shouldStop) {
    // Offset 0 with exclusive set: an existing remote file makes the upload fail instead of being
    // overwritten, and resuming is not offered here.
    client_->upload(localPath, remotePath, 0, uploadPermissions, progress, shouldStop, true);
}

void SFTPTransferBackend::rename(const std::string& from, const std::string& to, bool overwrite) {
    client_->rename(from, to, overwrite);
}

void SFTPTransferBackend::remove(const std::string& path) {
    client_->remove(path);
}

std::optional<std::string> SFTPTransferBackend::remoteChecksum(const std::string& path) {
    if (!runRemote_) return std::nullopt;
    // ssh joins the words with spaces and the remote shell parses the line again, so the script
    // and the path are each quoted to arrive as one word. The word after the script becomes $0 for
    // sh -c.
    const auto output = runRemote_(
        {"sh", "-c", RemoteQuote::singleQuoted(checksumScript), RemoteQuote::singleQuoted(path)},
        checksumOutputLimit);
    if (!output) return std::nullopt;
    // When neither tool gives a checksum, the output does not hold 64 hexadecimal digits and the
    // result is none.
    return checksumFromOutput(*output);
}

TransferBackend::ChecksumTool SFTPTransferBackend::remoteChecksumTool() {
    if (!runRemote_) return ChecksumTool::unknown;
    const auto output = runRemote_({"sh", "-c", RemoteQuote::singleQuoted(checksumToolScript)},
                                   checksumToolOutputLimit);
    // The newline comes from echo, and the match is exact: extra text, or no output because the
    // limit was passed, equals neither word and ends as unknown.
    if (output == "present\n") return ChecksumTool::present;
    if (output == "absent\n") return ChecksumTool::absent;
    return ChecksumTool::unknown;
}

}  // namespace OmbryLibrary
