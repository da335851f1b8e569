// Values that cross the C interface through untyped pointers, copied byte for byte as the type
// the caller's key names (the pointer need not be aligned for it).
#pragma once

#include <cstring>

#include "zaririrovi.h"

namespace zaririrovi::c_api {

template <typename T>
TesseltResult put(void* out, const T& value) noexcept {
    std::memcpy(out, &value, sizeof value);
    return TESSELT_SUCCESS;
}

template <typename T>
T read(const void* value) noexcept {
    T out;
    std::memcpy(&out, value, sizeof out);
    return out;
}

}  // namespace zaririrovi::c_api
