// Page compression on a page list: one node at a time, read-only copies, and the host-driven
// pass over the scrollback.
#include "page-list/PageListCompression.h"

namespace zaririrovi {

CompressionViewport<PageNode> PageListCompression::viewport() noexcept {
    switch (list_.viewportKind()) {
        case ViewportKind::active:
            break;
        case ViewportKind::top:
            return {CompressionViewportKind::top, nullptr, 0};
        case ViewportKind::pin: {
            const Pin& pin = list_.viewportPin();
            return {CompressionViewportKind::pin, pin.node, pin.y};
        }
    }
    return {CompressionViewportKind::active, nullptr, 0};
}

bool PageList::compressNode(PageNode* node) noexcept {
    // The header only: reading the content would restore a compressed page.
    return PageCompression::compress(node->header(), node->compressed, pagePool_,
                                     compressedCopies_, &largeScratch_, BlockRelease::byStretch);
}

Result<PageView> PageList::cloneCompressed(const PageNode* node,
                                           Allocator& allocator) const noexcept {
    return PageCompression::clone(node->header(), node->compressed, allocator);
}

Result<PageView> PageList::cloneText(const PageNode* node, Allocator& allocator) const noexcept {
    return PageCompression::cloneText(node->header(), node->compressed, allocator);
}

CompressionProgress PageList::compressPages(CompressionMode mode) noexcept {
    PageListCompression view(*this);
    return compressionPass_.run(view, mode);
}

}  // namespace zaririrovi
