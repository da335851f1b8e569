#pragma once

#include "base/Allocator.h"
#include "base/CoreError.h"
#include "page/Page.h"
#include "render-state/RenderRow.h"

namespace zaririrovi {

// Finds the runs of kitty placeholder cells (U+10EEEE) in a freshly copied row and appends them,
// unresolved, to the row's run list. A placeholder names its image by its foreground colour and
// its placement by its underline colour; its marks give the image row, the image column and the
// image id's high byte. Marks left out continue the run to the left; unknown marks are logged
// and count as left out. The row's graphemes must already be copied.
//
// appended is set when a run was appended. OutOfMemory when the run list cannot grow.
Status collectPlaceholderRuns(RenderRow& row, const Page& page, Allocator& allocator,
                              bool& appended) noexcept;

}  // namespace zaririrovi
