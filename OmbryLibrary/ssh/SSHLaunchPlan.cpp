// Building a plan from a host profile: validation, agent, label, then the mosh or ssh vector;
// the one-shot vector, the environment rule and the plan's hash.
#include "OmbryLibrary/ssh/SSHLaunchPlan.h"

#include <algorithm>
#include <cctype>
#include <iterator>

#include "OmbryLibrary/ssh/AsciiLowered.h"
#include "OmbryLibrary/ssh/HashCombine.h"
#include "OmbryLibrary/ssh/PortForward.h"
#include "OmbryLibrary/ssh/RemoteShellBootstrap.h"
#include "OmbryLibrary/ssh/SSHTarget.h"

namespace OmbryLibrary {
namespace {

using Selection = SSHAgentSetting::EnvironmentSelection;

// buildMosh raises this for a profile that already passed validation; it travels in the same
// invalid failure as the profile's own problems.
constexpr const char* moshUnsafeWordSentence =
    "A mosh connection cannot pass a port, jump host or agent option holding spaces, quotes or "
    "other shell characters.";

std::string joined(const std::vector<std::string>& words, std::string_view separator) {
    std::string out;
    for (const auto& word : words) {
        if (!out.empty()) out += separator;
        out += word;
    }
    return out;
}

// The spellings of IdentityAgent that send ssh back to the socket named by SSH_AUTH_SOCK. The
// match is exact, so a lower-case spelling counts as a path of its own.
bool pointsAtInheritedAgent(const std::string& identityAgent) {
    return identityAgent == "SSH_AUTH_SOCK" || identityAgent == "$SSH_AUTH_SOCK" ||
           identityAgent == "${SSH_AUTH_SOCK}";
}

// mosh splits its --ssh= value the way a shell would; only these characters read as themselves.
bool isMoshSafeWord(std::string_view word) {
    // An empty word is refused because it would vanish once the words are joined with spaces.
    // "2222" and "IdentityAgent=none" pass, "a b" does not. The cast matters: isalnum is undefined
    // for a negative char.
    return !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) ||
               std::string_view("-_.,:@=/+%").find(c) != std::string_view::npos;
    });
}

// The agent decision in the forms its users need: variables for the child, words for the ssh
// command line, and a directive that the plan keeps for applyEnvironment and oneShotArguments.
struct Agent {
    SSHLaunchPlan::Environment environment;
    std::vector<std::string> options;
    std::optional<SSHLaunchPlan::AgentDirective> directive;
};

// Picks the agent by rank: an effective IdentityAgent of "none", then the profile's socket, then
// the agent setting, and the context's plain socket only when there is no setting. The first that
// applies returns, so a profile socket is ignored when ssh is configured with "none".
Agent agentOf(const HostProfile& profile, const SSHLaunchPlan::Context& context) {
    Agent agent;
    const auto& resolved = context.resolved;
    const auto identityAgent = resolved ? resolved->identityAgent : std::nullopt;
    if (identityAgent && asciiLowered(*identityAgent) == "none") {
        agent.options = {"-o", "IdentityAgent=none"};
        // The directive repeats what the option says, because the option reaches only this command
        // line: applyEnvironment needs it to drop SSH_AUTH_SOCK and oneShotArguments to add the
        // option again.
        agent.directive = SSHLaunchPlan::AgentDirective::disabled;
        return agent;
    }
    if (profile.agentSocket) {
        agent.environment[SSHAgentSetting::variable] =
            expandingHome(*profile.agentSocket, context.home);
        return agent;
    }
    if (!context.agentSetting) {
        if (context.agentSocket)
            agent.environment[SSHAgentSetting::variable] =
                expandingHome(*context.agentSocket, context.home);
        return agent;
    }
    const Selection selection = context.agentSetting->environmentSelection(context.home);
    switch (selection.kind) {
        // Neither a variable nor a directive is set, so the child keeps whatever SSH_AUTH_SOCK it
        // inherits.
        case Selection::Kind::inherit:
            break;
        case Selection::Kind::socket:
            agent.environment[SSHAgentSetting::variable] = selection.path;
            break;
        case Selection::Kind::corsalisUnavailable:
            // Without an IdentityAgent of its own, or with one that points at SSH_AUTH_SOCK, ssh
            // would silently use the inherited agent in place of the chosen one, so no plan is
            // made. An IdentityAgent naming another socket still works; then only the inherited
            // variable has to go.
            if (!identityAgent || pointsAtInheritedAgent(*identityAgent))
                throw SSHLaunchPlan::Failure(SSHLaunchPlan::FailureCase::corsalisUnavailable);
            agent.directive = SSHLaunchPlan::AgentDirective::removeInherited;
            break;
    }
    return agent;
}

// An empty display name counts as none. The raw destination is the last resort, for a text that
// yields no target.
std::string labelOf(const HostProfile& profile) {
    if (profile.displayName && !profile.displayName->empty()) return *profile.displayName;
    if (auto target = SSHTarget::fromDestination(profile.destination, std::nullopt))
        return target->displayName();
    return profile.destination;
}

// Fills the plan for mosh, which starts ssh itself: port, jumps and agent option travel inside the
// single word "--ssh=". Port 2222 and jumps a and b give "--ssh=ssh -p 2222 -J a,b".
void buildMosh(SSHLaunchPlan& plan, const HostProfile& profile,
               const SSHLaunchPlan::Context& context, const Agent& agent) {
    if (!context.moshPath)
        throw SSHLaunchPlan::Failure(SSHLaunchPlan::FailureCase::moshUnavailable);
    std::vector<std::string> inner{"ssh"};
    inner.insert(inner.end(), agent.options.begin(), agent.options.end());
    if (profile.port) inner.insert(inner.end(), {"-p", std::to_string(*profile.port)});
    if (!profile.jumps.empty()) inner.insert(inner.end(), {"-J", joined(profile.jumps, ",")});
    // Checked word by word before joining, since afterwards a space inside a word could not be
    // told from a separator.
    if (!std::all_of(inner.begin(), inner.end(), isMoshSafeWord))
        throw SSHLaunchPlan::Failure(SSHLaunchPlan::FailureCase::invalid, {moshUnsafeWordSentence});

    plan.arguments = {"mosh"};
    // With "ssh" as the only inner word there is nothing to add, and mosh uses its default.
    if (inner.size() > 1) plan.arguments.push_back("--ssh=" + joined(inner, " "));
    plan.arguments.insert(plan.arguments.end(), {"--", profile.destination});
    // -A attaches to the session when it exists and creates it otherwise, so a new launch returns
    // to the same session.
    if (plan.tmuxSession)
        plan.arguments.insert(plan.arguments.end(),
                              {"tmux", "new-session", "-A", "-s", *plan.tmuxSession});
    plan.executable = *context.moshPath;
    plan.transport = SSHLaunchPlan::Transport::mosh;
    // The profile's wishes for integration and reconnecting have no effect under mosh. Without a
    // control path, oneShotArguments adds no sharing options.
    plan.integration = false;
    plan.autoReconnect = false;
    plan.controlPath = std::nullopt;
}

// Fills the plan for plain ssh. Options come before "--", the destination after it and the remote
// command last; oneShotArguments relies on that order when it reads the vector back.
void buildSSH(SSHLaunchPlan& plan, const HostProfile& profile,
              const SSHLaunchPlan::Context& context, const Agent& agent) {
    const auto& resolved = context.resolved;
    auto& out = plan.arguments;
    out = {"ssh"};
    // ssh keeps the first value it obtains for an option, and the command line precedes the
    // configuration files, so these win over the user's. Three unanswered probes 15 seconds apart
    // end a dead connection after about 45 seconds.
    out.insert(out.end(), std::begin(SSHLaunchPlan::keepAliveOptions),
               std::end(SSHLaunchPlan::keepAliveOptions));
    out.insert(out.end(), agent.options.begin(), agent.options.end());

    if (resolved && resolved->sharesConnections()) {
        // No options are added here, as they would override that configuration. The path is only
        // recorded, so that one-shot commands can join the same connection.
        plan.controlPath = resolved->controlPath;  // the user's own sharing
    } else if (context.multiplex) {
        // ssh itself replaces "%C" with a hash of the connection's details; the plan keeps the
        // text unexpanded.
        const std::string socket = context.controlDirectory + "/%C";
        out.insert(out.end(), {"-o", "ControlMaster=auto", "-o", "ControlPath=" + socket, "-o",
                               SSHLaunchPlan::controlPersist});
        plan.controlPath = socket;
    }

    if (profile.port) out.insert(out.end(), {"-p", std::to_string(*profile.port)});
    if (!profile.jumps.empty()) {
        // -J replaces a configured ProxyJump, so the configured hops are appended to keep them:
        // profile jump a with configured "b,c" gives "-J a,b,c". Without profile jumps no -J is
        // written and ssh follows its configuration.
        std::vector<std::string> jumps = profile.jumps;
        if (resolved)
            for (auto& jump : resolved->proxyJumps()) jumps.push_back(std::move(jump));
        out.insert(out.end(), {"-J", joined(jumps, ",")});
    }
    for (const auto& forward : profile.forwards)
        if (forward.enabled)
            out.insert(out.end(), {std::string(PortForward::flag(forward.kind)), forward.spec});

    std::optional<std::string> command;
    // tmux takes precedence over the bootstrap, and the bootstrap gives way to a RemoteCommand
    // from the user's configuration. integration becomes true only when the bootstrap is really
    // sent.
    if (plan.tmuxSession) {
        command = RemoteShellBootstrap::tmuxCommand(*plan.tmuxSession);
    } else if (profile.remoteIntegration && context.bootstrap &&
               !(resolved && resolved->remoteCommand)) {
        command = context.bootstrap;
        plan.integration = true;
    }
    // Given a remote command, ssh allocates no terminal unless asked, and both tmux and an
    // interactive shell need one.
    if (command) out.push_back("-t");
    out.insert(out.end(), {"--", profile.destination});
    if (command) out.push_back(*command);

    plan.executable = SSHLaunchPlan::sshExecutable;
    plan.transport = SSHLaunchPlan::Transport::ssh;
    plan.autoReconnect = profile.autoReconnect;
}

}  // namespace

SSHLaunchPlan::Failure::Failure(Case failureCase, std::vector<std::string> problems)
    : CaseFailure(failureCase, problems) {
    switch (failureCase) {
        case FailureCase::invalid:
            sentence_ = joined(problems, " ");
            break;
        case FailureCase::moshUnavailable:
            sentence_ =
                "Mosh is not installed on this computer (looked in /usr/bin, /usr/local/bin).";
            break;
        case FailureCase::corsalisUnavailable:
            sentence_ = "The configured Corsalis SSH agent is unavailable.";
            break;
    }
}

SSHLaunchPlan SSHLaunchPlan::make(const HostProfile& profile, const Context& context) {
    if (auto problems = profile.validationMessages(); !problems.empty())
        throw Failure(FailureCase::invalid, std::move(problems));
    // Settled before the transport is looked at: if the agent and mosh are both unavailable, the
    // failure is corsalisUnavailable.
    Agent agent = agentOf(profile, context);

    SSHLaunchPlan plan;
    plan.destination = profile.destination;
    plan.label = labelOf(profile);
    if (profile.persistence == HostProfile::Persistence::tmux)
        plan.tmuxSession = profile.tmuxSession;
    plan.environment = agent.environment;
    plan.environmentLabel = profile.environment;
    plan.agentDirective = agent.directive;
    if (profile.transport == Transport::mosh)
        buildMosh(plan, profile, context, agent);
    else
        buildSSH(plan, profile, context, agent);
    return plan;
}

std::vector<std::string> SSHLaunchPlan::oneShotArguments(
    const std::optional<std::string>& subsystem, const std::vector<std::string>& command) const {
    std::vector<std::string> out{"ssh"};
    out.insert(out.end(), std::begin(keepAliveOptions), std::end(keepAliveOptions));
    // BatchMode=no still lets ssh ask for a password when the configuration says otherwise. -T
    // prevents a terminal, which could alter the bytes of a binary stream such as SFTP.
    out.insert(out.end(), {"-o", "BatchMode=no", "-T"});
    // removeInherited needs no option here; it takes effect through applyEnvironment.
    if (agentDirective == AgentDirective::disabled)
        out.insert(out.end(), {"-o", "IdentityAgent=none"});
    // ControlMaster=auto joins a live connection at this path and otherwise opens one.
    if (controlPath)
        out.insert(out.end(), {"-o", "ControlMaster=auto", "-o", "ControlPath=" + *controlPath,
                               "-o", controlPersist});
    // Port and jumps are read back from the plan's own vector, starting after the program name.
    // The scan stops at "--" because a remote command behind it may hold words that look like
    // options.
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& word = arguments[i];
        if (word == "--") break;
        if ((word == "-p" || word == "-J") && i + 1 < arguments.size()) {
            out.insert(out.end(), {word, arguments[i + 1]});
            ++i;
        }
    }
    // command is ignored when a subsystem is given. Otherwise ssh joins its words with spaces for
    // the remote shell to parse, so the caller must quote them.
    if (subsystem) {
        out.insert(out.end(), {"-s", "--", destination, *subsystem});
    } else {
        out.insert(out.end(), {"--", destination});
        out.insert(out.end(), command.begin(), command.end());
    }
    return out;
}

void SSHLaunchPlan::applyEnvironment(Environment& env) const {
    // Erasing comes before merging, or a socket set by the plan would be lost.
    if (agentDirective) env.erase(SSHAgentSetting::variable);
    for (const auto& [key, value] : environment) env[key] = value;
}

}  // namespace OmbryLibrary

// Agrees with the defaulted ==: equal plans give equal hashes. A field added to the plan but not
// here only causes more collisions.
std::size_t std::hash<OmbryLibrary::SSHLaunchPlan>::operator()(
    const OmbryLibrary::SSHLaunchPlan& plan) const noexcept {
    using OmbryLibrary::hashCombine;
    const std::hash<std::string> text;
    // The leading 1 or 0 keeps an absent text apart from an empty one.
    const auto optionalText = [&](std::size_t& seed, const std::optional<std::string>& value) {
        hashCombine(seed, value ? 1 : 0);
        if (value) hashCombine(seed, text(*value));
    };
    std::size_t seed = text(plan.executable);
    // Mixing in the count first marks where the arguments end and the environment begins.
    hashCombine(seed, plan.arguments.size());
    for (const auto& argument : plan.arguments) hashCombine(seed, text(argument));
    hashCombine(seed, plan.environment.size());
    for (const auto& [key, value] : plan.environment) {
        hashCombine(seed, text(key));
        hashCombine(seed, text(value));
    }
    hashCombine(seed, text(plan.destination));
    hashCombine(seed, text(plan.label));
    hashCombine(seed, static_cast<std::size_t>(plan.transport));
    hashCombine(seed, plan.integration ? 1 : 0);
    optionalText(seed, plan.tmuxSession);
    hashCombine(seed, plan.autoReconnect ? 1 : 0);
    optionalText(seed, plan.controlPath);
    hashCombine(seed, static_cast<std::size_t>(plan.environmentLabel.kind()));
    hashCombine(seed, text(plan.environmentLabel.label()));
    hashCombine(seed, text(plan.environmentLabel.customColor()));
    // Shifted by one so that absent is 0, disabled 1 and removeInherited 2.
    hashCombine(seed, plan.agentDirective ? 1 + static_cast<std::size_t>(*plan.agentDirective) : 0);
    return seed;
}
