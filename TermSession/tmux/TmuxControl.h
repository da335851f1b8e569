// The tmux control-mode pieces the application drives for a native tmux attachment, seen
// through the session module: the read-only preview transport, the control client, the
// inventory with its layouts, the pane snapshot request and the grid size of a pane. The
// application reaches them only through these names.
#pragma once

#include "pty/SessionTransport.h"
#include "pty/SessionTransportSize.h"
#include "pty/tmux/TmuxControlClient.h"
#include "pty/tmux/TmuxControlParser.h"
#include "pty/tmux/TmuxInventory.h"
#include "pty/tmux/TmuxLayout.h"
#include "pty/tmux/TmuxPaneSnapshotRequest.h"
#include "pty/tmux/TmuxPreviewPipeTransport.h"

namespace TermSession {

using GridSize = TermPTY::SessionTransportSize;
using SessionTransport = TermPTY::SessionTransport;
using TmuxControlClient = TermPTY::TmuxControlClient;
using TmuxControlFraming = TermPTY::TmuxControlParser::Framing;
using TmuxInventory = TermPTY::TmuxInventory;
using TmuxLayout = TermPTY::TmuxLayout;
using TmuxLayoutAxis = TermPTY::TmuxLayoutAxis;
using TmuxPaneSnapshotRequest = TermPTY::TmuxPaneSnapshotRequest;
using TmuxPreviewPipeTransport = TermPTY::TmuxPreviewPipeTransport;

}  // namespace TermSession
