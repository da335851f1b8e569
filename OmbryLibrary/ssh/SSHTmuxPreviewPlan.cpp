// The refusals in order, then the hardened vector around the profile's own plan.
#include "OmbryLibrary/ssh/SSHTmuxPreviewPlan.h"

#include <algorithm>
#include <cctype>

#include "OmbryLibrary/ssh/AsciiLowered.h"
#include "OmbryLibrary/ssh/NameCharacters.h"
#include "TermShell/quote/ShellQuote.h"

namespace OmbryLibrary {
namespace {

using Case = SSHTmuxPreviewPlan::FailureCase;

// The length limit counts bytes, not characters.
bool isValidSession(const std::string& session) {
    return !session.empty() && session.size() <= HostProfile::maximumTmuxSessionLength &&
           !containsInvalidNameCharacter(session);
}

}  // namespace

SSHTmuxPreviewPlan SSHTmuxPreviewPlan::make(const HostProfile& profile, const std::string& session,
                                            const SSHLaunchPlan::Context& context) {
    if (profile.transport == HostProfile::Transport::mosh)
        throw Failure(Case::unsupportedTransport);
    if (!profile.validationMessages().empty()) throw Failure(Case::invalidProfile);
    if (!isValidSession(session)) throw Failure(Case::invalidSession);
    // The checks below dereference the resolved configuration, so this one has to precede them.
    if (!context.resolved || context.resolved->hostName.empty())
        throw Failure(Case::unresolvedProfile);
    // ssh refuses to run when a configured RemoteCommand meets a command on the command line, and
    // the preview always passes one.
    if (context.resolved->remoteCommand) throw Failure(Case::incompatibleRemoteCommand);
    const auto& all = context.resolved->all;
    // Keys are stored lower-cased, hence the spelling. A missing key or an empty value list counts
    // as the default; a first value such as "none" or "subsystem" is refused.
    if (auto sessionType = all.find("sessiontype");
        sessionType != all.end() && !sessionType->second.empty() &&
        asciiLowered(sessionType->second.front()) != "default")
        throw Failure(Case::incompatibleSessionType);

    // The changes go into copies, so the caller's profile and context stay as they were.
    HostProfile quiet = profile;
    quiet.persistence = HostProfile::Persistence::none;
    quiet.remoteIntegration = false;
    quiet.forwards.clear();
    SSHLaunchPlan::Context unshared = context;
    unshared.bootstrap.reset();
    unshared.multiplex = false;
    const SSHLaunchPlan launch = SSHLaunchPlan::make(quiet, unshared);

    const auto& vector = launch.arguments;
    // The code below cuts the last two elements and puts options in their place, so they must be
    // exactly "--" and the destination. The size test comes first because size() - 2 would wrap on
    // a shorter vector.
    if (vector.size() < 2 || vector[vector.size() - 2] != "--" ||
        vector.back() != launch.destination)
        throw Failure(Case::invalidProfile);

    SSHTmuxPreviewPlan plan;
    plan.arguments.assign(vector.begin(), vector.end() - 2);
    plan.arguments.insert(plan.arguments.end(), hardeningOptions.begin(), hardeningOptions.end());
    // The leading "=" makes tmux match the session name exactly instead of by prefix, and quoting
    // it together with the name keeps both one word for the remote shell. -N keeps tmux from
    // starting a server, and -r attaches read-only.
    plan.arguments.insert(plan.arguments.end(), {"--", launch.destination,
                                                 "exec tmux -N -CC attach-session -E -r -t " +
                                                     TermShell::ShellQuote::quote("=" + session)});
    plan.environment = launch.environment;
    // Set after the launch environment is copied, so it replaces any value found there.
    plan.environment["SSH_ASKPASS_REQUIRE"] = "never";
    plan.removesInheritedAgent = launch.agentDirective.has_value();
    plan.destination = launch.destination;
    plan.executable = launch.executable;
    plan.session = session;
    return plan;
}

void SSHTmuxPreviewPlan::applyEnvironment(Environment& env) const {
    // Erasing comes before merging, so an agent socket named by the plan's own environment
    // survives while the inherited one goes.
    if (removesInheritedAgent) env.erase(SSHAgentSetting::variable);
    for (const auto& [key, value] : environment) env[key] = value;
}

}  // namespace OmbryLibrary
