// The payload's fixed texts, its here-documents and the commands that carry it.
#include "OmbryLibrary/ssh/RemoteShellBootstrap.h"

#include <fstream>
#include <iterator>
#include <span>

#include "TermShell/integration/ShellIntegration.h"
#include "ai-core/base/UnicodeText.h"
#include "platform/crypto/Base64.h"

namespace OmbryLibrary::RemoteShellBootstrap {
namespace {

constexpr std::string_view preamble =
    "_n_shell=${SHELL:-/bin/sh}\n"
    "case ${_n_shell##*/} in zsh|bash) ;; *) exec \"$_n_shell\" -l ;; esac\n"
    "if command -v infocmp >/dev/null 2>&1 && ! infocmp \"${TERM:-dumb}\" >/dev/null 2>&1; then "
    "TERM=xterm-256color; export TERM; fi\n"
    "_n_d=$(umask 077; mktemp -d \"${TMPDIR:-/tmp}/ombry.XXXXXX\" 2>/dev/null) || exec "
    "\"$_n_shell\" -l\n"
    "mkdir \"$_n_d/zsh\" \"$_n_d/bash\" || { rm -rf -- \"$_n_d\"; exec \"$_n_shell\" -l; }\n";

// zsh/.zshenv of the temporary folder: restores the user's ZDOTDIR, runs their .zshenv, loads
// the integration in interactive shells and removes the folder (found two levels up from here).
constexpr std::string_view zshEnvironment =
    "if [[ -n \"${OMBRY_ORIG_ZDOTDIR+x}\" ]]; then\n"
    "    'builtin' 'export' ZDOTDIR=\"$OMBRY_ORIG_ZDOTDIR\"\n"
    "    'builtin' 'unset' 'OMBRY_ORIG_ZDOTDIR'\n"
    "else\n"
    "    'builtin' 'unset' 'ZDOTDIR'\n"
    "fi\n"
    "'builtin' 'typeset' _ombry_tmp=\"${${(%):-%x}:A:h:h}\"\n"
    "'builtin' 'typeset' _ombry_zshenv=\"${ZDOTDIR:-$HOME}/.zshenv\"\n"
    "[[ -r \"$_ombry_zshenv\" && ! -d \"$_ombry_zshenv\" ]] && 'builtin' 'source' -- "
    "\"$_ombry_zshenv\"\n"
    "if [[ -o interactive ]]; then\n"
    "    'builtin' 'source' -- \"$_ombry_tmp/zsh/ombry-integration.zsh\"\n"
    "fi\n"
    "'command' 'rm' -rf -- \"$_ombry_tmp\" 2>/dev/null\n"
    "'builtin' 'unset' '_ombry_zshenv' '_ombry_tmp'";

// bash/rc: loads the integration, then removes the folder handed over in OMBRY_REMOTE_TMP.
constexpr std::string_view bashRc =
    "_ombry_tmp=$OMBRY_REMOTE_TMP\n"
    "builtin unset OMBRY_REMOTE_TMP\n"
    "builtin source \"$_ombry_tmp/bash/ombry.bash\"\n"
    "command rm -rf -- \"$_ombry_tmp\" 2>/dev/null\n"
    "builtin unset _ombry_tmp";

constexpr std::string_view trailer =
    "\n"
    "OMBRY_REMOTE=1; export OMBRY_REMOTE\n"
    "case ${_n_shell##*/} in\n"
    "  zsh)\n"
    "    if [ -n \"${ZDOTDIR+x}\" ]; then OMBRY_ORIG_ZDOTDIR=$ZDOTDIR; export OMBRY_ORIG_ZDOTDIR; "
    "fi\n"
    "    ZDOTDIR=$_n_d/zsh; export ZDOTDIR\n"
    "    exec \"$_n_shell\" -l ;;\n"
    "  bash)\n"
    "    OMBRY_BASH_LOGIN=1; OMBRY_REMOTE_TMP=$_n_d; export OMBRY_BASH_LOGIN OMBRY_REMOTE_TMP\n"
    "    exec \"$_n_shell\" --rcfile \"$_n_d/bash/rc\" -i ;;\n"
    "esac\n"
    "exec \"$_n_shell\" -l\n";

std::optional<std::string> readText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad() || !VarekAICore::isValidUTF8(text)) return std::nullopt;
    return text;
}

bool holdsTerminator(std::string_view text) {
    return text.find(terminator) != std::string_view::npos;
}

}  // namespace

std::optional<Scripts> Scripts::load() {
    const auto& directory = TermShell::ShellIntegration::resourceDirectory();
    if (!directory) return std::nullopt;
    return fromDirectory(*directory);
}

std::optional<Scripts> Scripts::fromDirectory(const std::filesystem::path& directory) {
    auto zshIntegration = readText(directory / "zsh/ombry-integration.zsh");
    auto zshKeys = readText(directory / "zsh/ombry-keys.zsh");
    auto bash = readText(directory / "bash/ombry.bash");
    if (!zshIntegration || !zshKeys || !bash) return std::nullopt;
    return Scripts{std::move(*zshIntegration), std::move(*zshKeys), std::move(*bash)};
}

std::string heredoc(std::string_view path, std::string_view contents) {
    std::string block = "cat > \"$_n_d/" + std::string(path) + "\" <<'" + std::string(terminator) +
                        "'\n" + std::string(contents);
    if (contents.empty() || contents.back() != '\n') block += '\n';
    block += std::string(terminator) + "\n";
    return block;
}

std::optional<std::string> script(const Scripts& scripts) {
    for (std::string_view text :
         {std::string_view(scripts.zshIntegration), std::string_view(scripts.zshKeys),
          std::string_view(scripts.bash), zshEnvironment})
        if (holdsTerminator(text)) return std::nullopt;
    std::string payload(preamble);
    payload += heredoc("zsh/.zshenv", zshEnvironment);
    payload += heredoc("zsh/ombry-integration.zsh", scripts.zshIntegration);
    payload += heredoc("zsh/ombry-keys.zsh", scripts.zshKeys);
    payload += heredoc("bash/ombry.bash", scripts.bash);
    payload += heredoc("bash/rc", bashRc);
    payload += trailer;
    return payload;
}

std::optional<std::string> command(const Scripts& scripts) {
    auto payload = script(scripts);
    if (!payload) return std::nullopt;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(payload->data());
    const std::string encoded = OmbryCrypto::Base64::encode(std::span(bytes, payload->size()));
    return "exec sh -c 'p=" + encoded +
           "; s=$(printf %s \"$p\" | base64 -d 2>/dev/null) || s=$(printf %s \"$p\" | base64 -D "
           "2>/dev/null) || s=$(printf %s \"$p\" | openssl base64 -d -A 2>/dev/null); [ -n \"$s\" "
           "] "
           "|| exec \"${SHELL:-/bin/sh}\" -l; eval \"$s\"'";
}

std::string tmuxCommand(std::string_view session) {
    return "exec sh -c 'command -v tmux >/dev/null 2>&1 && exec tmux new-session -A -s " +
           std::string(session) +
           "; echo \"Ombry: tmux is not installed on this host, starting a plain shell.\" >&2; "
           "exec \"${SHELL:-/bin/sh}\" -l'";
}

}  // namespace OmbryLibrary::RemoteShellBootstrap
