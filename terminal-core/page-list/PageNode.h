#pragma once

#include <cstddef>
#include <cstdint>

#include "page-list/CompressedPage.h"
#include "page-list/PageCompression.h"
#include "page/Page.h"

namespace zaririrovi {

// One node of a page list: the links, the page it owns, and the page's compressed form.
//
// A node's page is either live (its memory block holds the page) or compressed (the block was
// handed back to the system and the content lives in `compressed`). The page's header
// fields (size in use, capacity, memory base) stay valid either way, so `rows()`, `cols()` and
// `header()` never restore. Everything that reads or writes page content goes through
// `access()`, which restores a compressed page first; code about to overwrite or release a
// page calls `discardCompressed()` instead.
struct PageNode {
    PageNode* prev = nullptr;
    PageNode* next = nullptr;

    // The page, ready to read and write. Never fails: a compressed copy that cannot be decoded
    // (which only damaged memory can cause) is logged and the page presented as cleared rows.
    Page& access() noexcept {
        if (compressed.holdsPage()) [[unlikely]] {
            (void)PageCompression::restore(page_, compressed);
        }
        return page_;
    }

    // access() that reports a compressed copy that could not be restored; the page then reads
    // as cleared rows, never half-restored.
    Status accessChecked() noexcept {
        if (compressed.holdsPage()) {
            return PageCompression::restore(page_, compressed);
        }
        return Status::success();
    }

    // The page's header without restoring: size in use, capacity, memory base and length. The
    // block's content must not be read or written through it.
    const Page& header() const noexcept { return page_; }
    Page& header() noexcept { return page_; }

    uint16_t rows() const noexcept { return page_.rows; }
    uint16_t cols() const noexcept { return page_.cols; }

    // Drops a compressed copy without decoding it: the block is taken back into use (its
    // content is then undefined) and the copy freed. For callers about to overwrite or release
    // the page.
    void discardCompressed() noexcept { PageCompression::discard(page_, compressed); }

    bool isCompressed() const noexcept { return compressed.holdsPage(); }

    // The compressed form kept by page compression; empty while the page is live.
    CompressedPage compressed;

    // Handed out by the list for every page laid out in the node; only grows, so (node, serial)
    // tells a reader whether the content was replaced.
    uint64_t serial = 0;
    // The page's memory is a block of its own rather than a standard pooled block.
    bool bigPage = false;
    // Rows in [cleanRowsEnd, staleRowsEnd) may still hold an earlier page's content: the list's
    // last page can be laid out in a recycled block without clearing its cells, and then clears
    // each row as it comes into use. Both 0 on a page that is not the last.
    uint16_t cleanRowsEnd = 0;
    uint16_t staleRowsEnd = 0;

private:
    friend class PageList;

    Page page_;
};

}  // namespace zaririrovi
