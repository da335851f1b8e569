/*
 * Works out which image data of a screen is written and beside which page. build numbers the
 * pages, then collects the images, resolves each placement to its root, and gives every image a
 * class from its placements; fillItems needs those classes and so runs last. Sorting does the
 * grouping: the finished arrays are cut into runs by end indexes, and the take methods walk them
 * with cursors. A failed step releases the whole plan.
 */
#include "snapshot/ScreenImagePlan.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>

#include "snapshot/ScreenPageSpan.h"

namespace zaririrovi {

// Pairs a node with its place in the list. The array is sorted by node address for lookup, so the
// number has to be kept beside it.
struct ScreenImagePlan::PageNumber {
    const PageNode* node = nullptr;
    uint32_t number = 0;
};

// Where an image's pixels go, as decided by its placements. While set is false no placement has
// named the image, and its items go to the trailing group.
struct ScreenImagePlan::ImageClass {
    ImageAnchor anchor = ImageAnchor::trailing;
    bool set = false;
    const PageNode* node = nullptr;
    uint32_t page = 0;
};

namespace {

// An array from the allocator, given back at scope end unless released to an owner.
template <typename T>
class ScratchArray final {
public:
    // The elements are value-constructed because the allocation may hand back raw memory, and
    // ImageClass entries are read before every one has been assigned.
    ScratchArray(Allocator& allocator, size_t count) noexcept
        : allocator_(allocator), data_(allocator.allocateArray<T>(count)), count_(count) {
        if (data_ != nullptr) std::uninitialized_value_construct_n(data_, count_);
    }
    ~ScratchArray() { allocator_.deallocateArray(data_, count_); }
    ScratchArray(const ScratchArray&) = delete;
    ScratchArray& operator=(const ScratchArray&) = delete;

    // A null pointer counts as a failure only when elements were asked for, so an empty array is
    // fine.
    bool ok() const noexcept { return data_ != nullptr || count_ == 0; }
    T* data() noexcept { return data_; }
    std::span<T> span() noexcept { return {data_, count_}; }

private:
    Allocator& allocator_;
    T* data_;
    size_t count_;
};

struct ImageOrder {
    uint32_t id = 0;
    uint32_t order = 0;
};

// The lexicographic order of (page, row): where a pin stands in the list.
bool atOrBelow(uint32_t page, uint16_t row, uint32_t topPage, uint16_t topRow) noexcept {
    // With the top at page 3, row 10, a pin at page 3, row 12 passes and one at page 2, row 40
    // does not, since the page is compared first.
    return std::tie(page, row) >= std::tie(topPage, topRow);
}

// Depth leads, so a parent comes before its children. Within one image, keys with the lowest bit
// clear go before those with it set, for example 2, 4, 1, 3.
bool sortPlacementKeys(const SnapshotPlacement& a, const SnapshotPlacement& b) noexcept {
    const uint64_t aExplicit = a.key.placement & 1, bExplicit = b.key.placement & 1;
    return std::tie(a.depth, a.key.imageId, aExplicit, a.key.placement) <
           std::tie(b.depth, b.key.imageId, bExplicit, b.key.placement);
}

}  // namespace

Status ScreenImagePlan::build(const Screen& screen, uint16_t key) noexcept {
    // The plan can be built again; arrays and cursors of an earlier build must go first.
    release();
    const ImageStorage& storage = screen.images();
    // An image still loading is enough to go on, so a valid plan may hold no images at all.
    if (storage.imageCount() == 0 && storage.loadingImage() == nullptr) return Status::success();
    screen_ = &screen;
    key_ = key;

    const PageList& list = screen.pages();
    size_t pageCount = 0;
    for (const PageNode* node = list.first(); node != nullptr; node = node->next) ++pageCount;
    ScratchArray<PageNumber> pages(allocator_, pageCount);
    if (!pages.ok()) return release(), CoreError::outOfMemory;
    uint32_t number = 0;
    for (const PageNode* node = list.first(); node != nullptr; node = node->next) {
        pages.data()[number] = PageNumber{node, number};
        ++number;
    }
    // std::less gives a total order even for pointers into unrelated allocations, which the plain
    // operator does not promise. The binary searches below and in fillPlacements must use the same
    // order.
    std::sort(pages.data(), pages.data() + pageCount, [](const PageNumber& a, const PageNumber& b) {
        return std::less<const PageNode*>()(a.node, b.node);
    });
    const ScreenPageSpan span = ScreenPageSpan::of(list);
    // With 10 pages of which 2 are active this is 8, and pages 0 to 7 are history.
    firstActivePage_ = static_cast<uint32_t>(pageCount - span.activePages);

    if (Status s = fillImages(storage); !s) return release(), s;
    if (Status s = fillPlacements(storage, pages.span()); !s) return release(), s;

    // The first row the viewport shows, as (page number, row).
    auto numberOf = [&](const PageNode* node) -> std::optional<uint32_t> {
        const PageNumber* found = std::lower_bound(
            pages.data(), pages.data() + pageCount, node,
            [](const PageNumber& p, const PageNode* n) { return std::less<const PageNode*>()(p.node, n); });
        if (found == pages.data() + pageCount || found->node != node) return std::nullopt;
        return found->number;
    };
    // Starts from the top of the active area; the two cases below replace it when the viewport is
    // scrolled to the oldest row or held by a pin.
    uint32_t topPage = firstActivePage_;
    uint16_t topRow = span.firstActiveRow;
    if (list.viewportKind() == ViewportKind::top) {
        topPage = 0;
        topRow = 0;
    } else if (list.viewportKind() == ViewportKind::pin) {
        const Pin& pin = list.viewportPin();
        topPage = numberOf(pin.node).value_or(firstActivePage_);
        topRow = pin.y;
    }

    // Per image the lowest class any of its placements gives; the first one walked wins a tie.
    ScratchArray<ImageOrder> orders(allocator_, imageCount_);
    ScratchArray<ImageClass> classes(allocator_, imageCount_);
    if (!orders.ok() || !classes.ok()) return release(), CoreError::outOfMemory;
    // Placements name images by id, but images_ is sorted by generation first. This index maps an
    // id to its position in images_, and classes uses that same position.
    for (uint32_t i = 0; i < imageCount_; ++i) orders.data()[i] = ImageOrder{images_[i]->id, i};
    std::sort(orders.data(), orders.data() + imageCount_,
              [](const ImageOrder& a, const ImageOrder& b) { return a.id < b.id; });
    auto classify = [&](const SnapshotPlacement& entry, bool history) {
        const ImageOrder* found = std::lower_bound(
            orders.data(), orders.data() + imageCount_, entry.key.imageId,
            [](const ImageOrder& o, uint32_t id) { return o.id < id; });
        // A placement whose image is not in the storage has no influence on any class.
        if (found == orders.data() + imageCount_ || found->id != entry.key.imageId) return;
        ImageClass next;
        next.set = true;
        // Placements without an anchor count as visible. One above the top row goes with its page
        // if it came from the history list, and otherwise keeps the trailing class.
        if (!entry.anchored || atOrBelow(entry.pageIndex, entry.row, topPage, topRow)) {
            next.anchor = ImageAnchor::screen;
        } else if (history) {
            next.anchor = ImageAnchor::page;
            next.node = entry.node;
            next.page = entry.pageIndex;
        }
        ImageClass& current = classes.data()[found->order];
        // The strict comparison keeps the first of equals. As history_ runs from the newest page
        // back, an image placed on pages 5 and 2 goes with page 5, the first one met when walking
        // the history backwards.
        if (!current.set || next.anchor < current.anchor) current = next;
    };
    for (uint32_t i = 0; i < activeCount_; ++i) classify(active_[i], false);
    for (uint32_t i = 0; i < historyCount_; ++i) classify(history_[i], true);

    if (Status s = fillItems(classes.span()); !s) return release(), s;
    valid_ = true;
    return Status::success();
}

Status ScreenImagePlan::fillImages(const ImageStorage& storage) noexcept {
    imageCount_ = storage.imageCount();
    images_ = allocator_.allocateArray<const KittyImage*>(imageCount_);
    if (images_ == nullptr && imageCount_ != 0) {
        // The count goes back to zero so that release does not hand it to the allocator along with
        // a null array.
        imageCount_ = 0;
        return CoreError::outOfMemory;
    }
    uint32_t n = 0;
    storage.forEachImage([&](const KittyImage& image) { images_[n++] = &image; });
    // The generation alone may repeat, so the id breaks the tie and the order does not depend on
    // how the storage iterates.
    std::sort(images_, images_ + imageCount_, [](const KittyImage* a, const KittyImage* b) {
        return std::tie(a->generation, a->id) < std::tie(b->generation, b->id);
    });
    return Status::success();
}

Status ScreenImagePlan::fillPlacements(const ImageStorage& storage,
                                       std::span<const PageNumber> pages) noexcept {
    const uint32_t total = storage.placementCount();
    // Set before the allocations, because release needs the size if only one of the two arrays was
    // obtained. Either list may end up with all placements, so both get the full size.
    placementCapacity_ = total;
    active_ = allocator_.allocateArray<SnapshotPlacement>(total);
    history_ = allocator_.allocateArray<SnapshotPlacement>(total);
    if ((active_ == nullptr || history_ == nullptr) && total != 0) return CoreError::outOfMemory;
    storage.forEachPlacement([&](const PlacementKey& key, const ImagePlacement& placement) {
        // The root: parents are followed until a placement stands on its own; a missing parent
        // or a chain as long as the storage (a cycle) leaves the placement out.
        ImagePlacement root = placement;
        uint32_t depth = 0;
        while (root.location == PlacementLocation::relative) {
            // Among 3 placements a chain without a cycle takes at most 2 parent steps; a placement
            // still relative after those 2 is left out.
            if (depth + 1 >= total) return;
            std::optional<ImagePlacement> parent =
                storage.getPlacement(root.parent.placement, root.parent.imageId);
            if (!parent) return;
            root = *parent;
            ++depth;
        }
        SnapshotPlacement entry;
        entry.key = key;
        entry.placement = &placement;
        entry.depth = depth;
        // Such a root has no pin to look up. The entry stays unanchored and goes with the screen.
        if (root.location == PlacementLocation::virtualCells) {
            active_[activeCount_++] = entry;
            return;
        }
        // A root whose pin is absent or marked garbage has no position to record, so the placement
        // is dropped, and with it those that hang from the same root.
        if (root.pin == nullptr || root.pin->garbage) return;
        const PageNode* node = root.pin->node;
        auto found = std::lower_bound(pages.begin(), pages.end(), node,
                                      [](const PageNumber& p, const PageNode* n) {
                                          return std::less<const PageNode*>()(p.node, n);
                                      });
        if (found == pages.end() || found->node != node) return;
        // Position and page come from the root, while key and placement stay those of the entry
        // itself. A child therefore lands in the same page group as its parent.
        entry.node = node;
        entry.pageIndex = found->number;
        entry.row = root.pin->y;
        entry.column = root.pin->x;
        entry.anchored = true;
        if (found->number < firstActivePage_) {
            history_[historyCount_++] = entry;
        } else {
            active_[activeCount_++] = entry;
        }
    });
    std::sort(active_, active_ + activeCount_, sortPlacementKeys);
    std::sort(history_, history_ + historyCount_,
              [](const SnapshotPlacement& a, const SnapshotPlacement& b) {
                  // Newest page first, the order in which takeHistoryPlacements expects to be
                  // called.
                  if (a.pageIndex != b.pageIndex) return a.pageIndex > b.pageIndex;
                  return sortPlacementKeys(a, b);
              });
    return Status::success();
}

Status ScreenImagePlan::fillItems(std::span<const ImageClass> classes) noexcept {
    uint64_t count = 0;
    for (uint32_t i = 0; i < imageCount_; ++i) {
        const KittyImage& image = *images_[i];
        count += image.borrowed ? 0 : 1;
        // Borrowed pixels get no item. The tests must match those of the filling loop below, or
        // the array would be overrun or left partly unfilled.
        for (uint32_t k = 0; k < image.frameCount(); ++k) count += image.frames->items[k].borrowed ? 0 : 1;
    }
    items_ = allocator_.allocateArray<SnapshotImageItem>(count);
    if (items_ == nullptr && count != 0) return CoreError::outOfMemory;
    // Set only once the array exists, so a failed allocation leaves release with a count of zero.
    itemCount_ = count;
    uint64_t at = 0;
    for (uint32_t i = 0; i < imageCount_; ++i) {
        const KittyImage& image = *images_[i];
        const ImageClass& cls = classes[i];
        // The list's current index counts the image's own pixels as 0. Index 0 gives frame 1, and
        // index 2 gives frame 3, which is stored frame 1.
        const uint32_t current = image.frames != nullptr ? image.frames->current + 1 : 1;
        auto add = [&](uint32_t frame) {
            SnapshotImageItem item;
            item.image = &image;
            item.frame = frame;
            item.imageOrder = i;
            item.anchor = cls.set ? cls.anchor : ImageAnchor::trailing;
            if (item.anchor == ImageAnchor::page) {
                item.node = cls.node;
                item.pageIndex = cls.page;
            }
            item.current = frame == current;
            items_[at++] = item;
        };
        if (!image.borrowed) add(1);
        for (uint32_t k = 0; k < image.frameCount(); ++k) {
            if (!image.frames->items[k].borrowed) add(k + 2);
        }
    }
    std::sort(items_, items_ + itemCount_, [](const SnapshotImageItem& a, const SnapshotImageItem& b) {
        const bool aLater = !a.current, bLater = !b.current;
        // The page indexes are swapped between the two sides, which sorts them downwards: page 7
        // before page 4. Within a group the current frames come first, then image order and frame
        // number decide. Outside the page class the index is 0 and has no effect.
        return std::tie(a.anchor, b.pageIndex, aLater, a.imageOrder, a.frame) <
               std::tie(b.anchor, a.pageIndex, bLater, b.imageOrder, b.frame);
    });
    // The anchor leads the sort, so the classes form three runs in enum order. Anchors 0, 0, 1, 2
    // give screenEnd_ 2 and pageEnd_ 3, and the page cursor starts at 2.
    screenEnd_ = 0;
    while (screenEnd_ < itemCount_ && items_[screenEnd_].anchor == ImageAnchor::screen) ++screenEnd_;
    pageEnd_ = screenEnd_;
    while (pageEnd_ < itemCount_ && items_[pageEnd_].anchor == ImageAnchor::page) ++pageEnd_;
    pageCursor_ = screenEnd_;
    historyCursor_ = 0;
    return Status::success();
}

// Call it for the pages from newest to oldest. A page without placements gives an empty span and
// leaves the cursor alone; if a page that has some is passed over, the cursor stays at its group
// and later pages get nothing.
std::span<const SnapshotPlacement> ScreenImagePlan::takeHistoryPlacements(
    const PageNode* node) noexcept {
    const uint32_t start = historyCursor_;
    while (historyCursor_ < historyCount_ && history_[historyCursor_].node == node) ++historyCursor_;
    return {history_ + start, historyCursor_ - start};
}

// Follows the same order as the placements. Items of a page that is passed over are not lost, as
// remainingItems starts at this cursor.
std::span<const SnapshotImageItem> ScreenImagePlan::takePageItems(const PageNode* node) noexcept {
    const uint64_t start = pageCursor_;
    while (pageCursor_ < pageEnd_ && items_[pageCursor_].node == node) ++pageCursor_;
    return {items_ + start, pageCursor_ - start};
}

void ScreenImagePlan::release() noexcept {
    // The arrays are given back with the counts they were allocated with, so this has to come
    // before the counts are cleared.
    allocator_.deallocateArray(images_, imageCount_);
    allocator_.deallocateArray(active_, placementCapacity_);
    allocator_.deallocateArray(history_, placementCapacity_);
    allocator_.deallocateArray(items_, itemCount_);
    screen_ = nullptr;
    images_ = nullptr;
    active_ = history_ = nullptr;
    items_ = nullptr;
    imageCount_ = activeCount_ = historyCount_ = placementCapacity_ = historyCursor_ = 0;
    itemCount_ = screenEnd_ = pageEnd_ = pageCursor_ = 0;
    key_ = 0;
    firstActivePage_ = 0;
    valid_ = false;
}

}  // namespace zaririrovi
