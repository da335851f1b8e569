#include "common/ExtendedACL.h"

#include <acl/libacl.h>
#include <sys/acl.h>

#include <cerrno>

namespace OmbryCommon {

bool hasNoExtendedACL(int descriptor) {
    const int extended = ::acl_extended_fd(descriptor);
    if (extended == 0) return true;
    return extended < 0 && errno == ENOTSUP;  // the file system keeps no ACLs at all
}

}  // namespace OmbryCommon
