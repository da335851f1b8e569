#pragma once

#include <cstdint>

#include "base/Allocator.h"
#include "base/CoreError.h"
#include "snapshot/RecordHeader.h"
#include "snapshot/SnapshotInput.h"
#include "terminal/Terminal.h"

namespace zaririrovi {

// Reads one screen section of a snapshot: the screen record (layout in TerminalRecordWriter.h)
// and the page records of its active area, and puts them in place of the pages and cursor state
// of the terminal's screen with that key (a blank screen the terminal record built).
//
// Structure errors: UnexpectedRecordTag (not a screen record, a page missing), InvalidKey (key 2
// or more, before anything else is read), InvalidPageCount (0 pages, or more than rows),
// InvalidPageDimensions (a page whose width is not the terminal's: the screen's operations
// assume one width), InsufficientRows, UnexpectedScreenKey (a screen the terminal record did not announce),
// DuplicateScreen, and the page and framing errors. Values are repaired: enumerations out of
// range take their defaults, the cursor and saved cursor are clamped to the screen (a pending
// wrap kept only in the last column), an undecodable pen style is the default style, an
// unusable cursor hyperlink is dropped with the rest of the record.
struct ScreenRecordReader {
    struct Section {
        uint16_t key = 0;
        uint64_t historyRows = 0;
    };

    // keysRead: the keys read so far (bit per key); the new key is added.
    static Result<Section> read(SnapshotInput& input, const RecordHeader& header,
                                Allocator& allocator, Terminal& terminal,
                                uint8_t& keysRead) noexcept;
};

}  // namespace zaririrovi
