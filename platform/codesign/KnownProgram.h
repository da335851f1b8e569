#pragma once

#include <cstdint>

#include "platform/codesign/CodeDigest.h"

namespace OmbryCodeSign {

// A program file whose digest was verified: which file it is (device and inode) and the digest
// of its bytes. A running process whose program is that very file runs that code; the file
// cannot be written while a process runs it.
struct KnownProgram {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    CodeDigest digest;

    bool operator==(const KnownProgram&) const = default;
};

}  // namespace OmbryCodeSign
