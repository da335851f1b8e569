#pragma once

#include <cstdint>
#include <span>

#include "base/Allocator.h"
#include "base/CoreError.h"
#include "screen/Screen.h"
#include "screen/images/ImageStorage.h"

namespace zaririrovi {

// Where the pixel records of one image or frame go in a snapshot.
enum class ImageAnchor : uint8_t {
    // One group apart from the scrollback: the active screen's before any history page, the
    // other screen's after all of them.
    screen = 0,
    // Right after one history page.
    page = 1,
    // At the end of the snapshot: nothing on the grid shows it.
    trailing = 2,
};

// One placement to write. Pages are numbered from the oldest page of the list (0); the anchor is
// the pin of the placement's root (the placement itself unless it stands relative to a parent).
struct SnapshotPlacement {
    PlacementKey key;
    const ImagePlacement* placement = nullptr;
    const PageNode* node = nullptr;  // null for a root shown through placeholder cells
    uint32_t pageIndex = 0;
    uint16_t row = 0;
    uint16_t column = 0;
    bool anchored = false;
    // Parent steps from the placement to its root.
    uint32_t depth = 0;
};

// One piece of pixel data: frame 1 is the image's own pixels, frame k + 2 stored frame k.
struct SnapshotImageItem {
    const KittyImage* image = nullptr;
    const PageNode* node = nullptr;  // anchor page: class page only
    uint32_t frame = 0;
    uint32_t pageIndex = 0;  // class page only
    uint32_t imageOrder = 0;
    ImageAnchor anchor = ImageAnchor::trailing;
    bool current = false;
};

// What of a screen's kitty images a snapshot holds and in which order: the images (by stamp,
// then id), the placements written with the screen (parents before children), the placements
// written after each history page (newest page first), and the pixel data, grouped by where it
// goes. The storage must not change while a plan is alive; the plan only points into it.
//
// Invariants once built: every order is total, so the snapshot's bytes depend only on the
// storage's state; the page items are sorted newest page first, so the writer consumes them
// with one cursor while it walks the history backwards.
class ScreenImagePlan final {
public:
    explicit ScreenImagePlan(Allocator& allocator) noexcept : allocator_(allocator) {}
    ~ScreenImagePlan() { release(); }
    ScreenImagePlan(const ScreenImagePlan&) = delete;
    ScreenImagePlan& operator=(const ScreenImagePlan&) = delete;

    // Builds the plan of screen (key 0 primary, 1 alternate). A storage with no image and no
    // image in transmission leaves the plan invalid and empty. OutOfMemory frees everything.
    Status build(const Screen& screen, uint16_t key) noexcept;

    // The screen has kitty state to write.
    bool valid() const noexcept { return valid_; }
    uint16_t key() const noexcept { return key_; }
    const Screen& screen() const noexcept { return *screen_; }
    // The number of the page holding the first row of the active area.
    uint32_t firstActivePage() const noexcept { return firstActivePage_; }

    std::span<const KittyImage* const> images() const noexcept { return {images_, imageCount_}; }
    std::span<const SnapshotPlacement> activePlacements() const noexcept {
        return {active_, activeCount_};
    }
    std::span<const SnapshotImageItem> screenItems() const noexcept { return {items_, screenEnd_}; }

    // The history placements anchored on node, from the cursor on; the cursor moves past them.
    std::span<const SnapshotPlacement> takeHistoryPlacements(const PageNode* node) noexcept;
    // The page items anchored on node, from the page cursor on; the cursor moves past them.
    std::span<const SnapshotImageItem> takePageItems(const PageNode* node) noexcept;
    // The items from the page cursor to the end: the trailing ones and page items not taken.
    std::span<const SnapshotImageItem> remainingItems() const noexcept {
        return {items_ + pageCursor_, itemCount_ - pageCursor_};
    }

private:
    struct PageNumber;
    struct ImageClass;

    Status fillImages(const ImageStorage& storage) noexcept;
    Status fillPlacements(const ImageStorage& storage, std::span<const PageNumber> pages) noexcept;
    Status fillItems(std::span<const ImageClass> classes) noexcept;
    void release() noexcept;

    Allocator& allocator_;
    const Screen* screen_ = nullptr;
    const KittyImage** images_ = nullptr;
    uint32_t imageCount_ = 0;
    SnapshotPlacement* active_ = nullptr;
    uint32_t activeCount_ = 0;
    SnapshotPlacement* history_ = nullptr;
    uint32_t historyCount_ = 0;
    uint32_t placementCapacity_ = 0;
    uint32_t historyCursor_ = 0;
    SnapshotImageItem* items_ = nullptr;
    uint64_t itemCount_ = 0;
    uint64_t screenEnd_ = 0;
    uint64_t pageEnd_ = 0;
    uint64_t pageCursor_ = 0;
    uint16_t key_ = 0;
    uint32_t firstActivePage_ = 0;
    bool valid_ = false;
};

}  // namespace zaririrovi
