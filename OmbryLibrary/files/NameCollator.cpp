/*
 * Builds a new ICU collator at each call and hands it to the caller, who must be ready for null.
 */
#include "OmbryLibrary/files/NameCollator.h"

#include <unicode/locid.h>

#include <cstring>

namespace OmbryLibrary {

std::unique_ptr<icu::Collator> nameCollator() {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale = icu::Locale::getDefault();
    if (std::strcmp(locale.getVariant(), "POSIX") == 0) locale = icu::Locale::getRoot();
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(locale, status));
    if (U_FAILURE(status) || !collator) return nullptr;
    // Secondary strength still tells accents apart: "a" equals "A" but not "á".
    collator->setStrength(icu::Collator::SECONDARY);
    collator->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
    return collator;
}

}  // namespace OmbryLibrary
