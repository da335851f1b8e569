#pragma once

#include <cstdint>

#include "page-list/PageList.h"

namespace zaririrovi {

// Where a screen's pages split for a snapshot: the first page holding a row of the active area,
// how many pages run from it to the last one, how many older (history) pages lie before it, and
// the row of that first page where the active area begins.
struct ScreenPageSpan {
    PageNode* firstActive = nullptr;
    uint64_t activePages = 0;
    uint64_t historyPages = 0;
    uint16_t firstActiveRow = 0;

    static ScreenPageSpan of(const PageList& list) noexcept {
        ScreenPageSpan span;
        PageNode* node = list.last();
        uint64_t remaining = list.rows();
        span.activePages = 1;
        while (node->prev != nullptr && remaining > node->rows()) {
            remaining -= node->rows();
            node = node->prev;
            ++span.activePages;
        }
        span.firstActive = node;
        span.firstActiveRow = static_cast<uint16_t>(node->rows() > remaining ? node->rows() - remaining : 0);
        for (PageNode* older = node->prev; older != nullptr; older = older->prev) {
            ++span.historyPages;
        }
        return span;
    }
};

}  // namespace zaririrovi
