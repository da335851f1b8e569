#pragma once

#include <cstdint>

#include "base/Allocator.h"
#include "base/CoreError.h"
#include "screen/Screen.h"
#include "snapshot/RecordHeader.h"
#include "snapshot/SnapshotInput.h"

namespace zaririrovi {

// Reads a screen's kitty record (layout in KittyRecordWriter.h) into its image storage, which
// already has its byte limit and the screen's active pages. Images come back without pixels,
// each waiting for exactly its recorded byte count (the image data records of the deferred part
// fill them); animation frames likewise.
//
// Structure errors: UnexpectedRecordTag, UnexpectedKittyKey (key above 1 or not the screen's),
// EndOfStream (also received data longer than the rest of the record), OutOfMemory and the
// record's finish errors. Damage the storage can absorb is dropped: an image with id 0, a png
// or unknown format, a side of 0 or above 10,000 pixels, a byte count that is not width x height
// x bytes per pixel, an animation with a frame of the wrong size, an image (with its frames)
// above the byte limit, an unusable image in transmission, and placements that cannot stand.
// Images and placements taken before an error stay in the storage; the caller discards it.
struct KittyRecordReader {
    // allocator: the screen's general allocator (the terminal's).
    static Status restore(SnapshotInput& input, const RecordHeader& header, uint16_t key,
                          Screen& screen, Allocator& allocator) noexcept;
};

// The bytes the images and frames of storage still wait for; saturates.
uint64_t pendingImageBytes(const ImageStorage& storage) noexcept;

}  // namespace zaririrovi
