#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "base/Allocator.h"
#include "base/CoreError.h"
#include "screen/Screen.h"
#include "snapshot/RecordPayloadReader.h"

namespace zaririrovi {

// One placement entry of a snapshot (layout in KittyRecordWriter.h) as read: lenient about
// values, strict only about the bytes being there. A key with an unknown id kind, or a program
// id of 0, is absent; an unknown location kind, or a parent whose key is absent, leaves no
// location. Either makes the entry one to ignore.
struct PlacementEntry {
    std::optional<PlacementKey> key;
    bool hasLocation = false;
    PlacementLocation location = PlacementLocation::pin;
    // Pin: the page (full form: index from the first active page) and the cell in it.
    uint16_t pageIndex = 0;
    uint16_t row = 0;
    uint16_t column = 0;
    // Relative: the parent and the offsets from it, in the placement.
    ImagePlacement placement;

    // EndOfStream when the payload ends inside the entry.
    static Result<PlacementEntry> read(RecordPayloadReader& in, bool pageScoped) noexcept;
};

// Puts one entry into screen's image storage, or ignores it: an absent key or location; an
// image the storage does not hold; in the page-scoped form an image stored after
// storageGeneration; a key already placed; a pin outside its page (pages: the screen's active
// pages in list order for the full form, the one history page just restored for the page-scoped
// form); a parent the storage does not have; an image whose placement count is full. Fails only
// with OutOfMemory.
Status restorePlacement(const PlacementEntry& entry, Screen& screen, Allocator& allocator,
                        std::span<PageNode* const> pages, uint64_t storageGeneration,
                        bool pageScoped) noexcept;

}  // namespace zaririrovi
