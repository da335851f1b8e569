// PageList: building a list from pages a snapshot restore decoded.
#include "page-list/PageList.h"

namespace zaririrovi {

Result<PageNode*> PageList::makeDetachedNode(const PageCapacity& capacity) noexcept {
    // The page is written in full at once: its memory is taken in with one call.
    Result<PageNode*> node = makeNode(capacity, 0, true);
    if (node) {
        (*node)->prev = (*node)->next = nullptr;
    }
    return node;
}

void PageList::adoptPages(PageNode* first, PageNode* last) noexcept {
    noteReshape();
    PageNode* old = first_;
    for (PageNode* node = old; node != nullptr; node = node->next) {
        evacuatePins(node, first);
    }
    first_ = last_ = nullptr;
    destroyNodeChain(old);
    first_ = first;
    last_ = last;
    totalRows_ = 0;
    for (PageNode* node = first; node != nullptr; node = node->next) {
        totalRows_ += node->rows();
    }
    *viewportPin_ = Pin{first_, 0, 0, false};
    viewportKind_ = ViewportKind::active;
    viewportRowCache_.reset();
    setScrollbackLimits(maxBytes_, maxScrollbackRows_);
    bumpChangeCounter();
}

void PageList::prependPage(PageNode* node) noexcept {
    noteReshape();
    node->prev = nullptr;
    node->next = first_;
    if (first_ != nullptr) {
        first_->prev = node;
    } else {
        last_ = node;
    }
    first_ = node;
    totalRows_ += node->rows();
    if (viewportKind_ == ViewportKind::pin && viewportRowCache_) {
        *viewportRowCache_ += node->rows();
    }
    bumpChangeCounter();
}

}  // namespace zaririrovi
