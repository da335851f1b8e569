# Ombry key bindings for zsh with shell integration: the private sequences ESC [ 9001 ~ to
# ESC [ 9008 ~ that the terminal sends for its line-editing shortcuts.
bindkey '\e[9001~' beginning-of-line
bindkey '\e[9002~' end-of-line
bindkey '\e[9003~' backward-word
bindkey '\e[9004~' forward-word
bindkey '\e[9005~' backward-kill-line
bindkey '\e[9006~' backward-kill-word
bindkey '\e[9007~' undo
bindkey '\e[9008~' redo
