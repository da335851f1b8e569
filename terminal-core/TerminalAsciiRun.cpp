// The byte path of bulk printing.
#include "Terminal.h"

namespace zaririrovi {

Result<size_t> Terminal::printAsciiSegment(const uint8_t* bytes, size_t count,
                                           const CharsetTable* table) noexcept {
    return printBulkSegment(bytes, count, table);
}

}  // namespace zaririrovi
