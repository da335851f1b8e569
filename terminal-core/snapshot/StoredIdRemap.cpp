#include "snapshot/StoredIdRemap.h"

#include <cstring>

namespace zaririrovi {

StoredIdRemap::~StoredIdRemap() {
    if (tables_ != nullptr) {
        allocator_.deallocate(tables_, sizeof(Tables), alignof(Tables));
    }
}

bool StoredIdRemap::allocate() noexcept {
    tables_ = static_cast<Tables*>(allocator_.allocate(sizeof(Tables), alignof(Tables)));
    if (tables_ == nullptr) {
        return false;
    }
    std::memset(static_cast<void*>(tables_), 0, sizeof(Tables));
    return true;
}

}  // namespace zaririrovi
