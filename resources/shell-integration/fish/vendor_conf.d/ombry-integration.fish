# Ombry shell integration for fish, found through XDG_DATA_DIRS. Marks where prompts, input and
# command output start, how each command ended and the working directory (OSC 133 and OSC 7).
status is-interactive; or exit
set -q __ombry_loaded; and exit
set -g __ombry_loaded 1

# "Also for ssh typed in Ombry shells": typed ssh goes through the tool, which brings the
# integration to the remote shell.
if set -q OMBRY_SSH_WRAPPER; and test -n "$OMBRY_SSH_WRAPPER"
    function ssh --wraps ssh
        if test -x "$OMBRY_SSH_WRAPPER"
            $OMBRY_SSH_WRAPPER ssh $argv
        else
            command ssh $argv
        end
    end
end

# Programs started from this shell get the data folders the user had.
if set -q OMBRY_SHELL_INTEGRATION_DIR
    set -l index (contains -i -- $OMBRY_SHELL_INTEGRATION_DIR $XDG_DATA_DIRS)
    and set -e XDG_DATA_DIRS[$index]
end

function __ombry_preexec --on-event fish_preexec
    printf '\e]133;C;cmdline_url=%s\a' (string escape --style=url -- $argv[1])
end

function __ombry_postexec --on-event fish_postexec
    printf '\e]133;D;%s\a' $status
end

function __ombry_prompt_start --on-event fish_prompt
    printf '\e]7;file://%s%s\a\e]133;A\a' $hostname (string escape --style=url -- $PWD)
end

# At the first prompt, after the user's configuration: the user's input starts where the
# prompt ends.
function __ombry_mark_prompt_end --on-event fish_prompt
    functions -e __ombry_mark_prompt_end
    functions -q fish_prompt; or return
    functions -c fish_prompt __ombry_user_prompt
    function fish_prompt
        __ombry_user_prompt
        printf '\e]133;B\a'
    end
end
