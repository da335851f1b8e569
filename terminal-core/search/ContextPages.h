// The soft-wrapped pages just above a region, which a match may start on and run out of.
#pragma once

#include <cstddef>

#include "base/CoreError.h"
#include "search/SearchArray.h"

namespace zaririrovi {

class PageList;
class SearchWindow;
struct PageNode;

// How far up context is taken: until one page alone, or the pages together, bring the bytes.
enum class ContextLimit : uint8_t { onePage, together };

// Appends to window the pages above `below` whose last row is soft-wrapped, going up until a
// page is not wrapped or `bytes` bytes were added (by one page or together), topmost first.
// scratch is working storage. OutOfMemory leaves the window as it may have been partly fed;
// callers clear it.
Status appendContextAbove(SearchWindow& window, const PageList& list, PageNode* below,
                          size_t bytes, ContextLimit limit,
                          SearchArray<PageNode*>& scratch) noexcept;

}  // namespace zaririrovi
