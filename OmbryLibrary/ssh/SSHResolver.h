// Asks ssh itself which options apply to a destination (`ssh -G`), parses the answer and keeps
// it in a cache that stays valid only while none of the ssh configuration files has changed.
//
// Invariants: a destination the destination rule refuses never reaches ssh. A cached answer is
// used only when the digests of the configuration files equal those taken when it was stored;
// an answer read while the files changed is returned but not stored. Digesting reads at most
// maximumConfigFiles files and digestByteBudget bytes in all; beyond that nothing is cached.
// The cache is touched under one lock; ssh runs outside it, so resolutions overlap.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "OmbryLibrary/process/AsyncResult.h"
#include "OmbryLibrary/process/ProcessRunner.h"
#include "OmbryLibrary/ssh/SSHResolvedConfig.h"
#include "common/CaseFailure.h"
#include "common/Locked.h"

namespace OmbryLibrary {

enum class SSHResolverFailureCase { failed, invalidDestination };

class SSHResolver final {
public:
    static constexpr std::size_t maximumConfigFiles = 64;
    static constexpr std::size_t digestByteBudget = 1024 * 1024;
    static constexpr std::size_t digestChunk = 65536;
    static constexpr double sshTimeout = 5;
    static constexpr const char* defaultSSH = "/usr/bin/ssh";
    static constexpr const char* systemConfig = "/etc/ssh/ssh_config";

    // A configuration file's contents digest, or nothing when the file does not exist.
    struct ConfigFileDigest {
        using Bytes = std::array<std::uint8_t, 32>;
        std::optional<Bytes> sha256;  // SHA-256 of the contents; absent: missing
        friend bool operator==(const ConfigFileDigest&, const ConfigFileDigest&) = default;
    };
    using Digests = std::map<std::string, ConfigFileDigest>;

    // Why ssh gave no configuration; the caller words it.
    class Failure final : public OmbryCommon::CaseFailure<SSHResolverFailureCase, std::string> {
      public:
        static Failure failed(std::string text) { return Failure(Case::failed, std::move(text)); }
        static Failure invalidDestination() { return Failure(Case::invalidDestination, {}); }

        const std::string& text() const { return payload(); }  // ssh's standard error, trimmed
        const char* what() const noexcept override {
            return failureCase() == Case::invalidDestination
                       ? "The destination is not valid for ssh."
                       : text().c_str();
        }

    private:
      Failure(Case failureCase, std::string text) : CaseFailure(failureCase, std::move(text)) {}
    };

    using Files = std::function<std::vector<std::string>()>;
    // Runs a program with arguments and a time-out; throws ProcessRunner::Failure when it cannot.
    using Run = std::function<ProcessRunner::Output(const std::string& program,
                                                    const std::vector<std::string>& arguments, double timeout)>;

    explicit SSHResolver(std::string ssh = defaultSSH, Files files = defaultConfigFiles, Run run = runWithProcessRunner);

    // The process-wide resolver: /usr/bin/ssh and the user's configuration files.
    static SSHResolver& shared();

    // Blocks until ssh answers (at most sshTimeout plus the runner's bounds). Throws Failure, or
    // ProcessRunner::Failure when ssh cannot start.
    SSHResolvedConfig resolveBlocking(const std::string& destination, std::optional<std::int64_t> port = std::nullopt);
    // The same on a thread of its own; the completion runs on queue. The resolver must outlive
    // the call (the shared one does).
    void resolve(std::string destination, std::optional<std::int64_t> port,
                 std::shared_ptr<OmbryDispatch::SerialQueue> queue,
                 std::function<void(AsyncResult<SSHResolvedConfig>)> completion);

    void invalidate();

    // ~/.ssh/config and every file it includes, as the configuration reader read them, then
    // /etc/ssh/ssh_config.
    static std::vector<std::string> defaultConfigFiles();
    // Nothing when there are too many paths, a file cannot be opened (other than missing) or
    // read, or the files hold more than the byte budget together.
    static std::optional<Digests> digests(const std::vector<std::string>& paths);
    static ProcessRunner::Output runWithProcessRunner(const std::string& program,
                                                      const std::vector<std::string>& arguments, double timeout);

private:
    std::optional<Digests> currentDigests() const;

    std::string ssh_;
    Files files_;
    Run run_;
    OmbryCommon::Locked<std::map<std::string, std::pair<Digests, SSHResolvedConfig>>> cache_;
};

}  // namespace OmbryLibrary
