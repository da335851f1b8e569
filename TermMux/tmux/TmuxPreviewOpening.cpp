/*
 * Turns a preview plan into a transport: transport() reads the current process environment,
 * environment() filters it through isKept() as an allow list, and the plan's own changes are laid
 * on top. An inherited variable outside the list does not get through the filter.
 */
#include "TermMux/tmux/TmuxPreviewOpening.h"

#include <array>
#include <string_view>
#include <vector>

#include "OmbryLibrary/process/ProcessRunner.h"

namespace TermMux::TmuxPreviewOpening {
namespace {

constexpr std::array<std::string_view, 7> keptKeys = {"HOME",   "USER", "LOGNAME",      "PATH",
                                                      "TMPDIR", "LANG", "SSH_AUTH_SOCK"};

bool isKept(const std::string& key) {
    if (key.starts_with("LC_")) return true;
    for (const auto kept : keptKeys) {
        if (key == kept) return true;
    }
    return false;
}

}  // namespace

Environment environment(const Environment& processEnvironment,
                        const OmbryLibrary::SSHTmuxPreviewPlan& plan) {
    Environment result;
    for (const auto& [key, value] : processEnvironment) {
        if (isKept(key)) result.emplace(key, value);
    }
    // Set after the filter, which does not keep TERM, and before the plan, so the plan's changes
    // come last.
    result["TERM"] = "xterm-256color";
    plan.applyEnvironment(result);
    return result;
}

std::shared_ptr<Transport> transport(const OmbryLibrary::SSHTmuxPreviewPlan& plan) {
    // The plan's vector starts with the program's name; the transport adds the path itself.
    std::vector<std::string> arguments;
    // An empty vector has no second element to start from and gives no arguments; {"ssh", "-T",
    // "host"} gives {"-T", "host"}.
    if (!plan.arguments.empty()) arguments.assign(plan.arguments.begin() + 1, plan.arguments.end());
    return Transport::create(plan.executable, std::move(arguments),
                             environment(OmbryLibrary::ProcessRunner::currentEnvironment(), plan));
}

}  // namespace TermMux::TmuxPreviewOpening
