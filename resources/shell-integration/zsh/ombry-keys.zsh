# Ombry key bindings for zsh with shell integration: the private sequences ESC [ 9001 ~ to
# ESC [ 9008 ~ that the terminal sends for its line-editing shortcuts. Bound in the emacs and
# vi insert keymaps, so a later `bindkey -e` or `bindkey -v` in the user's .zshrc keeps them.
() {
    local keymap
    for keymap in emacs viins; do
        bindkey -M $keymap '\e[9001~' beginning-of-line
        bindkey -M $keymap '\e[9002~' end-of-line
        bindkey -M $keymap '\e[9003~' backward-word
        bindkey -M $keymap '\e[9004~' forward-word
        bindkey -M $keymap '\e[9005~' backward-kill-line
        bindkey -M $keymap '\e[9006~' backward-kill-word
        bindkey -M $keymap '\e[9007~' undo
        bindkey -M $keymap '\e[9008~' redo
    done
}
