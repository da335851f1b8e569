#pragma once

#include <cstdint>
#include <optional>

#include "TermEngine/roles/CellRole.h"
#include "zaririrovi.h"

namespace TermEngine::PromptCells {

// Cells of the primary screen addressed by linear index (screen row x column count + column),
// read with the engine lock held.

std::optional<TesseltGridRef> cellAt(TesseltTerminal terminal, std::int64_t index,
                                     std::int64_t columns);
// The linear index of a resolved cell.
std::optional<std::int64_t> indexOf(TesseltTerminal terminal, const TesseltGridRef& ref,
                                    std::int64_t columns);
// The linear index of the cursor's cell.
std::optional<std::int64_t> cursorIndex(TesseltTerminal terminal, std::int64_t columns);

std::optional<CellRole> role(const TesseltGridRef& ref);
bool hasText(const TesseltGridRef& ref);
// Cells in [from, to) that resolve and are no spacer of a wide character (an unreadable cell
// counts): the cells a shell's cursor steps over one key at a time.
std::int64_t characterCells(TesseltTerminal terminal, std::int64_t from, std::int64_t to,
                            std::int64_t columns);

}  // namespace TermEngine::PromptCells
