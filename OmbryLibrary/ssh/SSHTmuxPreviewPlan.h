// The ssh command line of a read-only preview of an existing tmux session on a saved host: the
// profile's own launch plan stripped of everything interactive, options that make ssh fail
// instead of asking, forward nothing and share no connection, and a read-only control-mode
// attach. Every doubt about the host's effective configuration is a refusal.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "OmbryLibrary/ssh/SSHLaunchPlan.h"
#include "common/CaseFailure.h"

namespace OmbryLibrary {

struct SSHTmuxPreviewPlan {
    using Environment = std::map<std::string, std::string>;

    // The cases carry no sentence; the preview window words them.
    enum class FailureCase {
        unsupportedTransport,
        invalidProfile,
        invalidSession,
        unresolvedProfile,
        incompatibleRemoteCommand,
        incompatibleSessionType,
    };
    class Failure final : public OmbryCommon::CaseFailure<FailureCase> {
      public:
        explicit Failure(Case failureCase) : CaseFailure(failureCase) {}
        const char* what() const noexcept override { return "The tmux preview was refused."; }
    };

    static inline const std::vector<std::string> hardeningOptions = {"-tt",
                                                                     "-e",
                                                                     "none",
                                                                     "-o",
                                                                     "BatchMode=yes",
                                                                     "-o",
                                                                     "StrictHostKeyChecking=yes",
                                                                     "-o",
                                                                     "ControlMaster=no",
                                                                     "-o",
                                                                     "ControlPath=none",
                                                                     "-o",
                                                                     "ClearAllForwardings=yes",
                                                                     "-o",
                                                                     "ForwardAgent=no",
                                                                     "-o",
                                                                     "ForwardX11=no",
                                                                     "-o",
                                                                     "PermitLocalCommand=no"};

    std::string destination;
    std::string session;
    std::string executable;
    std::vector<std::string> arguments;  // element 0 "ssh"
    Environment environment;
    bool removesInheritedAgent = false;

    // Throws Failure, or SSHLaunchPlan::Failure unchanged.
    static SSHTmuxPreviewPlan make(const HostProfile& profile, const std::string& session,
                                   const SSHLaunchPlan::Context& context);

    // Removes SSH_AUTH_SOCK when asked, then merges the plan's environment.
    void applyEnvironment(Environment& environment) const;

    friend bool operator==(const SSHTmuxPreviewPlan&, const SSHTmuxPreviewPlan&) = default;
};

}  // namespace OmbryLibrary
