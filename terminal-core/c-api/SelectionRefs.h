// Grid refs and selections crossing the C interface: a host's ref is only followed when its node
// is a node of the page list and its row and column lie in that node's page.
#pragma once

#include <optional>

#include "c-api/CPoint.h"
#include "page-list/PageList.h"
#include "page-list/Selection.h"
#include "zaririrovi.h"

namespace zaririrovi {

inline std::optional<Pin> checkedPin(const PageList& list, const TesseltGridRef& ref) noexcept {
    if (ref.node == nullptr) return std::nullopt;
    for (PageNode* node = list.first(); node != nullptr; node = node->next) {
        if (node != ref.node) continue;
        if (ref.y >= node->rows() || ref.x >= node->cols()) return std::nullopt;
        return corePin(ref);
    }
    return std::nullopt;
}

inline TesseltSelection cSelection(const Selection& selection) noexcept {
    TesseltSelection out{};
    out.start = cGridRef(selection.start.pin());
    out.end = cGridRef(selection.end.pin());
    out.rectangle = selection.rectangle;
    return out;
}

}  // namespace zaririrovi
