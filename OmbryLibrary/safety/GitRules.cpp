// CommandRisk::assessGit: git judged from its arguments alone, one reason per command.
#include <string>

#include "OmbryLibrary/safety/ArgumentTests.h"
#include "OmbryLibrary/safety/CommandRisk.h"

namespace OmbryLibrary {

namespace {

using namespace ArgumentTests;
using Arguments = CommandRisk::Arguments;
using L = RiskLevel;
using F = RiskFlag;

bool hasPositional(Arguments r) { return positionalCount(r) > 0; }

// Paths given to either command overwrite files, while a branch name given to checkout only
// switches. restore has no branch form, so one argument is enough to make it destructive.
RiskAssessment checkoutRule(const std::string& s, Arguments r) {
    const bool restore = s == "restore";
    // A -- counts when something follows it: -- notes.txt discards edits to that file, while main
    // -- names no path. The contains test also proves that r is not empty before back() is read.
    const bool discards =
        contains(r, ".") || (contains(r, "--") && r.back() != "--") || hasShortLetter(r, 'f') ||
        (restore && containsAny(r, {"--force", "--worktree", "-W", "--staged"})) ||
        (restore && !r.empty());
    if (discards) return RiskAssessment(L::destructive, {}, "git " + s + " discards local changes");
    return RiskAssessment(L::write, {}, "git " + s + " switches the working tree");
}

// The first matching test returns, so the order of tests is part of each rule: one argument list
// can satisfy several of them.
RiskAssessment subcommandRule(const std::string& s, Arguments r) {
    // front() on an empty span is undefined, so a subcommand standing alone gets an empty r0.
    const std::string r0 = r.empty() ? std::string() : r.front();
    if (isOneOf(s, {"status", "log", "diff", "show", "blame", "shortlog", "describe", "rev-parse",
                    "rev-list", "ls-files", "ls-tree", "cat-file", "grep", "whatchanged",
                    "show-ref", "for-each-ref", "name-rev", "merge-base", "help", "version",
                    "count-objects", "check-ignore"})) {
        return RiskAssessment(L::readOnly, {}, "git " + s + " reads");
    }
    if (s == "reflog") {
        // The reflog is what still finds commits no branch points to, so losing its entries ranks
        // as destructive although no file changes.
        if (!r.empty() && isOneOf(r0, {"expire", "delete"})) {
            return RiskAssessment(L::destructive, {}, "git reflog " + r0 + " drops history");
        }
        return RiskAssessment(L::readOnly, {}, "git " + s + " reads");
    }
    if (s == "branch") {
        // This has to precede the next test, which -d -f also passes and which would rate it as
        // write. Plain -d stays there because git refuses to delete an unmerged branch with it.
        if (hasShortLetter(r, 'D') || (hasShortLetter(r, 'd') && hasShortLetter(r, 'f'))) {
            return RiskAssessment(L::destructive, {}, "git branch -D deletes a branch");
        }
        if (hasShortLetter(r, 'd') || hasShortLetter(r, 'm') || hasShortLetter(r, 'M') ||
            containsAny(r, {"--delete", "--move", "-c", "-C"}) || hasPositional(r)) {
            return RiskAssessment(L::write, {}, "git branch changes branches");
        }
        return RiskAssessment(L::readOnly, {}, "git branch lists");
    }
    if (s == "tag") {
        // Deletion is tested before positionals: in -d v1 the tag name would otherwise read as
        // creating v1.
        if (hasShortLetter(r, 'd') || contains(r, "--delete")) {
            return RiskAssessment(L::destructive, {}, "git tag -d deletes a tag");
        }
        if (hasPositional(r)) return RiskAssessment(L::write, {}, "git tag creates a tag");
        return RiskAssessment(L::readOnly, {}, "git tag lists");
    }
    if (s == "remote") {
        if (!r.empty() && isOneOf(r0, {"remove", "rm", "set-url", "add", "rename", "prune"})) {
            return RiskAssessment(L::write, {}, "git remote changes remotes");
        }
        return RiskAssessment(L::readOnly, {}, "git remote lists");
    }
    if (s == "stash") {
        if (!r.empty() && isOneOf(r0, {"drop", "clear"})) {
            return RiskAssessment(L::destructive, {}, "git stash " + r0 + " deletes stashed work");
        }
        if (!r.empty() && isOneOf(r0, {"list", "show"})) {
            return RiskAssessment(L::readOnly, {}, "git stash lists");
        }
        // Bare git stash lands here, since it means push and takes the changes out of the working
        // tree, as do pop and apply, which put them back.
        return RiskAssessment(L::write, {}, "git stash changes the working tree");
    }
    if (s == "config") {
        // Reading options come before the count of positionals, because --get may take a name and
        // a value pattern, two positionals that change nothing.
        if (containsAny(r, {"--get", "--list", "-l", "--get-all", "--get-regexp", "--show-origin"})) {
            return RiskAssessment(L::readOnly, {}, "git config reads");
        }
        if (positionalCount(r) >= 2) return RiskAssessment(L::write, {}, "git config changes settings");
        return RiskAssessment(L::readOnly, {}, "git config reads");
    }
    if (s == "reset") {
        // These modes also touch files in the working tree; --soft and the default mixed mode
        // leave them as they are.
        if (containsAny(r, {"--hard", "--merge", "--keep"})) {
            return RiskAssessment(L::destructive, {}, "git reset --hard discards changes");
        }
        return RiskAssessment(L::write, {}, "git reset moves HEAD");
    }
    if (s == "clean") {
        // A dry run wins over the other options: -n -f still deletes nothing.
        if (hasShortLetter(r, 'n') || contains(r, "--dry-run")) {
            return RiskAssessment(L::readOnly, {}, "git clean -n lists");
        }
        return RiskAssessment(L::destructive, {}, "git clean deletes untracked files");
    }
    if (s == "checkout" || s == "restore") return checkoutRule(s, r);
    if (s == "switch") {
        if (hasShortLetter(r, 'C') || containsAny(r, {"--discard-changes", "--force", "-f"})) {
            return RiskAssessment(L::destructive, {}, "git switch discards changes");
        }
        return RiskAssessment(L::write, {}, "git switch changes branch");
    }
    if (s == "push") {
        // A refspec can carry the same force as an option: +main skips the fast-forward check and
        // :old deletes the remote branch old. In main:release the colon is not at the start, so
        // that is an ordinary push.
        if (containsAny(r, {"--force", "--mirror", "--delete", "--prune"}) ||
            hasShortLetter(r, 'f') || hasShortLetter(r, 'd') || anyBeginsWith(r, "+") ||
            anyBeginsWith(r, ":")) {
            return RiskAssessment(L::destructive, {F::network}, "git push rewrites or deletes remote history");
        }
        return RiskAssessment(L::write, {F::network}, "git push publishes commits");
    }
    if (s == "fetch" || s == "ls-remote") {
        return RiskAssessment(L::readOnly, {F::network}, "git " + s + " reads a remote");
    }
    if (isOneOf(s, {"pull", "clone", "submodule", "lfs"})) {
        return RiskAssessment(L::write, {F::network}, "git " + s + " downloads and changes files");
    }
    if (s == "worktree" && !r.empty() && r0 == "list") {
        return RiskAssessment(L::readOnly, {}, "git worktree list");
    }
    if (s == "rebase" && containsAny(r, {"--abort", "--continue", "--skip"})) {
        return RiskAssessment(L::write, {}, "git rebase " + r0);
    }
    if (s == "rebase" || s == "worktree") {
        return RiskAssessment(L::write, {}, "git " + s + " rewrites history or objects");
    }
    // gc and prune belong here because they can remove the unreachable objects that a recovery
    // would need.
    if (isOneOf(s, {"filter-branch", "filter-repo", "replace", "update-ref", "gc", "prune"})) {
        return RiskAssessment(L::destructive, {}, "git " + s + " rewrites history or objects");
    }
    // A subcommand without a rule, such as commit, merge or an alias, counts as a change rather
    // than as a read.
    return RiskAssessment(L::write, {}, "git " + s + " changes the repository");
}

}  // namespace

// The arguments must begin after the word git, or that word would be taken for the subcommand. For
// -C /src status, at goes from 0 to 2 and status is judged with an empty span.
RiskAssessment CommandRisk::assessGit(Arguments arguments) {
    for (std::size_t at = 0; at < arguments.size(); ++at) {
        const auto& argument = arguments[at];
        if (argument.starts_with('-')) {
            // The value of these options is the next argument and would otherwise pass for the
            // subcommand. If it is missing, at moves past the end and the loop stops.
            if (isOneOf(argument, {"-C", "-c", "--git-dir", "--work-tree"})) ++at;
            continue;
        }
        return subcommandRule(argument, arguments.subspan(at + 1));
    }
    return RiskAssessment(L::readOnly, {}, "git");
}

}  // namespace OmbryLibrary
