// What the Files model reads of a pane: the folder its shell was started in, the folder the
// shell reported last, the SSH host the pane was opened for, and the host and folder its output
// reported of a shell on another host.
#pragma once

#include <optional>

#include "OmbryLibrary/files/FilesPane.h"

namespace Ombry {

class OmbrySession;
class PaneView;

OmbryLibrary::FilesPane filesPaneOf(const OmbrySession& session);
// None when the pane's session is not a terminal session of ours (a test pane, say).
std::optional<OmbryLibrary::FilesPane> filesPaneOf(const PaneView& pane);

}  // namespace Ombry
