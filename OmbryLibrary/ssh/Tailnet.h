// The machines of the user's tailnet, for the tailnet picker: runs the tailscale program once
// with "status --json", decodes its answer and refuses it unless tailscale reports itself
// running. No state, writes nothing.
//
// Invariants: a peer without any host to connect to is never listed; online peers come first,
// each group ordered by short name (letter case ignored, digit runs by value). The program is
// never waited on beyond its time-out and the runner's bounds.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OmbryLibrary/process/AsyncResult.h"
#include "OmbryLibrary/process/ProcessRunner.h"
#include "common/CaseFailure.h"

namespace OmbryLibrary {

enum class TailnetFailureCase { notRunning, unreadable, notInstalled };

struct Tailnet {
    struct Peer {
        std::string hostName;
        std::string dnsName;  // without one trailing "."
        std::vector<std::string> addresses;
        std::string os;
        bool online = false;  // "Online" true, or this machine
        std::vector<std::string> tags;
        bool advertisesSSH = false;  // at least one SSH host key
        bool isSelf = false;

        // dnsName when not empty, else hostName.
        const std::string& id() const;
        // dnsName up to its first dot; hostName when dnsName gives no piece.
        std::string shortName() const;
        // dnsName, else the first address, else hostName.
        std::string connectHost() const;

        friend bool operator==(const Peer&, const Peer&) = default;
    };

    struct Status {
        std::string backendState;
        std::string tailnetName;
        std::string magicDNSSuffix;
        std::optional<Peer> me;
        std::vector<Peer> peers;

        bool isRunning() const { return backendState == "Running"; }
        friend bool operator==(const Status&, const Status&) = default;
    };

    class Failure final : public OmbryCommon::CaseFailure<TailnetFailureCase, std::string> {
      public:
        static Failure notRunning(const std::string& state);
        static Failure unreadable(const std::string& reason);
        static Failure notInstalled();

        // payload(): the state, or the reason.
        const char* what() const noexcept override { return sentence_.c_str(); }

      private:
        Failure(Case failureCase, std::string payload, std::string sentence)
            : CaseFailure(failureCase, std::move(payload)), sentence_(std::move(sentence)) {}
        std::string sentence_;
    };

    static const std::vector<std::string>& candidatePaths();
    static std::optional<std::string> cliPath(const std::function<bool(const std::string&)>& isExecutable,
                                              const std::vector<std::string>& candidates = candidatePaths());
    static ProcessRunner::Environment cliEnvironment(ProcessRunner::Environment environment);

    // A running status, or Failure. candidates: where to look for the program.
    static Status statusBlocking(double timeout, const std::vector<std::string>& candidates = candidatePaths());
    static void status(double timeout, std::shared_ptr<OmbryDispatch::SerialQueue> queue,
                       std::function<void(AsyncResult<Status>)> completion,
                       std::vector<std::string> candidates = candidatePaths());

    // The status in the answer whatever its state; Failure::unreadable("unexpected JSON") when
    // the bytes are not the expected JSON.
    static Status decodeStatus(const Bytes& json);
    // The program's standard output; Failure::unreadable when it cannot start, is ended by a
    // signal or its time-out, or prints nothing.
    static Bytes run(const std::string& program, const std::vector<std::string>& arguments, double timeout);
};

}  // namespace OmbryLibrary
