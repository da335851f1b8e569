// The timeline's host order over an ICU collator.
#include "OmbryLibrary/timeline/HostOrder.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <cstring>

namespace OmbryLibrary {

HostOrder::HostOrder() {
    UErrorCode status = U_ZERO_ERROR;
    // The C locale's POSIX collation orders by code point; a file browser's order is the root's.
    icu::Locale locale = icu::Locale::getDefault();
    if (std::strcmp(locale.getVariant(), "POSIX") == 0) locale = icu::Locale::getRoot();
    collator_.reset(icu::Collator::createInstance(locale, status));
    if (U_FAILURE(status) || !collator_) {
        collator_.reset();
        return;
    }
    collator_->setStrength(icu::Collator::SECONDARY);
    collator_->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
}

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
