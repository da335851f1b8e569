// Dispatching to the commands and their help.
#include "cli/commands/ToolCommands.h"

#include <array>
#include <functional>

#include "cli/commands/DoctorCommand.h"
#include "cli/commands/EditCommand.h"
#include "cli/commands/HookCommand.h"
#include "cli/commands/HooksCommand.h"
#include "cli/commands/SSHCommand.h"

namespace OmbryCLI {
namespace {

// Finds the command named by the first argument in a fixed table and runs it with the remaining
// arguments, or prints help. The table drives both the dispatch and the help texts, so a command
// added there shows up in both. Help is settled before a command runs, so the commands never see a
// lone help request, except for ssh, which keeps some of them for itself.
struct Command {
    const char* name;
    const char* usage;
    const char* help;
    std::function<int(const std::vector<std::string>&, ToolContext&)> run;
};

const std::array<Command, 5>& commands() {
    // Built on the first call and shared afterwards. The size must match the entries: a sixth
    // entry does not compile until it is raised, and a missing one would leave a null name for the
    // lookup to compare with.
    static const std::array<Command, 5> table = {{
        {"edit", "ombry edit [-w|--wait] [+line] file[:line[:column]]...",
         "Opens the files in Ombry's editor. With --wait, returns when each is saved or closed\n"
         "(EDITOR and VISUAL in Ombry's shells are \"ombry edit --wait\").",
         [](const std::vector<std::string>& arguments, ToolContext& context) {
             // edit takes only the parts of the context it needs, so it is adapted here; the other
             // commands take the whole context and are stored directly.
             return EditCommand::run(arguments, context.environment, context.currentDirectory,
                                     context.errors);
         }},
        // The usage lines of the commands without their "usage: ".
        {"hook", HookCommand::usageLine + 7,
         "Reports a coding agent's hook event to Ombry: Claude Code's payload on standard input,\n"
         "Codex's notify payload as the argument. Installed by \"ombry hooks install\".",
         HookCommand::run},
        {"hooks", HooksCommand::usageLine + 7,
         "Shows, installs or removes the hook entries of Claude Code (~/.claude/settings.json) and\n"
         "Codex (~/.codex/config.toml). Every change is shown first and written only after you\n"
         "confirm it (or with --yes); the previous file is kept as a backup.",
         HooksCommand::run},
        {"ssh", "ombry ssh [ssh arguments]...",
         "Runs ssh. With \"Also for ssh typed in Ombry shells\" on, an interactive connection\n"
         "brings Ombry's shell integration to the remote shell.",
         SSHCommand::run},
        {"doctor", DoctorCommand::usageLine + 7,
         "Checks the environment the tool runs in; nothing is connected to and no value is shown.",
         DoctorCommand::run},
    }};
    return table;
}

bool isHelp(const std::string& argument) {
    // The bare word counts too, so "ombry edit help" prints the help text; a file of that name can
    // be given as ./help.
    return argument == "--help" || argument == "-h" || argument == "help";
}

void printHelp(std::ostream& out) {
    out << "usage: ombry COMMAND [ARGUMENTS]...\n\nCommands:\n";
    for (const auto& command : commands()) out << "  " << command.usage << "\n";
    out << "\n\"ombry COMMAND --help\" describes a command.\n";
}

}  // namespace

int ToolCommands::run(const std::vector<std::string>& arguments, ToolContext& context) {
    // A bare "ombry" is a usage error on the error stream with status 2, while "ombry --help"
    // prints to standard output with status 0.
    if (arguments.empty()) {
        context.errors << "usage: ombry COMMAND [ARGUMENTS]... (\"ombry --help\" lists the commands)\n";
        return ExitStatus::usage;
    }
    if (isHelp(arguments.front())) {
        printHelp(context.output);
        return ExitStatus::succeeded;
    }
    for (const auto& command : commands()) {
        if (arguments.front() != command.name) continue;
        const std::vector<std::string> rest(arguments.begin() + 1, arguments.end());
        // ssh passes every other argument on, its own -h included.
        const bool passesArguments = std::string_view(command.name) == "ssh";
        // Help is recognised only as the sole argument. "ombry hooks -h" prints help, "ombry ssh
        // -h" starts ssh with -h, and "ombry edit --help notes.txt" goes to the edit command's own
        // parser.
        if (rest.size() == 1 && (passesArguments ? rest.front() == "--help" : isHelp(rest.front()))) {
            context.output << "usage: " << command.usage << "\n\n" << command.help << "\n";
            return ExitStatus::succeeded;
        }
        return command.run(rest, context);
    }
    context.errors << "ombry: unknown command \"" << arguments.front()
                   << "\" (\"ombry --help\" lists the commands)\n";
    return ExitStatus::usage;
}

}  // namespace OmbryCLI
