#pragma once

#include "base/CoreError.h"
#include "page/Page.h"
#include "snapshot/RecordWriter.h"

namespace zaririrovi {

// Writes one live (not compressed) page as a complete page record: the header, the live
// styles and hyperlinks in ascending id order, one row record per row, the grapheme section.
// The page is only read.
//
// Errors: InvalidWideCell (a stored row breaks the wide-cell rules), TooManyGraphemes (a cell
// with more than 65,535 extra code points), InvalidUri, InvalidExplicitId, StringTooLong (a
// hyperlink), PayloadTooLarge, OutOfMemory and the sink's errors. On every error the record is
// dropped and the writer's record state is empty.
struct PageRecordWriter {
    static Status write(RecordWriter& writer, const Page& page) noexcept;
};

}  // namespace zaririrovi
