// CommandRisk's rules for tools judged by subcommand: container engines, cluster tools,
// Homebrew, and language package and project tools. One reason per command.
#include <string>

#include "OmbryLibrary/safety/ArgumentTests.h"
#include "OmbryLibrary/safety/CommandRisk.h"

namespace OmbryLibrary {

namespace {

using namespace ArgumentTests;
using Arguments = CommandRisk::Arguments;
using L = RiskLevel;
using F = RiskFlag;

}  // namespace

// Returns at the first list that matches: reads, removals, network use, then the rest. Because
// reads come first, p1 "image" with p2 "ls" is settled before the removal words are tried.
RiskAssessment CommandRisk::assessContainerTool(std::string_view name, Arguments arguments) {
    const auto p1 = positional(arguments, 0);
    const auto p2 = positional(arguments, 1);
    if (isPresentAndOneOf(p1, {"ps", "images", "logs", "inspect", "version", "info", "stats", "top",
                     "history", "port", "diff", "events", "search"}) ||
        (isPresentAndOneOf(p1, {"image", "container", "volume", "network", "context", "compose"}) &&
         isPresentAndOneOf(p2, {"ls", "list", "inspect", "ps", "logs", "config", "top", "images"}))) {
        return RiskAssessment(L::readOnly, {}, joined({name, p1, "reads"}));
    }
    // p2 counts whatever p1 is, which catches nested forms such as "compose" with "down" or
    // "volume" with "prune".
    if (isPresentAndOneOf(p1, {"rm", "rmi", "kill", "prune"}) || isPresentAndOneOf(p2, {"rm", "prune", "kill", "down"}) ||
        (p1 == "system" && p2 == "prune")) {
        return RiskAssessment(L::destructive, {}, joined({name, p1, p2, "removes containers, images or data"}));
    }
    if (isPresentAndOneOf(p1, {"pull", "push", "login", "build"})) {
        return RiskAssessment(L::write, {F::network}, joined({name, p1, "uses the network"}));
    }
    // An empty p1 is unequal to both words, so a tool named without a subcommand also ends here as
    // a write.
    if (p1 != "run" && p1 != "exec") {
        return RiskAssessment(L::write, {}, joined({name, p1, "changes containers"}));
    }
    // Reached for run and exec. The flag is looked for in the whole argument list and is added to
    // the assessment; the level remains L::write.
    const RiskFlags flags = contains(arguments, "--privileged") ? RiskFlags{F::privileged}
                                                                : RiskFlags{};
    return RiskAssessment(L::write, flags, joined({name, p1, "runs a container"}));
}

// The subcommand alone decides, and each outcome carries F::network, reads included. One found in
// neither list, such as "apply", or a missing one, is rated as a write.
RiskAssessment CommandRisk::assessClusterTool(std::string_view name, Arguments arguments) {
    const auto s = subcommand(arguments);
    if (isPresentAndOneOf(s, {"get", "describe", "logs", "top", "explain", "version", "api-resources",
                    "config", "status", "list", "history", "show", "template"})) {
        return RiskAssessment(L::readOnly, {F::network}, joined({name, "reads the cluster"}));
    }
    if (isPresentAndOneOf(s, {"delete", "drain", "uninstall", "rollback"})) {
        return RiskAssessment(L::destructive, {F::network}, joined({name, s, "removes resources"}));
    }
    return RiskAssessment(L::write, {F::network}, joined({name, "changes the cluster"}));
}

// Unlike the cluster rules, reads and removals carry no network flag here.
RiskAssessment CommandRisk::assessHomebrew(Arguments arguments) {
    const auto s = subcommand(arguments);
    if (isPresentAndOneOf(s, {"list", "ls", "info", "search", "deps", "uses", "leaves", "outdated", "config",
                    "doctor", "home", "desc", "log"})) {
        return RiskAssessment(L::readOnly, {}, "brew reads");
    }
    if (isPresentAndOneOf(s, {"uninstall", "remove", "rm", "cleanup", "autoremove", "untap"})) {
        return RiskAssessment(L::destructive, {}, joined({"brew", s, "removes software"}));
    }
    // The fallback for whatever the two lists leave, such as "install" or "upgrade"; an unknown
    // subcommand is thus rated as a write that uses the network.
    return RiskAssessment(L::write, {F::network}, joined({"brew", s, "installs or updates software"}));
}

// The caller supplies the subcommand s; the arguments are consulted for "config" alone. The tests
// run from reads to removals to downloads, and the first match returns.
RiskAssessment CommandRisk::assessPackageTool(std::string_view name,
                                              std::optional<std::string_view> s,
                                              Arguments arguments) {
    // "config" with "get" is a read. With "set" among the arguments it is not, and since "config"
    // is in no later list it ends as a write.
    const bool reads =
        isPresentAndOneOf(s, {"version", "help", "list", "ls", "show", "info", "view", "outdated", "why",
                    "freeze", "search", "audit", "env", "doctor", "tree"}) ||
        (s == "config" && !containsAny(arguments, {"set", "delete", "edit"}));
    if (reads) return RiskAssessment(L::readOnly, {}, joined({name, s, "reads"}));
    // The subcommand is judged without the word after it, so any form of "cache" counts as
    // destructive.
    if (isPresentAndOneOf(s, {"uninstall", "remove", "rm", "un", "unlink", "prune", "clean", "cache"})) {
        return RiskAssessment(L::destructive, {}, joined({name, s, "removes packages or caches"}));
    }
    // For pipx, whatever is neither a read nor a removal lands here, so "run" gets the network
    // flag; for another name "run" falls through to the last line.
    if (name == "pipx" ||
        isPresentAndOneOf(s, {"install", "i", "add", "update", "upgrade", "up", "ci", "sync", "fetch",
                    "resolve", "get", "publish", "login", "download", "dlx", "x", "exec", "npx",
                    "create", "init"})) {
        return RiskAssessment(L::write, {F::network}, joined({name, s, "installs or downloads code"}));
    }
    // Also the result for an unknown or missing subcommand: a write with no flags.
    return RiskAssessment(L::write, {}, joined({name, s, "runs project scripts"}));
}

}  // namespace OmbryLibrary
