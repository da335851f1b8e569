// The starter commands.
#include "OmbryLibrary/library/StarterPack.h"

#include <optional>
#include <string_view>

namespace OmbryLibrary::StarterPack {
namespace {

// One row of the table below. The rows fill it by position, so the order of the fields is part of
// the table's format, and details comes last so that a row may leave it out. The views point at
// string literals, which live as long as the program; a view of a string built at run time would
// dangle once starters() returns.
struct Starter {
    std::string_view title;
    std::string_view commandTemplate;
    std::vector<std::string> tags;
    // Empty when the command has no abbreviation, which is kept apart from an abbreviation that is
    // an empty string.
    std::optional<std::string_view> abbreviation;
    std::string_view details = {};
};

// The list keeps this order all the way into commands(). Its 20 rows have to agree with
// starterCount in the header, and nothing here compares the two, so adding or removing a row means
// changing that constant as well.
std::vector<Starter> starters() {
    return {
        {"Git status (short)", "git status -sb", {"git"}, "gs"},
        {"Git log graph", "git log --oneline --graph --decorate -{{count:20}}", {"git"}, "glg"},
        {"New branch", "git switch -c {{branch}}", {"git"}, "gsc"},
        {"Switch branch", "git switch {{branch}}", {"git"}, "gco"},
        {"Amend without editing message", "git commit --amend --no-edit", {"git"}, std::nullopt},
        {"Who changed this line", "git blame -L {{line}},{{line}} {{file}}", {"git"}, std::nullopt},
        // Docker's own Go-template fields: a full stop cannot stand in a placeholder name, so
        // these reach the shell as written.
        {"Docker: running containers",
         "docker ps --format 'table {{.Names}}\t{{.Status}}\t{{.Ports}}'",
         {"docker"},
         "dps"},
        {"Docker: follow logs",
         "docker logs -f --tail {{lines:100}} {{container}}",
         {"docker"},
         std::nullopt},
        {"Docker compose up", "docker compose up -d", {"docker"}, "dcu"},
        {"What listens on a port",
         "ss -ltnp 'sport = :{{port}}'",
         {"network"},
         std::nullopt},
        {"My public IP", "curl -s https://ifconfig.me/ip", {"network"}, std::nullopt},
        {"DNS lookup", "dig +short {{host}}", {"network"}, std::nullopt},
        {"HTTP headers", "curl -sSI {{url}}", {"network", "http"}, std::nullopt},
        {"SSH with port forward",
         "ssh -L {{local:8080}}:localhost:{{remote:80}} {{host}}",
         {"ssh", "network"},
         std::nullopt},
        {"Copy over SSH", "scp {{file}} {{host}}:{{path:~}}", {"ssh", "files"}, std::nullopt},
        {"Biggest folders here",
         "du -sh * | sort -rh | head -{{count:15}}",
         {"files", "disk"},
         std::nullopt},
        {"Find files by name", "find . -iname '*{{name}}*' -not -path '*/.git/*'", {"files"}, "ff"},
        {"Search text in files",
         "grep -rn --exclude-dir=.git '{{text}}' .",
         {"files", "search"},
         std::nullopt},
        {"Free disk space", "df -h /", {"disk"}, std::nullopt},
        {"Flush DNS cache",
         "resolvectl flush-caches",
         {"network"},
         std::nullopt,
         "Needs systemd-resolved; may ask for your password."},
    };
}

}  // namespace

std::vector<SavedCommand> commands() {
    // Read once before the loop, so that all starters of one call carry the same creation time.
    const auto now = std::chrono::system_clock::now();
    std::vector<SavedCommand> list;
    for (const Starter& starter : starters()) {
        SavedCommand command;
        // Drawn anew on each call: two calls give the same commands under different identifiers.
        command.id = VarekAICore::UUID::random();
        command.title = starter.title;
        command.commandTemplate = starter.commandTemplate;
        command.details = starter.details;
        command.tags = starter.tags;
        // Without an abbreviation the field keeps the value a new SavedCommand starts with.
        if (starter.abbreviation) command.abbreviation = std::string(*starter.abbreviation);
        command.createdAt = now;
        command.isStarter = true;
        list.push_back(std::move(command));
    }
    return list;
}

}  // namespace OmbryLibrary::StarterPack
