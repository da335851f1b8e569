# Ombry shell integration for bash, read in place of ~/.bashrc (bash --rcfile ... -i). Reads the
# user's own startup files as bash would, then marks where prompts, input and command output
# start, how each command ended and the working directory (OSC 133 and OSC 7).

if [[ ${OMBRY_BASH_LOGIN-} == 1 ]]; then
    # Started for a login shell: the files a login shell reads.
    unset OMBRY_BASH_LOGIN
    _ombry_tool_folder=${PATH%%:*}
    [[ -r /etc/profile ]] && builtin source /etc/profile
    for _ombry_file in ~/.bash_profile ~/.bash_login ~/.profile; do
        if [[ -r $_ombry_file ]]; then
            builtin source "$_ombry_file"
            break
        fi
    done
    # A profile that sets PATH afresh drops the folder of the ombry tool, which the editor
    # variables name without a path: put it back in front.
    if [[ ${EDITOR-} == "ombry edit --wait" && -x $_ombry_tool_folder/ombry &&
          :$PATH: != *:$_ombry_tool_folder:* ]]; then
        PATH=$_ombry_tool_folder:$PATH
    fi
    unset _ombry_file _ombry_tool_folder
else
    [[ -r /etc/bash.bashrc ]] && builtin source /etc/bash.bashrc
    [[ -r ~/.bashrc ]] && builtin source ~/.bashrc
fi

if [[ $- == *i* && -z ${_ombry_loaded-} ]]; then
    _ombry_loaded=1
    _ombry_running=       # a command ran since the last prompt
    _ombry_at_prompt=     # the next command the DEBUG trap sees is the user's
    _ombry_histcmd=0      # HISTCMD at the prompt: the history number of the next line

    # REPLY = the argument percent-encoded byte by byte, outside a small safe set.
    _ombry_urlencode() {
        local LC_ALL=C text=$1 out= c
        local -i i
        if [[ $text != *[^A-Za-z0-9/._~-]* ]]; then
            REPLY=$text
            return
        fi
        for (( i = 0; i < ${#text}; i++ )); do
            c=${text:i:1}
            case $c in
            [A-Za-z0-9/._~-]) out+=$c ;;
            *) printf -v c '%%%02X' "'$c"; out+=$c ;;
            esac
        done
        REPLY=$out
    }

    _ombry_precmd() {
        local ret=$?
        if [[ -n $_ombry_running ]]; then
            builtin printf '\e]133;D;%s\a' "$ret"
            _ombry_running=
        fi
        _ombry_urlencode "$PWD"
        builtin printf '\e]7;file://%s%s\a\e]133;A\a' "$HOSTNAME" "$REPLY"
        return $ret
    }

    # Runs last before the prompt: the user's input starts where the prompt ends. Readline
    # reprints the prompt when it redraws the line (after a resize, for one): the prompt-start
    # mark in front keeps a reprinted prompt from counting as typed input.
    _ombry_prompt_end() {
        local ret=$?
        local start='\[\e]133;P\a\]' mark='\[\e]133;B\a\]'
        [[ $PS1 == "$start"* ]] || PS1=$start$PS1
        [[ $PS1 == *"$mark" ]] || PS1+=$mark
        _ombry_histcmd=$HISTCMD
        _ombry_at_prompt=1
        return $ret
    }

    # The first command after the prompt is the user's: its output starts now. The whole
    # line comes from the history when it was recorded there, else the first simple command.
    _ombry_debug() {
        [[ -n $_ombry_at_prompt ]] || return 0
        _ombry_at_prompt=
        [[ $BASH_COMMAND == _ombry_precmd ]] && return 0
        _ombry_running=1
        local entry number line=$BASH_COMMAND
        entry=$(HISTTIMEFORMAT= builtin history 1)
        number=${entry#"${entry%%[0-9]*}"}
        number=${number%%[!0-9]*}
        # Recorded under the number the prompt expected: this very line.
        if [[ -n $number && $number == "$_ombry_histcmd" ]]; then
            line=${entry#*[0-9][ *] }
        fi
        _ombry_urlencode "$line"
        builtin printf '\e]133;C;cmdline_url=%s\a' "$REPLY"
    }

    PROMPT_COMMAND=(_ombry_precmd "${PROMPT_COMMAND[@]}" _ombry_prompt_end)
    _ombry_user_debug=$(trap -p DEBUG)
    if [[ -n $_ombry_user_debug ]]; then
        eval "_ombry_user_debug=${_ombry_user_debug#trap -- }"
        _ombry_user_debug=${_ombry_user_debug% DEBUG}
        trap '_ombry_debug; eval "$_ombry_user_debug"' DEBUG
    else
        unset _ombry_user_debug
        trap _ombry_debug DEBUG
    fi
fi

# "Also for ssh typed in Ombry shells": typed ssh goes through the tool, which brings the
# integration to the remote shell.
if [[ $- == *i* && -n ${OMBRY_SSH_WRAPPER-} ]]; then
    ssh() {
        if [[ -x ${OMBRY_SSH_WRAPPER-} ]]; then "$OMBRY_SSH_WRAPPER" ssh "$@"; else command ssh "$@"; fi
    }
fi
