// Names in the order a file browser sorts them: the locale's collation (the root's under the C
// locale, whose POSIX collation orders by code point), case ignored, digit runs compared by value
// ("host2" before "host10").
#pragma once

#include <unicode/coll.h>

#include <memory>

namespace OmbryLibrary {

// Absent when ICU has no collator for the locale.
std::unique_ptr<icu::Collator> nameCollator();

}  // namespace OmbryLibrary
