// Argument checks shared by the C entries: option values and the common form of a setter.
#pragma once

#include <cstdint>
#include <cstring>

#include "zaririrovi.h"

namespace zaririrovi {

// A boolean option value: bit 0 of one byte; null is false.
inline bool readBoolOption(const void* value) noexcept {
    return value && (*static_cast<const uint8_t*>(value) & 1);
}

// An i32 option value in 0..last (null reads as 0); false when out of range.
inline bool readChoiceOption(const void* value, int32_t last, int32_t& choice) noexcept {
    choice = 0;
    if (value) std::memcpy(&choice, value, sizeof choice);
    return choice >= 0 && choice <= last;
}

// A setter: TESSELT_INVALID_VALUE for a null object or a refused value, else `set(*object)`.
template <typename Object, typename Set>
TesseltResult setChecked(Object* object, bool accepted, Set&& set) noexcept {
    if (!object || !accepted) return TESSELT_INVALID_VALUE;
    set(*object);
    return TESSELT_SUCCESS;
}

}  // namespace zaririrovi
