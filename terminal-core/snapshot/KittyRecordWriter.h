#pragma once

#include <cstdint>
#include <span>

#include "base/CoreError.h"
#include "snapshot/RecordWriter.h"
#include "snapshot/ScreenImagePlan.h"

namespace zaririrovi {

// The kitty graphics records of a snapshot, little-endian:
//
// Kitty record (tag 8), one per screen with images or an image in transmission: u16 screen
// key, u32 next implicit image id, u32 next implicit placement number, u32 image count, u32
// placement count, u8 image in transmission follows; the images (u32 id, number, width,
// height, u8 format, u8 flags: bit 0 evict first, bit 1 implicit id; u64 pixel bytes; u8
// animation follows and then u8 state, u32 loop setting, loop counter, current frame (0 is
// frame 1), root gap, frame count, and per frame u32 gap and u64 bytes); the placements in full
// form; the image in transmission.
//
// Placement entry: u32 image id, u8 id kind (1 given by the program), u32 id or number; u8
// location (0 pin: u16 page index from the first active page, u16 row, u16 column; 1 through
// placeholder cells; 2 relative: the parent's key, i32 and i32 cell offsets); u32 x and y
// offset, source x, y, width, height, columns, rows, i32 z. The page-scoped form (history
// placements record, tag 10: u16 key, u32 count, entries) has no page index: the pin is on the
// page just written.
//
// Image data record (tag 9): u16 screen key, u32 image id, u32 frame (1 the image's own
// pixels, k + 2 stored frame k), u64 length, the pixels (none for an image that holds only a
// byte count).
struct KittyRecordWriter {
    // Overflow for received data of 2^32 bytes or more; the record writer's errors.
    static Status writeKitty(RecordWriter& writer, const ScreenImagePlan& plan) noexcept;
    static Status writeHistoryPlacements(RecordWriter& writer, uint16_t key,
                                         std::span<const SnapshotPlacement> placements) noexcept;
    static Status writeImageData(RecordWriter& writer, uint16_t key,
                                 std::span<const SnapshotImageItem> items) noexcept;
};

}  // namespace zaririrovi
