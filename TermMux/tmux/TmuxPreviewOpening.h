// What the opener of a native tmux attachment hands the preview transport: the preview plan's
// ssh program and arguments, and an environment reduced to what ssh needs from this process.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "OmbryLibrary/ssh/SSHTmuxPreviewPlan.h"
#include "pty/tmux/TmuxPreviewPipeTransport.h"

namespace TermMux::TmuxPreviewOpening {

using Environment = std::map<std::string, std::string>;
using Transport = TermPTY::TmuxPreviewPipeTransport;

// The process's own HOME, USER, LOGNAME, PATH, TMPDIR, LANG, SSH_AUTH_SOCK and LC_* variables,
// TERM set to xterm-256color, then the plan's changes (the inherited agent removed when the
// plan says so, its own variables entered).
Environment environment(const Environment& processEnvironment,
                        const OmbryLibrary::SSHTmuxPreviewPlan& plan);

// The transport for the plan, not started: its executable, its arguments after the program
// name and the environment above.
std::shared_ptr<Transport> transport(const OmbryLibrary::SSHTmuxPreviewPlan& plan);

}  // namespace TermMux::TmuxPreviewOpening
