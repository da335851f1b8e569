#pragma once

#include <cstdint>
#include <string>

#include "platform/codesign/CodeDigest.h"
#include "platform/codesign/KnownProgram.h"

namespace OmbryCodeSign {

// A program file on disk, checked before its code is trusted: a regular file the user can
// execute, owned by the effective user or by root, writable by nobody else, whose bytes have the
// digest fixed when it was built.
class StaticCode final {
  public:
    enum class Validity : std::uint8_t {
        valid,
        unreadable,        // cannot be opened, examined or read
        notRegularFile,
        notExecutable,     // the owner's execute permission is missing
        wrongOwner,
        writableByOthers,  // group or others may write it
        digestMismatch,
    };

    // Checks the file the path names now (following links), examining the opened file itself
    // so a rename between the checks and the read changes nothing. A file found valid before
    // is read again only when its device, inode, size, modification or change time differ
    // (a change of owner or mode changes the change time). When valid and asked for, tells
    // which file it was.
    static Validity checkValidity(const std::string& path, const CodeDigest& anchor,
                                  KnownProgram* verified = nullptr);
};

}  // namespace OmbryCodeSign
