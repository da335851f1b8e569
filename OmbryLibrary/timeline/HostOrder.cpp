// The timeline's host order over an ICU collator.
#include "OmbryLibrary/timeline/HostOrder.h"

#include <unicode/coll.h>
#include <unicode/unistr.h>

#include "OmbryLibrary/files/NameCollator.h"

namespace OmbryLibrary {

// Compares names with a collator fetched once at construction, and by bytes when there is none or
// it reports an error.
HostOrder::HostOrder() : collator_(nameCollator()) {}

// Defined here because unique_ptr needs the complete Collator type to delete it, and the header
// only declares that class.
HostOrder::~HostOrder() = default;

int HostOrder::compare(std::string_view left, std::string_view right) const {
    if (!collator_) return left.compare(right);
    UErrorCode status = U_ZERO_ERROR;
    const auto result = collator_->compareUTF8(
        icu::StringPiece(left.data(), static_cast<std::int32_t>(left.size())),
        icu::StringPiece(right.data(), static_cast<std::int32_t>(right.size())), status);
    if (U_FAILURE(status)) return left.compare(right);
    return result == UCOL_LESS ? -1 : result == UCOL_GREATER ? 1 : 0;
}

}  // namespace OmbryLibrary
