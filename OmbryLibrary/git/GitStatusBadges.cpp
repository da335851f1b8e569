// The local git runs and the remote command of the status badges.
#include "OmbryLibrary/git/GitStatusBadges.h"

#include "OmbryLibrary/process/LossyText.h"
#include "OmbryLibrary/process/ProcessRunner.h"
#include "OmbryLibrary/sftp/RemoteQuote.h"
#include "ai-core/base/UnicodeText.h"

namespace OmbryLibrary::GitStatusBadges {
namespace {

// Both runs keep the repository's fsmonitor hook from running.
constexpr const char* noMonitor = "core.fsmonitor=false";

// Output counts only from a run that ended normally with status 0, in time and within the limit; a
// cut-off status would otherwise pass for a complete one.
std::optional<ProcessRunner::Output> runGit(const LocalRun& run, std::vector<std::string> arguments,
                                            double timeout, std::size_t limit) {
    try {
        auto ended = ProcessRunner::runBlockingWithEnding(run.executable, arguments, std::nullopt,
                                                          std::nullopt, timeout, limit);
        const auto& output = ended.output;
        if (ended.endedBySignal || output.status != 0 || output.timedOut || output.overflowed)
            return std::nullopt;
        return std::move(ended.output);
    } catch (const ProcessRunner::Failure&) {
        return std::nullopt;
    }
}

}  // namespace

std::optional<Repository> local(const std::string& directory, const LocalRun& run) {
    // Outside a repository git exits with an error here, so the status run is not started.
    const auto root =
        runGit(run, {"-c", noMonitor, "-C", directory, "rev-parse", "--show-toplevel"},
               run.rootTimeout, maximumRootBytes);
    if (!root) return std::nullopt;
    const std::string text = root->text();
    Repository repository{std::string(VarekAICore::trimWhitespaceAndNewlines(text)), {}};
    // With -z, paths come unquoted and end in NUL, as parsePorcelain() expects. "normal" reports a
    // wholly untracked folder as one entry instead of listing its files. Empty output is a valid
    // result: nothing has changed.
    const auto status = runGit(run,
                               {"-c", noMonitor, "-C", directory, "status", "--porcelain=v2", "-z",
                                "--untracked-files=normal"},
                               run.statusTimeout, run.statusLimit);
    if (!status) return std::nullopt;
    repository.statuses = parsePorcelain(status->stdout);
    return repository;
}

// The folder reaches the script as $0, the first argument after the -c text, so its characters are
// never parsed as script. Both parts are quoted because the remote shell parses the joined line
// once before sh starts. The && skips the status when the root query fails.
std::vector<std::string> remoteCommand(const std::string& directory) {
    const std::string script =
        "git -c core.fsmonitor=false -C \"$0\" rev-parse --show-toplevel && "
        "git -c core.fsmonitor=false -C \"$0\" status --porcelain=v2 -z --untracked-files=normal";
    return {"sh", "-c", RemoteQuote::singleQuoted(script), RemoteQuote::singleQuoted(directory)};
}

std::optional<Repository> parseRemoteOutput(std::span<const std::uint8_t> output) {
    const std::string_view bytes(reinterpret_cast<const char*>(output.data()), output.size());
    // The first newline ends the root; later ones can belong to file names, since status records
    // end in NUL. "/r\n? a\0" gives root "/r" and the untracked path "a".
    const auto newline = bytes.find('\n');
    if (newline == std::string_view::npos) return std::nullopt;
    std::string root = lossyUTF8(bytes.substr(0, newline));
    // A first line that is not an absolute path, such as a greeting printed by the login shell,
    // gives no result instead of a false root.
    if (!root.starts_with('/')) return std::nullopt;
    return Repository{std::move(root), parsePorcelain(output.subspan(newline + 1))};
}

}  // namespace OmbryLibrary::GitStatusBadges
