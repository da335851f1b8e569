#pragma once

#include <cstdint>

#include "page-list/PageCompressionPass.h"
#include "page-list/PageList.h"
#include "page-list/PageNode.h"

namespace zaririrovi {

// A page list as the compression pass sees it: its nodes in order, their rows and serial
// numbers, the active area's height and where the viewport is.
class PageListCompression final {
  public:
    using Node = PageNode;

    explicit PageListCompression(PageList& list) noexcept : list_(list) {}

    PageNode* firstNode() noexcept { return list_.first(); }
    PageNode* lastNode() noexcept { return list_.last(); }
    PageNode* nextNode(PageNode* node) noexcept { return node->next; }
    PageNode* previousNode(PageNode* node) noexcept { return node->prev; }
    uint64_t rowCount(PageNode* node) noexcept { return node->rows(); }
    uint64_t serialNumber(PageNode* node) noexcept { return node->serial; }
    bool isCompressed(PageNode* node) noexcept { return node->isCompressed(); }
    bool compressNode(PageNode* node) noexcept { return list_.compressNode(node); }
    uint64_t nodeSerialCounter() noexcept { return list_.nextSerial(); }
    uint64_t reshapeCount() noexcept { return list_.reshapeCount(); }
    uint64_t activeRows() noexcept { return list_.rows(); }
    CompressionViewport<PageNode> viewport() noexcept;

  private:
    PageList& list_;
};

static_assert(ResumablePageList<PageListCompression>);

}  // namespace zaririrovi
