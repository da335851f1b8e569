// The daemon's and its client's name for the tree's one descriptor owner; new code names
// OmbryCommon::OwnedDescriptor itself.
#pragma once

#include "common/OwnedDescriptor.h"

namespace TermPTY {

using SessionDaemonScopedDescriptor = OmbryCommon::OwnedDescriptor;

}  // namespace TermPTY
