// The C entries of the terminal-wide search. A search is registered with its terminal like a
// tracked pin: freeing the terminal first detaches it, and freeing it later touches nothing of
// the terminal.
#include <cstring>

#include "c-api/CopiedValue.h"
#include "c-api/CoreResult.h"
#include "c-api/SearchObject.h"
#include "c-api/TerminalHandle.h"
#include "page-list/PageList.h"
#include "zaririrovi.h"

using zaririrovi::MatchList;
using zaririrovi::SearchMatch;
using zaririrovi::SelectMove;

namespace {

// Both ends of the result are cells inside the match. The start takes the first row of the match's
// first piece, and the end is worked out from its last piece, so a match that runs over several
// nodes still gives one selection.
TesseltSelection selectionOf(const SearchMatch& match) noexcept {
    TesseltSelection selection{};
    selection.start = TesseltGridRef{match.first().node, match.startX, match.first().firstRow};
    // endRow lies one past the last row, while a selection ends on the row itself: an endRow of 5
    // gives row 4.
    selection.end = TesseltGridRef{match.last().node, match.endX,
                                   static_cast<uint16_t>(match.last().endRow - 1)};
    selection.rectangle = false;
    return selection;
}

// The search is usable: it, its terminal link and the terminal exist.
bool attached(const TesseltSearchObject* search) noexcept {
    // The tests run from left to right, so the handle is known to be non-null before its members
    // are read.
    return search != nullptr && search->terminal != nullptr &&
           search->search.terminal() != nullptr;
}

using zaririrovi::c_api::put;

// Fills a TesseltSelectionArray with count selections from at(i).
template <typename At>
TesseltResult putSelections(void* out, uint64_t count, At&& at) noexcept {
    // The host's struct is copied in and out bytewise, because out is a bare pointer with no
    // promised alignment.
    TesseltSelectionArray array;
    std::memcpy(&array, out, sizeof array);
    array.len = count;
    // The length goes back before any check can fail, so the host learns how much room it needs.
    // With 3 matches and a capacity of 0 it reads len 3 and TESSELT_OUT_OF_SPACE, and can call
    // again with room for 3.
    std::memcpy(out, &array, sizeof array);
    // This comes before the pointer test so that a null ptr with capacity 0 works as a size query.
    // No selection is written when the room is too small.
    if (count > array.capacity) return TESSELT_OUT_OF_SPACE;
    if (count > 0 && array.ptr == nullptr) return TESSELT_INVALID_VALUE;
    for (uint64_t i = 0; i < count; ++i) array.ptr[i] = selectionOf(at(i));
    return TESSELT_SUCCESS;
}

// Shared by the next and previous entries: moves the selection, then brings the new match into
// view unless scrolling is off or the match is already visible.
TesseltResult selectMatch(TesseltSearch search, SelectMove move) noexcept {
    if (!attached(search)) return TESSELT_INVALID_VALUE;
    zaririrovi::TerminalWideSearch& wide = search->search;
    if (!wide.active()) return TESSELT_NO_VALUE;
    zaririrovi::Result<bool> selected = wide.select(move);
    // A failed select and a select that found nothing are kept apart: the first returns its own
    // status, the second TESSELT_NO_VALUE.
    if (!selected) return zaririrovi::resultOf(selected.status());
    if (!*selected) return TESSELT_NO_VALUE;
    if (wide.noScroll || wide.selectedInViewport()) return TESSELT_SUCCESS;
    // The match is dereferenced below without a test, relying on select having just returned true.
    const std::optional<SearchMatch> match = wide.activeSearch()->selectedMatch();
    TesseltTerminalObject& terminal = *search->terminal;
    // Counts a viewport move for the active screen slot. The gesture entry hands these same
    // counters to its handler, so a scroll made here must be counted too.
    ++terminal.viewportScrolls[terminal.activeSlot()];
    const zaririrovi::Pin start{match->first().node, match->first().firstRow, match->startX};
    terminal.terminal.screen().pages().scroll(zaririrovi::ViewportScroll::toPin(start));
    return TESSELT_SUCCESS;
}

}  // namespace

// The handle reaches the host only after creation, registration and attachment are done; on each
// failure past the first check *out stays null.
TesseltResult tesselt_search_new(const TesseltAllocator* allocator, TesseltSearch* out,
                                 TesseltTerminal terminal) noexcept {
    if (out == nullptr) return TESSELT_INVALID_VALUE;
    *out = nullptr;
    if (terminal == nullptr) return TESSELT_INVALID_VALUE;
    TesseltSearch search = nullptr;
    if (TesseltResult made = zaririrovi::createHostObject(allocator, &search);
        made != TESSELT_SUCCESS) {
        return made;
    }
    // Registration can fail, so it comes before the link is set; the new object can then be
    // destroyed with nothing to undo on the terminal.
    if (!terminal->searches.insert(search)) {
        zaririrovi::destroyHostObject(search);
        return TESSELT_OUT_OF_MEMORY;
    }
    search->terminal = terminal;
    search->search.attach(terminal->terminal);
    *out = search;
    return TESSELT_SUCCESS;
}

void tesselt_search_free(TesseltSearch search) noexcept {
    if (search == nullptr) return;
    // The terminal must drop its entry before the object goes, or its list would keep a dangling
    // pointer.
    if (search->terminal != nullptr) search->terminal->searches.remove(search);
    zaririrovi::destroyHostObject(search);
}

TesseltResult tesselt_search_set(TesseltSearch search, TesseltSearchOption option,
                                 const void* value) noexcept {
    if (option == 0) return TESSELT_INVALID_VALUE;
    if (option == TESSELT_SEARCH_OPT_NEEDLE) {
        // The needle needs a live terminal, whereas the no-scroll option below needs only the
        // handle and can still be set after the terminal was freed.
        if (!attached(search)) return TESSELT_INVALID_VALUE;
        TesseltString needle{};
        // A null value leaves the struct zeroed, which sets an empty needle.
        if (value != nullptr) std::memcpy(&needle, value, sizeof needle);
        if (needle.len != 0 && needle.ptr == nullptr) return TESSELT_INVALID_VALUE;
        // Where size_t is narrower than the length field, the cast below would cut the length
        // short, so such a length is refused.
        if (needle.len > SIZE_MAX) return TESSELT_OUT_OF_MEMORY;
        const std::string_view text(reinterpret_cast<const char*>(needle.ptr),
                                    static_cast<size_t>(needle.len));
        return zaririrovi::resultOf(search->search.setNeedle(text));
    }
    if (option == TESSELT_SEARCH_OPT_NO_SCROLL) {
        if (search == nullptr) return TESSELT_INVALID_VALUE;
        int32_t flag = 0;
        if (value != nullptr) std::memcpy(&flag, value, sizeof flag);
        // Another number, such as 2, is refused and leaves the setting as it was; a null value
        // counts as 0.
        if (flag != 0 && flag != 1) return TESSELT_INVALID_VALUE;
        search->search.noScroll = flag == 1;
        return TESSELT_SUCCESS;
    }
    return TESSELT_UNKNOWN_ID;
}

TesseltResult tesselt_search_get(TesseltSearch search, TesseltSearchData data,
                                 void* out) noexcept {
    if (out == nullptr || data == 0) return TESSELT_INVALID_VALUE;
    // Ids past the last one end here, which lets the switch use its default branch for the
    // no-scroll flag.
    if (data > TESSELT_SEARCH_DATA_NO_SCROLL) return TESSELT_UNKNOWN_ID;
    if (search == nullptr) return TESSELT_INVALID_VALUE;
    zaririrovi::TerminalWideSearch& wide = search->search;
    // Null when no search is active. The cases below then report a total of 0, an empty match list
    // or no selected match.
    zaririrovi::ScreenSearch* screen = wide.active() ? wide.activeSearch() : nullptr;
    switch (data) {
        case TESSELT_SEARCH_DATA_PROGRESS:
            return put(out, static_cast<int32_t>(wide.progress()));
        case TESSELT_SEARCH_DATA_NEEDLE: {
            if (!wide.active()) return TESSELT_NO_VALUE;
            const std::string_view needle = wide.needle();
            // The bytes are not copied here: the host gets a pointer to the storage that needle()
            // views and must not use it for longer than that storage lasts.
            return put(out, TesseltString{reinterpret_cast<const uint8_t*>(needle.data()),
                                          needle.size()});
        }
        case TESSELT_SEARCH_DATA_TOTAL:
            return put(out, static_cast<uint64_t>(screen != nullptr ? screen->total() : 0));
        case TESSELT_SEARCH_DATA_SELECTED_INDEX:
        case TESSELT_SEARCH_DATA_SELECTED: {
            if (screen == nullptr) return TESSELT_NO_VALUE;
            const std::optional<SearchMatch> match = screen->selectedMatch();
            if (!match) return TESSELT_NO_VALUE;
            if (data == TESSELT_SEARCH_DATA_SELECTED) return put(out, selectionOf(*match));
            // The index is read without a test because a selected match was found just above.
            return put(out, static_cast<uint64_t>(*screen->selectedIndex()));
        }
        case TESSELT_SEARCH_DATA_MATCHES: {
            const uint64_t count = screen != nullptr ? screen->total() : 0;
            // With no screen the count is 0, so the lambda is never called and the null pointer is
            // never followed.
            return putSelections(out, count, [&](uint64_t i) { return screen->match(i); });
        }
        case TESSELT_SEARCH_DATA_VIEWPORT_MATCHES: {
            if (!wide.active()) {
                return putSelections(out, 0, [](uint64_t) { return SearchMatch{}; });
            }
            zaririrovi::Result<const MatchList*> matches = wide.viewportMatches();
            // A failure returns before the host's array is touched, so its len keeps the old
            // value.
            if (!matches) return zaririrovi::resultOf(matches.status());
            const MatchList& list = **matches;
            return putSelections(out, list.size(), [&](uint64_t i) { return list.at(i); });
        }
        default:
            return put(out, static_cast<int32_t>(wide.noScroll ? 1 : 0));
    }
}

TesseltResult tesselt_search_update(TesseltSearch search) noexcept {
    if (!attached(search)) return TESSELT_INVALID_VALUE;
    search->search.update(true);
    return TESSELT_SUCCESS;
}

TesseltResult tesselt_search_tick(TesseltSearch search, int32_t* out_progress) noexcept {
    if (!attached(search)) return TESSELT_INVALID_VALUE;
    search->search.tick();
    // Read after the tick, so the host sees the state this step led to; a host that does not need
    // it passes null.
    if (out_progress != nullptr) *out_progress = static_cast<int32_t>(search->search.progress());
    return TESSELT_SUCCESS;
}

TesseltResult tesselt_search_select_next(TesseltSearch search) noexcept {
    return selectMatch(search, SelectMove::next);
}

TesseltResult tesselt_search_select_previous(TesseltSearch search) noexcept {
    return selectMatch(search, SelectMove::previous);
}
