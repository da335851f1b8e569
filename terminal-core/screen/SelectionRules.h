// The core's selection rules: word, line, command output, word between two cells, select all,
// and whether a point lies in a selection. Each walks cells with pins across page nodes and
// allocates nothing; pages that were compressed are restored as they are read.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "page-list/Pin.h"
#include "page-list/Selection.h"

namespace zaririrovi {

class PageList;

// The default word boundaries (20 codepoints) and the line whitespace set (3).
std::span<const uint32_t> defaultWordBoundaries() noexcept;
std::span<const uint32_t> lineWhitespace() noexcept;

// Cells in reading order, across page nodes: none past either end of the list.
std::optional<Pin> cellAfter(const Pin& pin) noexcept;
std::optional<Pin> cellBefore(const Pin& pin) noexcept;
// Whether a comes before b in reading order (equal positions: false).
bool pinBefore(const PageList& list, const Pin& a, const Pin& b) noexcept;

// The character word selection sees under a pin (a spacer tail: its wide character; a spacer
// head: the wide character continued on the next row); none for a cell without text.
std::optional<uint32_t> selectionCodepoint(const Pin& pin) noexcept;

std::optional<Selection> selectWord(const Pin& pin, std::span<const uint32_t> boundaries) noexcept;
// The logical line around pin; trimmed of whitespace when a set is given; with semanticBoundary
// cut where the cells' semantic content (prompt, input, output) changes.
std::optional<Selection> selectLine(const Pin& pin,
                                    std::optional<std::span<const uint32_t>> whitespace,
                                    bool semanticBoundary) noexcept;
// The output block of the command that pin's output cell belongs to.
std::optional<Selection> selectOutput(const PageList& list, const Pin& pin) noexcept;
// The first word met walking from `from` toward `toward`, both included.
std::optional<Selection> selectWordBetween(const PageList& list, const Pin& from,
                                           const Pin& toward,
                                           std::span<const uint32_t> boundaries) noexcept;
// First to last non-blank cell of the list; none when every cell is blank.
std::optional<Selection> selectAll(const PageList& list) noexcept;
// Whether the cell at pin lies inside selection.
bool selectionContains(const PageList& list, const Selection& selection, const Pin& pin) noexcept;

}  // namespace zaririrovi
