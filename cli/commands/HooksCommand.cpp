// The hooks command: planning, reviewing and applying the installer's changes.
#include "cli/commands/HooksCommand.h"

#include <chrono>
#include <optional>
#include <system_error>

#include "OmbryLibrary/agent/AuditLog.h"
#include "OmbryLibrary/agent/HookInstaller.h"

namespace OmbryCLI {
namespace {

using OmbryLibrary::AuditLog;
using OmbryLibrary::HookInstaller;
using Target = HookInstaller::Target;

// Works through the Claude Code and Codex settings files, showing for each its status and the
// difference the action would make, and writing only once that is agreed to. run reads the
// arguments and calls runTarget per target; runTarget reads the file, plans, asks, applies and
// then records the change, in that order. The plan action stops after the difference. Errors are
// caught per target, so trouble with one settings file does not keep the other from being handled.
enum class Action { plan, install, remove };

std::string statusText(const HookInstaller::Status& status) {
    using Case = HookInstaller::Status::Case;
    switch (status.statusCase) {
        case Case::installed: return "installed";
        case Case::notInstalled: return "not installed";
        case Case::conflict: return status.text;
        case Case::unreadable: return "unreadable (" + status.text + ")";
        case Case::partial: {
            std::string text = "partly installed, missing:";
            // Each name brings its own leading space, so missing events A and B read "partly
            // installed, missing: A B".
            for (const auto& event : status.missingEvents) text += " " + event;
            return text;
        }
    }
    // Reached only by a status value that no case above matches; the status line then ends after
    // its colon.
    return {};
}

// The user's answer to the review: only "y" or "yes" applies.
bool confirmed(ToolContext& context, const std::filesystem::path& file) {
    context.output << "Write these changes to " << file.string() << "? [y/N] " << std::flush;
    std::string answer;
    // End of input counts as a no, so a run without a terminal or --yes writes nothing.
    if (!std::getline(context.input, answer)) return false;
    return answer == "y" || answer == "Y" || answer == "yes";
}

void audit(Action action, Target target, const std::filesystem::path& file) {
    AuditLog::Record record;
    record.time = std::chrono::system_clock::now();
    // Everything but install is recorded as a removal. That holds because runTarget returns for
    // plan before it gets to the audit.
    record.kind = action == Action::install ? AuditLog::Record::Kind::hookInstalled
                                            : AuditLog::Record::Kind::hookRemoved;
    record.actor = "ombry";
    record.tool = std::string(HookInstaller::rawValue(target));
    record.detail = file.string();
    AuditLog::shared().append(record);
}

// One target: throws HookInstaller::Failure or the system's file error.
int runTarget(Action action, Target target, const std::filesystem::path& home, bool yes,
              ToolContext& context) {
    const auto file = HookInstaller::settingsURL(target, home);
    // Read once: the status and the plan both come from this text, so the difference shown belongs
    // to the status printed above it.
    const auto text = HookInstaller::readSettings(file);
    context.output << HookInstaller::displayName(target) << " (" << file.string()
                   << "): " << statusText(HookInstaller::status(target, text)) << "\n";
    // The plan action takes the installation branch, so it previews exactly what install would
    // propose.
    const auto plan = action == Action::remove ? HookInstaller::planRemoval(target, text)
                                               : HookInstaller::planInstall(target, text);
    // Tested before the question, so installing what is already in place succeeds without a
    // prompt, a backup or an audit record.
    if (plan.before == plan.after) {
        context.output << "No change.\n";
        return ExitStatus::succeeded;
    }
    context.output << plan.diff << "\n";
    if (action == Action::plan) return ExitStatus::succeeded;
    // With --yes the question is not even printed. Declining gives status 1, which lets a script
    // tell it from a finished change.
    if (!yes && !confirmed(context, file)) {
        context.output << "Nothing was written.\n";
        return ExitStatus::failed;
    }
    // When this throws, the audit record and the closing messages are skipped, so the log holds
    // only changes that went through.
    const auto backup = HookInstaller::apply(plan, file, std::chrono::system_clock::now());
    audit(action, target, file);
    if (backup) context.output << "The previous file is kept as " << backup->string() << ".\n";
    context.output << (action == Action::install ? "Installed.\n" : "Removed.\n");
    return ExitStatus::succeeded;
}

}  // namespace

int HooksCommand::run(const std::vector<std::string>& arguments, ToolContext& context) {
    const auto usage = [&] {
        context.errors << usageLine << "\n";
        return ExitStatus::usage;
    };
    std::optional<Action> action;
    std::optional<Target> only;
    bool yes = false;
    // --yes may stand anywhere, but the action must precede the target, and a second action or
    // target falls through to the usage error. "install claude -y" is accepted; "claude install"
    // is not.
    for (const auto& argument : arguments) {
        if (argument == "--yes" || argument == "-y") yes = true;
        else if (!action && argument == "plan") action = Action::plan;
        else if (!action && argument == "install") action = Action::install;
        else if (!action && argument == "remove") action = Action::remove;
        else if (action && !only && argument == "claude") only = Target::claudeCode;
        else if (action && !only && argument == "codex") only = Target::codex;
        else return usage();
    }
    if (!action) return usage();
    const std::string home = context.variable("HOME");
    if (home.empty()) {
        context.errors << "ombry hooks: HOME is not set, so the settings files cannot be found.\n";
        return ExitStatus::failed;
    }
    int status = ExitStatus::succeeded;
    for (const Target target : HookInstaller::allTargets) {
        // Without a named target both files are handled; a failure in either makes the final
        // status 1.
        if (only && *only != target) continue;
        try {
            if (runTarget(*action, target, home, yes, context) != ExitStatus::succeeded)
                status = ExitStatus::failed;
        } catch (const HookInstaller::Failure& failure) {
            context.errors << "ombry hooks: " << HookInstaller::displayName(target) << ": "
                           << failure.what() << "\n";
            status = ExitStatus::failed;
        } catch (const std::exception& error) {  // a file error of the system
            context.errors << "ombry hooks: " << HookInstaller::displayName(target) << ": "
                           << error.what() << ".\n";
            status = ExitStatus::failed;
        }
    }
    return status;
}

}  // namespace OmbryCLI
