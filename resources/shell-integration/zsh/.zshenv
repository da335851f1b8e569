# Ombry: zsh reads this file first because ZDOTDIR points at this folder. Give the user's own
# ZDOTDIR back, so that zsh reads the user's startup files from the usual place, read the
# user's .zshenv, then load the integration in interactive shells.
if [[ -n ${OMBRY_ORIG_ZDOTDIR+set} ]]; then
    ZDOTDIR=$OMBRY_ORIG_ZDOTDIR
    unset OMBRY_ORIG_ZDOTDIR
else
    unset ZDOTDIR
fi

if [[ -r ${ZDOTDIR:-$HOME}/.zshenv ]]; then
    builtin source "${ZDOTDIR:-$HOME}/.zshenv"
fi

if [[ -o interactive && -r $OMBRY_SHELL_INTEGRATION_DIR/zsh/ombry-integration.zsh ]]; then
    builtin source "$OMBRY_SHELL_INTEGRATION_DIR/zsh/ombry-integration.zsh"
fi
