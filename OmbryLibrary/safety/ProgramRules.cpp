// CommandRisk::assessProgram: the ordered program rules, with xargs and find -exec handing
// their command back to the rules.
#include <string>
#include <vector>

#include "OmbryLibrary/safety/ArgumentTests.h"
#include "OmbryLibrary/safety/CommandRisk.h"
#include "OmbryLibrary/safety/ProgramNames.h"

namespace OmbryLibrary {

namespace {

using namespace ArgumentTests;
using Arguments = CommandRisk::Arguments;
using L = RiskLevel;
using F = RiskFlag;

// A program that runs another program: its own finding, then the program it runs.
struct NestedProgram {
    // The text is owned because it is put together for each finding.
    std::string reason;
    RiskFlags flags;
    // The name and arguments are views, so the strings of the outer command must outlive the whole
    // walk in assessProgram.
    std::string_view name;
    Arguments arguments;
};

// Peels off one layer, or returns nothing when the program runs no other. For find with the
// arguments . -exec rm -f {} ; the option is at index 1, the program at 2, and end moves from 3 to
// the ; at 5, which leaves -f {} as the arguments of rm.
std::optional<NestedProgram> nestedProgram(std::string_view name, Arguments arguments) {
    if (name == "xargs") {
        const auto program = subcommand(arguments);
        // An xargs without a program is not nested; programRule then judges xargs itself as
        // running other commands.
        if (!program) return std::nullopt;
        // The loop has no bound of its own: it relies on subcommand returning a text that is
        // present in arguments.
        std::size_t at = 0;
        while (arguments[at] != *program) ++at;
        return NestedProgram{"xargs runs " + std::string(*program) + " on its input",
                             {F::interpreter}, baseName(*program), arguments.subspan(at + 1)};
    }
    // With -delete the search itself removes files, so find must stay the judged program. Stepping
    // into an -exec would replace it, and findRule would not get to report the deletion.
    if (name == "find" && !contains(arguments, "-delete")) {
        for (std::size_t at = 0; at < arguments.size(); ++at) {
            if (!isOneOf(arguments[at], {"-exec", "-execdir", "-ok", "-okdir"})) continue;
            // An -exec in last place names no program, so there is nothing to step into and
            // findRule judges the command.
            if (at + 1 == arguments.size()) return std::nullopt;
            // The search for the terminator starts after the program name. Without a ; or + it
            // stops at the end of the list, and all remaining arguments go to the nested program.
            std::size_t end = at + 2;
            while (end < arguments.size() && !isOneOf(arguments[end], {";", "+"})) ++end;
            return NestedProgram{"find " + arguments[at] + " runs " + arguments[at + 1],
                                 {},
                                 baseName(arguments[at + 1]),
                                 arguments.subspan(at + 2, end - (at + 2))};
        }
    }
    return std::nullopt;
}

// The tests run from code given as text down to a plain script, so python3 -c with some code is
// flagged even when --version follows it.
RiskAssessment interpreterRule(const std::string& n, Arguments arguments) {
    if (containsAny(arguments, {"-c", "-e", "--eval", "-E", "-p", "--command"}) ||
        (n == "osascript" && !arguments.empty())) {
        return RiskAssessment(L::write, {F::interpreter}, n + " runs code given as text");
    }
    // Without arguments an interpreter takes its code from its input, which is not part of the
    // command, hence the flag.
    if (arguments.empty()) return RiskAssessment(L::write, {F::interpreter}, "opens " + n);
    // Only a lone option counts as a version query; next to other arguments it may be meant for a
    // script, and the call is judged as a script run.
    if (equalsOnly(arguments, "--version") || equalsOnly(arguments, "-V") ||
        equalsOnly(arguments, "--help")) {
        return RiskAssessment(L::readOnly, {}, n + " version");
    }
    // No interpreter flag here, since that flag stands for code given as text and a script is a
    // file.
    return RiskAssessment(L::write, {}, "runs a " + n + " script");
}

// The strongest finding is tested first, so a find with both -delete and -fprint is destructive.
RiskAssessment findRule(Arguments arguments) {
    if (contains(arguments, "-delete")) return RiskAssessment(L::destructive, {}, "find -delete removes files");
    if (containsAny(arguments, {"-fprint", "-fprintf", "-fls"})) {
        return RiskAssessment(L::write, {}, "find writes a file");
    }
    return RiskAssessment(L::readOnly, {}, "find lists files");
}

// The level comes from whether files are removed, the network flag from whether an argument
// contains a colon, as in host:/backup. The two are independent, so a deleting copy to a remote
// host keeps its flag.
RiskAssessment rsyncRule(Arguments arguments) {
    const bool remote = std::any_of(arguments.begin(), arguments.end(), [](const std::string& a) {
        return a.find(':') != std::string::npos;
    });
    // The prefix test also covers variants such as --delete-after. With --remove-source-files it
    // is the sending side that loses files.
    const bool deleting = anyBeginsWith(arguments, "--delete") ||
                          contains(arguments, "--remove-source-files");
    const RiskFlags flags = remote ? RiskFlags{F::network} : RiskFlags{};
    if (deleting) return RiskAssessment(L::destructive, flags, "rsync removes files");
    return RiskAssessment(L::write, flags, remote ? "rsync copies over the network" : "rsync writes files");
}

// When there is no subcommand, both tests are false, since an empty optional equals no text, and
// the result is the write level.
RiskAssessment defaultsRule(Arguments arguments) {
    const auto s = subcommand(arguments);
    if (isPresentAndOneOf(s, {"read", "domains", "find", "export", "read-type"})) {
        return RiskAssessment(L::readOnly, {}, "defaults reads");
    }
    if (s == "delete") return RiskAssessment(L::destructive, {}, "defaults delete removes settings");
    return RiskAssessment(L::write, {}, "defaults changes settings");
}

// Reads are settled first, so launchctl print system/name stays read only without a flag, while
// launchctl bootout system/name is a write with the privileged flag.
RiskAssessment launchctlRule(Arguments arguments) {
    if (isPresentAndOneOf(subcommand(arguments), {"list", "print", "print-disabled", "blame", "dumpstate"})) {
        return RiskAssessment(L::readOnly, {}, "launchctl reads");
    }
    const RiskFlags flags =
        anyBeginsWith(arguments, "system") ? RiskFlags{F::privileged} : RiskFlags{};
    return RiskAssessment(L::write, flags, "launchctl changes services");
}

// Reading secrets changes nothing, so the level stays read only and the flag carries the concern;
// any flag is enough to make isRoutine false.
RiskAssessment securityRule(Arguments arguments) {
    const auto s = subcommand(arguments);
    if (s && (s->starts_with("find-") || s->starts_with("dump-") || *s == "export")) {
        return RiskAssessment(L::readOnly, {F::sensitiveRead}, "security reads the keychain");
    }
    if (s && s->starts_with("delete-")) {
        return RiskAssessment(L::destructive, {}, "security deletes keychain items");
    }
    return RiskAssessment(L::write, {}, "security changes the keychain");
}

// Must be asked before the shell state rule, which would call a bare set, export or declare safe
// and raise no flag. With arguments, set and export normally assign, so export A=1 is not a print,
// but export -p is.
bool printsEnvironment(std::string_view n, Arguments arguments) {
    if (n == "env" || n == "printenv") return true;
    if (n == "set") return arguments.empty();
    if (n == "export") return arguments.empty() || equalsOnly(arguments, "-p");
    if (n == "declare") return arguments.empty() || contains(arguments, "-p");
    return false;
}

// The words erase and delete are looked for in every argument, ignoring case, because the verb can
// follow a group name. In apfs deleteVolume disk3s1 the subcommand apfs is on the read list, yet
// deleteVolume makes the call destructive. A volume name that contains either word raises the
// level too.
RiskAssessment diskutilRule(Arguments arguments) {
    const bool erasing = std::any_of(arguments.begin(), arguments.end(), [](const std::string& a) {
        const auto lower = asciiLowercased(a);
        return lower.find("erase") != std::string::npos ||
               lower.find("delete") != std::string::npos;
    });
    if (isPresentAndOneOf(subcommand(arguments), {"list", "info", "activity", "apfs"}) && !erasing) {
        return RiskAssessment(L::readOnly, {}, "diskutil reads");
    }
    // partitionDisk and zeroDisk contain neither word, so they have to be named here.
    if (erasing || containsAny(arguments, {"partitionDisk", "zeroDisk", "secureErase"})) {
        return RiskAssessment(L::destructive, {}, "diskutil erases");
    }
    return RiskAssessment(L::write, {}, "diskutil changes disks");
}

// Serves curl, http, https and xh. File options are tested before data options, so a call with
// both gets the file reason; the level is write either way.
RiskAssessment curlRule(const std::string& n, Arguments arguments) {
    const bool writesFile =
        containsAny(arguments, {"-o", "-O", "--output", "--remote-name", "-T", "--upload-file"}) ||
        std::any_of(arguments.begin(), arguments.end(), [](const std::string& a) {
            // Finds o or O inside bundled short options: -sSLo matches, -fsSL does not. Arguments
            // starting with -- are left out because long names such as --location contain an o.
            return a.starts_with('-') && !a.starts_with("--") &&
                   a.find_first_of("oO") != std::string::npos;
        });
    if (writesFile) return RiskAssessment(L::write, {F::network}, n + " downloads to a file");
    if (containsAny(arguments, {"-d", "--data", "--data-binary", "--data-raw", "-F", "--form", "-X",
                                "--request", "--json"}) ||
        anyBeginsWith(arguments, "--data")) {
        return RiskAssessment(L::write, {F::network}, n + " sends data");
    }
    // A plain fetch is read only, but the network flag still keeps it from being routine.
    return RiskAssessment(L::readOnly, {F::network}, n + " reaches the network");
}

// The milder uses must come before the general result at the end, which makes everything else in
// this group destructive.
RiskAssessment destructiveRule(const std::string& n, Arguments arguments) {
    // Only the first argument is looked at, so kill -9 -l is not taken for a listing.
    if (n == "kill" && !arguments.empty() && isOneOf(arguments.front(), {"-l", "-L"})) {
        return RiskAssessment(L::readOnly, {}, "kill -l lists signals");
    }
    if (n == "tmutil" && isPresentAndOneOf(subcommand(arguments), {"listbackups", "latestbackup", "status",
                                                         "destinationinfo", "machinedirectory"})) {
        return RiskAssessment(L::readOnly, {}, "tmutil reads");
    }
    // rmdir fails on a folder that still has content, so no file data is lost and the level is
    // only write.
    if (n == "rmdir") return RiskAssessment(L::write, {}, "rmdir removes empty folders");
    // This changes just the wording of the reason; rm is destructive with or without it.
    const bool recursive = n == "rm" && (hasShortLetter(arguments, 'r') ||
                                         hasShortLetter(arguments, 'R') ||
                                         contains(arguments, "--recursive"));
    return RiskAssessment(L::destructive, {},
                  n + (recursive ? " deletes folders recursively" : " deletes or stops things"));
}

RiskAssessment networkRule(const std::string& n, Arguments arguments) {
    // Both tests are needed: gh auth status passes them, while gh auth login has the right
    // subcommand but no status argument and becomes a write.
    if (n == "gh" && isPresentAndOneOf(subcommand(arguments), {"status", "auth"}) &&
        contains(arguments, "status")) {
        return RiskAssessment(L::readOnly, {F::network}, "gh reads status");
    }
    // Tools that manage remote resources count as writes whatever their subcommand, since it is
    // not examined here. Others, such as ping or dig, stay read only with the network flag.
    const auto level = n == "gh" || ProgramNames::isCloudTool(n) ? L::write : L::readOnly;
    return RiskAssessment(level, {F::network}, n + " reaches the network");
}

// The group is read only by default; the plutil and codesign options that modify files are the
// exceptions and come before that default.
RiskAssessment readOnlyRule(const std::string& n, Arguments arguments) {
    if (n == "top" || n == "htop") return RiskAssessment(L::readOnly, {}, n + " shows processes");
    if (n == "plutil" && containsAny(arguments, {"-convert", "-insert", "-replace", "-remove"})) {
        return RiskAssessment(L::write, {}, "plutil edits a plist");
    }
    if (n == "codesign" &&
        containsAny(arguments, {"-s", "--sign", "-f", "--force", "--remove-signature"})) {
        return RiskAssessment(L::write, {}, "codesign signs");
    }
    if (n == "tr" || n == "say") return RiskAssessment(L::readOnly, {}, n);
    return RiskAssessment(L::readOnly, {}, n + " reads");
}

// An app or URL hands control to another program, so it ranks as a write. Opening a document, as
// in open report.pdf, stays safe.
RiskAssessment shellStateRule(const std::string& n, Arguments arguments) {
    if (n == "open" && std::any_of(arguments.begin(), arguments.end(), [](const std::string& a) {
            return a.starts_with("http") || a.ends_with(".app") || a == "-a";
        })) {
        return RiskAssessment(L::write, {}, "open launches an app or URL");
    }
    return RiskAssessment(L::safe, {}, n + " changes the shell or creates files");
}

// The rules for one program, without nesting.
RiskAssessment programRule(const std::string& n, Arguments arguments) {
    // The first rule that matches returns, so order matters: rules for a particular program must
    // stand before the group lookups near the end, because many of those names are also in a
    // group.
    if (ProgramNames::isInterpreter(n)) return interpreterRule(n, arguments);
    // These run commands that are not unfolded here, hence the interpreter flag. xargs gets this
    // far only when nestedProgram found no program after it.
    if (isOneOf(n, {"eval", "source", ".", "exec", "xargs", "parallel", "watch", "script",
                    "expect"})) {
        return RiskAssessment(L::write, {F::interpreter}, n + " runs other commands");
    }
    if (n == "find") return findRule(arguments);
    if (n == "sed" || n == "gsed") {
        if (hasShortLetter(arguments, 'i') || anyBeginsWith(arguments, "--in-place")) {
            return RiskAssessment(L::write, {}, "sed -i edits files in place");
        }
        return RiskAssessment(L::readOnly, {}, "sed prints");
    }
    // Both names are also in the read-only group, whose rule does not look into the program text.
    // This test must therefore come first.
    if (n == "awk" || n == "gawk") {
        // A plain substring search over all arguments: {print > "out"} contains "print >" and is a
        // write, {print $1} only prints. The interpreter flag is set for file output as well.
        if (std::any_of(arguments.begin(), arguments.end(), [](const std::string& a) {
                return a.find("system(") != std::string::npos ||
                       a.find("print >") != std::string::npos ||
                       a.find("| getline") != std::string::npos;
            })) {
            return RiskAssessment(L::write, {F::interpreter}, "awk program runs commands or writes files");
        }
        return RiskAssessment(L::readOnly, {}, "awk prints");
    }
    if (n == "tee") {
        // Without a file name tee only passes its input on.
        if (positionalCount(arguments) > 0) return RiskAssessment(L::write, {}, "tee writes files");
        return RiskAssessment(L::readOnly, {}, "tee");
    }
    if (isOneOf(n, {"cp", "ditto", "install", "ln"})) return RiskAssessment(L::write, {}, n + " writes files");
    if (n == "rsync") return rsyncRule(arguments);
    if (n == "mv") {
        // The check for an empty list must come first, because back() on an empty list is
        // undefined.
        if (!arguments.empty() && arguments.back() == "/dev/null") {
            return RiskAssessment(L::destructive, {}, "mv to /dev/null destroys the file");
        }
        return RiskAssessment(L::write, {}, "mv moves or overwrites files");
    }
    if (isOneOf(n, {"chmod", "chown", "chgrp", "chflags", "xattr", "setfacl"})) {
        // A recursive change can touch a whole tree and the old permissions are not kept, so it
        // ranks above a change to named files.
        if (hasShortLetter(arguments, 'R')) {
            return RiskAssessment(L::destructive, {}, n + " changes permissions recursively");
        }
        return RiskAssessment(L::write, {}, n + " changes permissions");
    }
    if (n == "crontab") {
        // Removal is tested before listing, so a call with both letters gets the higher level.
        if (hasShortLetter(arguments, 'r')) return RiskAssessment(L::destructive, {}, "crontab -r deletes the crontab");
        if (hasShortLetter(arguments, 'l')) return RiskAssessment(L::readOnly, {}, "crontab -l lists");
        return RiskAssessment(L::write, {}, "crontab edits scheduled jobs");
    }
    if (n == "defaults") return defaultsRule(arguments);
    if (n == "launchctl") return launchctlRule(arguments);
    if (n == "security") return securityRule(arguments);
    if (printsEnvironment(n, arguments)) {
        return RiskAssessment(L::readOnly, {F::sensitiveRead}, n + " prints environment variables");
    }
    // history is also in the read-only group, so clearing it has to be caught before that lookup.
    if (n == "history" && hasShortLetter(arguments, 'c')) {
        return RiskAssessment(L::destructive, {}, "history -c clears history");
    }
    if (n == "diskutil") return diskutilRule(arguments);
    if (n == "git") return CommandRisk::assessGit(arguments);
    if (isOneOf(n, {"docker", "podman", "nerdctl"})) {
        return CommandRisk::assessContainerTool(n, arguments);
    }
    if (isOneOf(n, {"kubectl", "oc", "helm"})) return CommandRisk::assessClusterTool(n, arguments);
    if (n == "brew") return CommandRisk::assessHomebrew(arguments);
    if (isOneOf(n, {"npm", "pnpm", "yarn", "pip", "pip3", "uv", "gem", "cargo", "go", "pod",
                    "composer", "mix", "poetry", "pipx"})) {
        return CommandRisk::assessPackageTool(n, subcommand(arguments), arguments);
    }
    // A build tool runs whatever its project files say, which the command line does not show, so
    // anything but a version or list query is a write.
    if (isOneOf(n, {"make", "gmake", "cmake", "ninja", "xcodebuild", "gradle", "mvn", "bazel",
                    "just", "task", "rake"})) {
        if (containsAny(arguments, {"--version", "-version", "-showsdks", "-list"})) {
            return RiskAssessment(L::readOnly, {}, n + " reads");
        }
        return RiskAssessment(L::write, {}, n + " runs build steps");
    }
    // Must precede the network lookup: these names are in that group too, and networkRule would
    // call them read only without looking at their options.
    if (isOneOf(n, {"curl", "http", "https", "xh"})) return curlRule(n, arguments);
    if (n == "wget") return RiskAssessment(L::write, {F::network}, "wget downloads");
    if (n == "ssh" || n == "mosh") {
        // The first positional argument is the host and a second one starts a remote command: ssh
        // host uptime counts 2 and is a write, ssh host counts 1 and opens a shell.
        if (positionalCount(arguments) > 1) {
            return RiskAssessment(L::write, {F::network}, "ssh runs a remote command");
        }
        return RiskAssessment(L::safe, {F::network}, "ssh opens a remote shell");
    }
    if (isOneOf(n, {"scp", "sftp", "ftp"})) {
        return RiskAssessment(L::write, {F::network}, n + " copies over the network");
    }
    if (ProgramNames::isDestructive(n)) return destructiveRule(n, arguments);
    if (ProgramNames::isNetwork(n)) return networkRule(n, arguments);
    if (ProgramNames::isReadOnly(n)) return readOnlyRule(n, arguments);
    if (ProgramNames::isShellState(n)) return shellStateRule(n, arguments);
    // An unknown program counts as a write, not as harmless, so it can never be routine.
    return RiskAssessment(L::write, {}, n + " is not a known command");
}

}  // namespace

// The chain of nested programs is walked in a loop, not by recursion, and is cut after
// maxNestedPrograms steps, so neither the stack nor the time grows with the depth of the input.
RiskAssessment CommandRisk::assessProgram(std::string_view name, Arguments arguments) {
    // Starts at read only and merges one finding per layer. For xargs find . -exec rm {} ; the
    // steps add "xargs runs find on its input" and "find -exec runs rm" at write level, then the
    // rule for rm raises the result to destructive. The interpreter flag from xargs stays.
    RiskAssessment assessment;
    for (std::size_t depth = 0;; ++depth) {
        auto nested = nestedProgram(name, arguments);
        if (!nested) break;
        // Tested only after another layer was found, so a chain of exactly maxNestedPrograms
        // layers is still judged to its end. One layer more gives the opaque flag, and the
        // innermost program is not judged.
        if (depth == maxNestedPrograms) {
            assessment.merge(L::write, {F::opaque}, std::string(tooDeeplyNested));
            return assessment;
        }
        assessment.merge(L::write, nested->flags, std::move(nested->reason));
        // Both must view the outer command's strings and not nested, which is destroyed at the end
        // of each step.
        name = nested->name;
        arguments = nested->arguments;
    }
    // Only the innermost program gets the full rules; the layers around it have already added
    // their findings.
    assessment.merge(programRule(std::string(name), arguments));
    return assessment;
}

}  // namespace OmbryLibrary
