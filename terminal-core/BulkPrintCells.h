#pragma once

#include <cstdint>

#include "Cell.h"
#include "Page.h"

// What the bulk print paths (codepoint runs and ASCII bytes) share about the cells they replace.
namespace zaririrovi::bulkprint {

// A cell the bulk paths may overwrite directly: narrow, no hyperlink, and not
// text_with_grapheme (the other tags are fine).
inline bool overwritable(Cell cell) noexcept {
    return (cell.raw & (Cell::widthKindMask | Cell::hasHyperlinkMask)) == 0 &&
           cell.content_tag() != ContentTag::text_with_grapheme;
}

// Style references given back in runs of equal ids.
class StyleReleases {
  public:
    explicit StyleReleases(Page& page) noexcept : page_(page) {}
    ~StyleReleases() { flush(); }
    StyleReleases(const StyleReleases&) = delete;
    StyleReleases& operator=(const StyleReleases&) = delete;

    void add(uint16_t id) noexcept {
        if (id != id_) {
            flush();
            id_ = id;
        }
        ++count_;
    }

  private:
    void flush() noexcept {
        if (id_ != 0 && count_ != 0) {
            page_.releaseStyle(id_, count_);
        }
        count_ = 0;
    }

    Page& page_;
    uint16_t id_ = 0;
    uint32_t count_ = 0;
};

}  // namespace zaririrovi::bulkprint
