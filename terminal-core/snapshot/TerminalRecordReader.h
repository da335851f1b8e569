#pragma once

#include <cstdint>

#include "base/Allocator.h"
#include "base/CoreError.h"
#include "snapshot/RecordHeader.h"
#include "snapshot/SnapshotInput.h"
#include "terminal/Terminal.h"

namespace zaririrovi {

// Reads the terminal record (layout in TerminalRecordWriter.h) and builds the terminal from it.
// Strict about structure, lenient about values: 0 columns or rows fail (InvalidDimensions), as
// does a screen count other than 1 or 2 (InvalidScreenCount); an invalid scrolling region half
// becomes the full screen, enumerations out of range their defaults, an invalid previous code
// point none, mode bits above the known modes are dropped.
struct TerminalRecordReader {
    // terminal: constructed, not initialised. On success it is initialised with both screens the
    // record announces (the alternate one blank); screenCount is 1 or 2. UnexpectedRecordTag,
    // the payload's read and finish errors, OutOfMemory. On failure the caller discards the
    // terminal.
    static Status read(SnapshotInput& input, const RecordHeader& header, Allocator& allocator,
                       Terminal& terminal, uint16_t& screenCount) noexcept;
};

}  // namespace zaririrovi
