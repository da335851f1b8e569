#pragma once

#include <string_view>

#include "base/Allocator.h"
#include "base/CoreError.h"
#include "snapshot/RecordWriter.h"
#include "terminal/Terminal.h"

namespace zaririrovi {

// Writes a whole terminal as a snapshot, in this order: the file header; the terminal record;
// for the primary, then the alternate screen, its screen record, the page records of its active
// area (from the page holding the first active row to the last page) and, when it has kitty
// images, its kitty record; the continuation record (the pending bytes, possibly none); the
// active-end record; the pixel data the active screen shows; for each screen its history record
// (the count of older pages) followed by those pages, newest first, each with the placements
// anchored on it and the pixel data first needed there; the other screen's shown pixel data,
// then the pixel data nothing shows; the end record.
//
// The terminal is only read: compressed pages are decoded into private copies (one at a time)
// and stay compressed. Every check of the terminal record runs before a byte of it is written.
struct SnapshotWriter {
    // pending: the canonical pending bytes, empty for none. Overflow when they are 2^32 bytes or
    // more, the pending-form errors, the record writers' errors, PageCountOverflow, OutOfMemory
    // for a page copy, and the sink's errors.
    static Status write(Allocator& allocator, SnapshotSink& sink, Terminal& terminal,
                        std::string_view pending) noexcept;
};

}  // namespace zaririrovi
