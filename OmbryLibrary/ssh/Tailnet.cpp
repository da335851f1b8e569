// Finding and running the tailscale program.
#include "OmbryLibrary/ssh/Tailnet.h"

#include <sys/stat.h>
#include <unistd.h>

namespace OmbryLibrary {
namespace {

bool isExecutableFile(const std::string& path) {
    struct stat info {};
    // The regular-file test is needed because X_OK also succeeds for a folder that may be
    // searched.
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

Tailnet::Failure Tailnet::Failure::notRunning(const std::string& state) {
    // The payload keeps the state as given, even when empty; only the sentence replaces an empty
    // one with "unknown state".
    return Failure(Case::notRunning, state,
                   "Tailscale is not connected (" + (state.empty() ? std::string("unknown state") : state) + ").");
}

Tailnet::Failure Tailnet::Failure::unreadable(const std::string& reason) {
    return Failure(Case::unreadable, reason, "Could not read Tailscale status: " + reason);
}

Tailnet::Failure Tailnet::Failure::notInstalled() { return Failure(Case::notInstalled, {}, "Tailscale is not installed."); }

const std::vector<std::string>& Tailnet::candidatePaths() {
    static const std::vector<std::string> paths{"/usr/bin/tailscale", "/usr/local/bin/tailscale"};
    return paths;
}

std::optional<std::string> Tailnet::cliPath(const std::function<bool(const std::string&)>& isExecutable,
                                            const std::vector<std::string>& candidates) {
    // The order of candidates is the preference: the first executable one wins, so /usr/bin comes
    // before /usr/local/bin by default.
    for (const auto& candidate : candidates)
        if (isExecutable(candidate)) return candidate;
    return std::nullopt;
}

ProcessRunner::Environment Tailnet::cliEnvironment(ProcessRunner::Environment environment) {
    // Replaces a value inherited from the environment, where a plain insert would keep it.
    environment.insert_or_assign("TAILSCALE_BE_CLI", "1");
    return environment;
}

Bytes Tailnet::run(const std::string& program, const std::vector<std::string>& arguments, double timeout) {
    ProcessRunner::Completion completion;
    try {
        completion = ProcessRunner::runBlockingWithEnding(
            program, arguments, cliEnvironment(ProcessRunner::currentEnvironment()), std::nullopt, timeout);
    } catch (const ProcessRunner::Failure& failure) {
        // Start failures are turned into this type's own Failure, so callers of run have one kind
        // to handle here.
        throw Failure::unreadable(failure.text());
    }
    // Output cut short by the time-out is not trusted either.
    if (completion.endedBySignal || completion.output.timedOut) throw Failure::unreadable("timed out");
    // A non-zero exit status alone is not refused: if something was printed, statusBlocking goes
    // on to decode it and judges by the backend state.
    if (completion.output.stdout.empty())
        throw Failure::unreadable("exit status " + std::to_string(completion.output.status));
    // A member of a local is not moved implicitly on return, so without std::move the bytes would
    // be copied.
    return std::move(completion.output.stdout);
}

Tailnet::Status Tailnet::statusBlocking(double timeout, const std::vector<std::string>& candidates) {
    const auto program = cliPath(isExecutableFile, candidates);
    if (!program) throw Failure::notInstalled();
    // decodeStatus accepts any backend state, so the running test has to follow it here; the
    // refused state travels in the failure.
    auto status = decodeStatus(run(*program, {"status", "--json"}, timeout));
    if (!status.isRunning()) throw Failure::notRunning(status.backendState);
    return status;
}

void Tailnet::status(double timeout, std::shared_ptr<OmbryDispatch::SerialQueue> queue,
                     std::function<void(AsyncResult<Status>)> completion, std::vector<std::string> candidates) {
    // The task owns its copy of the candidates, so it does not depend on the caller's list while
    // it runs detached.
    runDetached<Status>([timeout, candidates = std::move(candidates)] { return statusBlocking(timeout, candidates); },
                        std::move(queue), std::move(completion));
}

}  // namespace OmbryLibrary
