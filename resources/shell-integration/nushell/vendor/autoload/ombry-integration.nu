# Ombry shell integration for nushell, found through XDG_DATA_DIRS: nushell marks prompts,
# commands, exit codes and the working directory itself (OSC 133, OSC 7) once asked to.
$env.config.shell_integration.osc133 = true
$env.config.shell_integration.osc7 = true
