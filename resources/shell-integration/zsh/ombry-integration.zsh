# Ombry shell integration for zsh. Marks where prompts, input and command output start, how each
# command ended and the working directory (OSC 133 and OSC 7). With OMBRY_BUFFER_REPORT_ID it
# also reports the command line being edited (OSC 7502) and, with OMBRY_BUFFER_EDIT_SOCKET,
# applies edits of the command line that Ombry sends over that socket.
[[ -o interactive ]] || return 0
(( ${+_ombry_loaded} )) && return 0
typeset -g _ombry_loaded=1
zmodload zsh/zle 2>/dev/null
autoload -Uz add-zsh-hook add-zle-hook-widget
# The line-editing keys' private sequences.
if [[ -r $OMBRY_SHELL_INTEGRATION_DIR/zsh/ombry-keys.zsh ]]; then
    builtin source "$OMBRY_SHELL_INTEGRATION_DIR/zsh/ombry-keys.zsh"
fi

# "Also for ssh typed in Ombry shells": typed ssh goes through the tool, which brings the
# integration to the remote shell.
if [[ -n $OMBRY_SSH_WRAPPER ]]; then
    ssh() {
        if [[ -x $OMBRY_SSH_WRAPPER ]]; then "$OMBRY_SSH_WRAPPER" ssh "$@"; else command ssh "$@"; fi
    }
fi

typeset -gi _ombry_running=0  # a command ran since the last prompt

# REPLY = the argument percent-encoded byte by byte, outside a small safe set.
_ombry_urlencode() {
    emulate -L zsh
    setopt no_multibyte extended_glob
    local text=$1 out= c
    if [[ $text != *[^A-Za-z0-9/._~-]* ]]; then
        REPLY=$text
        return
    fi
    local -i i
    for (( i = 1; i <= ${#text}; i++ )); do
        c=${text[i]}
        if [[ $c == [A-Za-z0-9/._~-] ]]; then
            out+=$c
        else
            out+=%${(l:2::0:)$(( [##16] #c ))}
        fi
    done
    REPLY=$out
}

_ombry_precmd() {
    local -i ret=$?
    if (( _ombry_running )); then
        builtin print -rn -- $'\e]133;D;'$ret$'\a'
        _ombry_running=0
    fi
    _ombry_urlencode "$PWD"
    builtin print -rn -- $'\e]7;file://'"$HOST$REPLY"$'\a\e]133;A\a'
    return ret
}

_ombry_preexec() {
    _ombry_running=1
    _ombry_urlencode "$1"
    builtin print -rn -- $'\e]133;C;cmdline_url='"$REPLY"$'\a'
}

# The prompt has been drawn: the user's input starts here.
_ombry_line_init() { builtin print -rn -- $'\e]133;B\a' }

# zle hooks are added at the first prompt, after the startup files: those may define the hook
# widgets themselves and would replace hooks added earlier.
typeset -ga _ombry_zle_hooks=(line-init _ombry_line_init)
_ombry_add_zle_hooks() {
    add-zsh-hook -d precmd _ombry_add_zle_hooks
    local -i i
    for (( i = 1; i < ${#_ombry_zle_hooks}; i += 2 )); do
        add-zle-hook-widget $_ombry_zle_hooks[i] $_ombry_zle_hooks[i+1]
    done
}

add-zsh-hook precmd _ombry_precmd
add-zsh-hook precmd _ombry_add_zle_hooks
add-zsh-hook preexec _ombry_preexec

[[ -n $OMBRY_BUFFER_REPORT_ID ]] || return 0

# The identifier stays in this shell only: programs it starts cannot send reports in its name.
typeset -g _ombry_report_id=$OMBRY_BUFFER_REPORT_ID
unset OMBRY_BUFFER_REPORT_ID
typeset -gi _ombry_prompt=0 _ombry_revision=0
typeset -g _ombry_reported=  # the state last reported

# Reports the editor's state when it changed: kind A with the buffer, or U when the buffer
# cannot be reported (too long, or holding control characters).
_ombry_report() {
    emulate -L zsh
    setopt extended_glob
    local state="$PREBUFFER"$'\0'"$BUFFER"$'\0'"$CURSOR"
    [[ $state == "$_ombry_reported" ]] && return
    _ombry_reported=$state
    (( _ombry_revision++ ))
    local text=$PREBUFFER$BUFFER before=${BUFFER[1,CURSOR]} kind=A
    if [[ $text == *[$'\x00'-$'\x08'$'\x0b'-$'\x1f'$'\x7f'$'\u0080'-$'\u009f']* ]]; then
        kind=U
    fi
    setopt no_multibyte
    local -i continuation=${#PREBUFFER} cursor=$(( ${#PREBUFFER} + ${#before} ))
    (( ${#text} > 65536 )) && kind=U
    if [[ $kind == U ]]; then
        builtin print -rn -- $'\e]7502;1;'"$_ombry_report_id;$_ombry_prompt;$_ombry_revision;U;0;0;"$'\a'
        return
    fi
    _ombry_urlencode "$text"
    builtin print -rn -- $'\e]7502;1;'"$_ombry_report_id;$_ombry_prompt;$_ombry_revision;A;$continuation;$cursor;$REPLY"$'\a'
}

_ombry_report_line_init() {
    (( _ombry_prompt++ ))
    _ombry_revision=0
    _ombry_reported=
    _ombry_report
}

_ombry_report_line_finish() {
    (( _ombry_revision++ ))
    _ombry_reported=
    builtin print -rn -- $'\e]7502;1;'"$_ombry_report_id;$_ombry_prompt;$_ombry_revision;I;0;0;"$'\a'
}

_ombry_zle_hooks+=(
    line-init _ombry_report_line_init
    line-pre-redraw _ombry_report
    line-finish _ombry_report_line_finish
)

[[ -n $OMBRY_BUFFER_EDIT_SOCKET ]] || return 0
{
    zmodload zsh/net/socket zsh/datetime 2>/dev/null && zsocket "$OMBRY_BUFFER_EDIT_SOCKET" 2>/dev/null
} || { unset OMBRY_BUFFER_EDIT_SOCKET; return 0 }
unset OMBRY_BUFFER_EDIT_SOCKET
typeset -gi _ombry_edit_fd=$REPLY
builtin print -rn -u $_ombry_edit_fd -- "1;$_ombry_report_id;READY"$'\n'

# REPLY = the bytes of an escaped field ("x" then "\xHH" per byte); fails when malformed.
_ombry_unescape() {
    emulate -L zsh
    setopt extended_glob
    [[ $1 == x(\\x[0-9a-f][0-9a-f])# ]] || return 1
    REPLY=${(g::)1#x}
}

# REPLY = the status letter for one request line; applies the edit when it still fits.
_ombry_apply_edit() {
    emulate -L zsh
    local -a field
    field=("${(@s.;.)1}")
    REPLY=X
    (( ${#field} == 12 )) && [[ $field[1] == 1 && $field[2] == $_ombry_report_id ]] || return
    local -i now
    (( now = EPOCHREALTIME * 1000 ))
    [[ $field[7] == <-> ]] || return
    if (( now > field[7] )); then
        REPLY=D
        return
    fi
    local expected buffer prefix
    _ombry_unescape $field[10] && expected=$REPLY || { REPLY=X; return }
    _ombry_unescape $field[11] && buffer=$REPLY || { REPLY=X; return }
    _ombry_unescape $field[12] && prefix=$REPLY || { REPLY=X; return }
    [[ $buffer == "$prefix"* ]] || { REPLY=X; return }
    local before=${BUFFER[1,CURSOR]}
    setopt local_options no_multibyte
    local -i continuation=${#PREBUFFER} cursor=$(( ${#PREBUFFER} + ${#before} ))
    setopt multibyte
    if [[ $field[4] != $_ombry_prompt || $field[5] != $_ombry_revision ||
          $field[8] != $continuation || $field[9] != $cursor ||
          $expected != "$PREBUFFER$BUFFER" ]]; then
        REPLY=S
        return
    fi
    BUFFER=$buffer
    CURSOR=${#prefix}
    REPLY=A
}

# Called by zle when the socket has a request (or was closed).
_ombry_edit_ready() {
    emulate -L zsh
    local fd=$1 line request
    if ! IFS= builtin read -r -u $fd line; then
        zle -F $fd
        exec {fd}<&-
        return
    fi
    request=${${(s.;.)line}[3]}
    _ombry_apply_edit "$line"
    builtin print -rn -u $fd -- "1;$_ombry_report_id;$request;$REPLY"$'\n'
    if [[ $REPLY == A ]]; then
        _ombry_report
        zle -R
    fi
}
zle -N _ombry_edit_ready
zle -F -w $_ombry_edit_fd _ombry_edit_ready
