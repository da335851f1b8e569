#include "base/CoreError.h"

namespace zaririrovi {

std::string_view errorName(CoreError error) noexcept {
    // A switch over every listed code: a code used twice in the table does not compile.
    switch (error) {
#define ZARIRIROVI_NAME_CASE(name, code) \
    case CoreError::name:                \
        return #name;
        ZARIRIROVI_CORE_ERRORS(ZARIRIROVI_NAME_CASE)
#undef ZARIRIROVI_NAME_CASE
    }
    return "Unknown";
}

}  // namespace zaririrovi
