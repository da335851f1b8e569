// A tab's split tree is the workspace's; the application uses it and its geometry by these names.
#pragma once

#include "TermMux/workspace/SplitLayout.h"

namespace Ombry {

using OmbryLibrary::LayoutAxis;
using OmbryLibrary::LayoutRect;
using OmbryLibrary::LayoutShape;
using TermMux::allSplitDirections;
using TermMux::SplitDirection;
using TermMux::SplitLayout;

}  // namespace Ombry
