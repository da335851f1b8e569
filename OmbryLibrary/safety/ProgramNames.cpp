/*
 * Answers yes or no questions about which group a program name belongs to, by looking the name up
 * in fixed hash sets or, for cloud tools, in a short list. A lookup is an exact, case-sensitive
 * match on the text given, so a path such as /bin/rm is not found and callers pass the bare name.
 * The groups carry no risk level themselves; programRule asks about them one after another and
 * turns the first hit into a judgement.
 */
#include "OmbryLibrary/safety/ProgramNames.h"

#include <unordered_set>

#include "OmbryLibrary/safety/ArgumentTests.h"

namespace OmbryLibrary::ProgramNames {

namespace {

using NameSet = std::unordered_set<std::string_view>;

// The keys are views of string literals, which live as long as the program. A key made from a
// temporary string would dangle.
const NameSet& interpreters() {
    static const NameSet names{"sh",     "bash",   "zsh", "dash", "fish",      "ksh",  "csh",
                               "tcsh",   "python", "python3", "perl", "ruby",  "node", "deno",
                               "bun",    "php",    "lua", "osascript", "swift", "pwsh", "Rscript"};
    return names;
}

// Being listed here does not settle the level: readOnlyRule still picks out the plutil and
// codesign calls that edit, and programRule handles awk, gawk and history -c before it asks this
// set.
const NameSet& readOnlyPrograms() {
    static const NameSet names{
        "ls",      "cat",      "bat",     "head",     "tail",   "less",     "more",
        "grep",    "egrep",    "fgrep",   "rg",       "ag",     "ack",      "wc",
        "pwd",     "echo",     "printf",  "which",    "whereis", "type",    "whoami",
        "id",      "groups",   "date",    "cal",      "uname",  "sw_vers",  "df",
        "du",      "ps",       "stat",    "file",     "tree",   "diff",     "cmp",
        "sort",    "uniq",     "cut",     "paste",    "column", "jq",       "yq",
        "man",     "apropos",  "uptime",  "hostname", "true",   "false",    "test",
        "[",       "basename", "dirname", "realpath", "readlink", "seq",    "fd",
        "lsof",    "pgrep",    "vm_stat", "top",      "htop",   "nproc",    "sysctl",
        "otool",   "nm",       "strings", "xxd",      "hexdump", "od",      "md5",
        "shasum",  "sha256sum", "md5sum", "cksum",    "tldr",   "history",  "fc",
        "jobs",    "locale",   "tput",    "clear",    "mdfind", "mdls",     "plutil",
        "codesign", "spctl",   "lipo",    "swift-demangle", "zipinfo", "nl", "fold",
        "tac",     "rev",      "comm",    "join",     "expand", "unexpand", "look",
        "bc",      "expr",     "dc",      "awk",      "gawk",   "tr",       "say"};
    return names;
}

// Names here mostly end up as safe, one step above read only, because they alter the session or
// create files. A bare set, export or declare is caught earlier by printsEnvironment.
const NameSet& shellStatePrograms() {
    static const NameSet names{"cd",      "pushd",   "popd",  "dirs",    "mkdir",   "touch",
                               "alias",   "unalias", "export", "unset",  "set",     "setopt",
                               "unsetopt", "hash",   "rehash", "z",      "j",       "open",
                               "pbcopy",  "pbpaste", "code",  "ombry",   "wait",    "sleep",
                               "read",    "shift",   "local", "declare", "typeset"};
    return names;
}

// Several names, such as curl, wget, ssh and scp, have their own rule earlier in programRule, so
// there this set decides for the others, such as ping, dig or gh.
const NameSet& networkPrograms() {
    static const NameSet names{"curl",    "wget",     "ssh",   "scp",    "sftp",   "ftp",
                               "telnet",  "nc",       "ncat",  "netcat", "socat",  "nmap",
                               "ping",    "ping6",    "traceroute", "mtr", "dig",  "nslookup",
                               "host",    "whois",    "http",  "https",  "xh",     "aria2c",
                               "mosh",    "tailscale", "gh",   "aws",    "gcloud", "az",
                               "flyctl",  "wrangler", "vercel", "heroku", "doctl"};
    return names;
}

// A name here means destructive unless destructiveRule knows a milder use, such as kill -l or
// rmdir.
const NameSet& destructivePrograms() {
    static const NameSet names{"rm",       "rmdir",   "unlink",   "shred", "srm",    "dd",
                               "mkfs",     "newfs_apfs", "fdisk", "gpt",   "kill",   "killall",
                               "pkill",    "shutdown", "reboot",  "halt",  "truncate", "wipefs",
                               "tmutil",   "csrutil", "nvram",    "bless"};
    return names;
}

}  // namespace

bool isInterpreter(std::string_view name) { return interpreters().contains(name); }
bool isReadOnly(std::string_view name) { return readOnlyPrograms().contains(name); }
bool isShellState(std::string_view name) { return shellStatePrograms().contains(name); }
bool isNetwork(std::string_view name) { return networkPrograms().contains(name); }
bool isDestructive(std::string_view name) { return destructivePrograms().contains(name); }

// Each of these names is also in networkPrograms, and has to be: networkRule, which raises cloud
// tools to write, is reached only after isNetwork says yes.
bool isCloudTool(std::string_view name) {
    return ArgumentTests::isOneOf(name, {"aws", "gcloud", "az", "flyctl", "wrangler", "vercel",
                                         "heroku", "doctl", "tailscale"});
}

}  // namespace OmbryLibrary::ProgramNames
