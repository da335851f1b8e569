// The launch plan of a shell and the recognition of shells by name.
#include <array>
#include <utility>

#include "TermShell/integration/ShellIntegration.h"
#include "TermShell/text/ShellText.h"

namespace TermShell::ShellIntegration {

namespace {

// Both lookups below scan this table, so a new shell needs a row here to have a name in either
// direction. The size is spelled out: one row too few would leave a zeroed pair whose empty name
// matches an empty raw value.
constexpr std::array<std::pair<Shell, std::string_view>, 5> rawValues{{
    {Shell::zsh, "zsh"},
    {Shell::bash, "bash"},
    {Shell::fish, "fish"},
    {Shell::nushell, "nushell"},
    {Shell::other, "other"},
}};

std::string lastComponent(std::string_view path) {
    const auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// A string_view does not turn into a std::string implicitly, so names are converted here before
// they serve as map keys.
std::string key(std::string_view name) {
    return std::string(name);
}

// argv[0] of a login shell: the name after a dash.
std::string loginArgument(std::string_view name) {
    // Parentheses matter: with braces the 1 would become a character of its own in front of the
    // dash.
    std::string argument(1, '-');
    argument.append(name);
    return argument;
}

// fish and nushell find their vendor files through XDG_DATA_DIRS, ours first.
void prependDataDirectory(Environment& env, const Environment& given, const std::string& dir) {
    // When the variable is unset the default list has to be written out, since setting
    // XDG_DATA_DIRS replaces the defaults a program would fall back on.
    const auto old = given.find(key("XDG_DATA_DIRS"));
    env[key("XDG_DATA_DIRS")] = std::string(dir).append(":").append(
        old != given.end() ? std::string_view(old->second) : defaultDataDirs);
}

}  // namespace

std::string_view rawValue(Shell shell) {
    for (const auto& [value, raw] : rawValues) {
        if (value == shell) return raw;
    }
    return "other";
}

std::optional<Shell> shellFromRawValue(std::string_view raw) {
    for (const auto& [value, name] : rawValues) {
        if (name == raw) return value;
    }
    return std::nullopt;
}

// Goes by the file name alone: /usr/bin/nu gives nushell, although the raw value is "nushell", and
// a name such as bash-5 gives other.
Shell shell(std::string_view executable) {
    const std::string name = lastComponent(executable);
    if (name == "zsh") return Shell::zsh;
    if (name == "bash") return Shell::bash;
    if (name == "fish") return Shell::fish;
    if (name == "nu") return Shell::nushell;
    return Shell::other;
}

LaunchPlan launchPlan(const std::string& executable, const Environment& environment, bool enabled,
                      const std::optional<std::string>& reportingID) {
    return launchPlan(executable, environment, enabled, reportingID, resourceDirectory());
}

LaunchPlan launchPlan(const std::string& executable, const Environment& environment, bool enabled,
                      const std::optional<std::string>& reportingID,
                      const std::optional<std::filesystem::path>& scripts) {
    LaunchPlan plan;
    plan.executable = executable;
    plan.shell = shell(executable);
    const std::string name = lastComponent(executable);

    Environment env = environment;
    // Removed before the early return, so that an ID or socket inherited from an enclosing shell
    // reaches no plan. The zsh branch may set the report ID again.
    env.erase(key(reportIDVariable));
    env.erase(key(editSocketVariable));

    // Exactly "0" switches integration off; an unset, empty or "false" value leaves it on.
    const auto integrationSwitch = environment.find(key(switchVariable));
    const bool wanted =
        enabled && !(integrationSwitch != environment.end() && integrationSwitch->second == "0");
    if (!wanted || !scripts) {
        plan.arguments = {loginArgument(name)};
        plan.environment = std::move(env);
        return plan;
    }

    const std::string dir = scripts->string();
    env[key(directoryVariable)] = dir;
    switch (plan.shell) {
        case Shell::zsh: {
            if (reportingID && ShellText::isReportingID(*reportingID)) {
                env[key(reportIDVariable)] = *reportingID;
            }
            // Read before ZDOTDIR is pointed at our scripts. The given value is kept in a second
            // variable; without one, a leftover copy is erased so that it cannot pass for the
            // current value.
            const auto zdotdir = environment.find("ZDOTDIR");
            if (zdotdir != environment.end()) {
                env[key(originalZdotdirVariable)] = zdotdir->second;
            } else {
                env.erase(key(originalZdotdirVariable));
            }
            env["ZDOTDIR"] = dir + "/zsh";
            plan.arguments = {"-zsh"};
            plan.integrated = true;
            break;
        }
        case Shell::bash:
            // bash reads --rcfile only as an interactive non-login shell, so argv[0] gets no dash
            // and this variable marks the login instead.
            env.insert_or_assign(key(bashLoginVariable), std::string(1, '1'));
            plan.arguments = {"bash", "--rcfile", dir + "/bash/ombry.bash", "-i"};
            plan.integrated = true;
            break;
        case Shell::fish:
            prependDataDirectory(env, environment, dir);
            plan.arguments = {"-fish"};
            plan.integrated = true;
            break;
        case Shell::nushell:
            prependDataDirectory(env, environment, dir);
            plan.arguments = {"nu", "--login"};
            plan.integrated = true;
            break;
        case Shell::other:
            plan.arguments = {loginArgument(name)};
            break;
    }
    plan.environment = std::move(env);
    return plan;
}

}  // namespace TermShell::ShellIntegration
