// Context pages above a searched region.
#include "search/ContextPages.h"

#include "page-list/PageList.h"
#include "search/SearchWindow.h"

namespace zaririrovi {

Status appendContextAbove(SearchWindow& window, const PageList& list, PageNode* below,
                          size_t bytes, ContextLimit limit,
                          SearchArray<PageNode*>& scratch) noexcept {
    scratch.clear();
    if (bytes == 0) return Status::success();
    // Which pages qualify is only known from their text: a probe window measures them, then
    // they enter the real window in screen order.
    Allocator& allocator = list.allocator();
    SearchWindow probe(allocator, SearchDirection::forward, &window.pageCopies());
    size_t total = 0;
    for (PageNode* node = below->prev; node != nullptr; node = node->prev) {
        probe.clear();
        Result<std::optional<size_t>> added = probe.appendContext(list, node);
        if (!added) return added.status();
        if (!added->has_value()) break;
        if (Status s = scratch.push(node); !s) return s;
        total += **added;
        const size_t measured = limit == ContextLimit::onePage ? **added : total;
        if (measured >= bytes) break;
    }
    for (size_t i = scratch.size(); i-- > 0;) {
        Result<size_t> appended = window.append(list, scratch[i]);
        if (!appended) return appended.status();
    }
    return Status::success();
}

}  // namespace zaririrovi
