#include "page-list/Pin.h"

#include <algorithm>

#include "page-list/PageNode.h"

namespace zaririrovi {

namespace {

uint16_t lastColumn(const PageNode* node) {
    return node->cols() == 0 ? 0 : static_cast<uint16_t>(node->cols() - 1);
}

}  // namespace

Pin::Down Pin::down(uint64_t n) const noexcept {
    const uint64_t below = node->rows() > y ? node->rows() - y - 1u : 0u;
    if (n <= below) {
        return {Pin{node, static_cast<uint16_t>(std::min<uint64_t>(y + n, 65535)), x, false}, 0};
    }
    uint64_t remaining = n - below;
    PageNode* current = node;
    for (PageNode* next = node->next; next != nullptr; next = next->next) {
        if (next->rows() >= remaining) {
            return {Pin{next, static_cast<uint16_t>(remaining - 1),
                        std::min(x, lastColumn(next)), false},
                    0};
        }
        remaining -= next->rows();
        if (next->rows() > 0) {
            current = next;
        }
    }
    const uint16_t lastRow = current->rows() == 0 ? 0 : static_cast<uint16_t>(current->rows() - 1);
    return {Pin{current, lastRow, std::min(x, lastColumn(current)), false}, remaining};
}

}  // namespace zaririrovi
