#pragma once

#include <cstdint>

#include "TermEngine/folds/CommandFolds.h"
#include "TermEngine/links/TerminalLink.h"

namespace TermEngine {

// The text of a view row as UTF-16 with the column of each code unit (spacer tails of wide
// characters left out, empty cells as spaces). Cells resolve as the folds resolve them, so rows
// hidden by folds, summary rows and rows of excluded output read as nothing. Lock held.
RowTextColumns rowTextAndColumns(CommandFolds& folds, std::int64_t viewRow, std::int64_t columns);

}  // namespace TermEngine
