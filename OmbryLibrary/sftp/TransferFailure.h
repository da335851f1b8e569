// The transfer queue's own failures: the destination exists under skip (or no keep-both name is
// free), the file's size changed during the transfer, the SHA-256 of source and copy differ, or
// a file whose size the host did not give passed the limit for such files.
#pragma once

#include <cstdint>
#include <string>

#include "common/CaseFailure.h"

namespace OmbryLibrary {

enum class TransferFailureCase { skipped, incompleteFile, checksumMismatch, unsizedTooLarge };

// The two hexadecimal digests of a checksum mismatch; empty for the other cases.
struct TransferDigests {
    std::string local;
    std::string remote;
    bool operator==(const TransferDigests&) const = default;
};

class TransferFailure final
    : public OmbryCommon::CaseFailure<TransferFailureCase, TransferDigests> {
  public:
    // Characters of each digest a mismatch's text shows.
    static constexpr std::size_t digestPrefixLength = 12;

    static TransferFailure skipped() { return TransferFailure(Case::skipped); }
    static TransferFailure incompleteFile() { return TransferFailure(Case::incompleteFile); }
    // limit: the bytes such a file may take, named in the text.
    static TransferFailure unsizedTooLarge(std::uint64_t limit) {
        return TransferFailure(Case::unsizedTooLarge, {}, limit);
    }
    static TransferFailure checksumMismatch(std::string local, std::string remote) {
        return TransferFailure(Case::checksumMismatch, {std::move(local), std::move(remote)});
    }

    const char* what() const noexcept override { return description_.c_str(); }

  private:
    explicit TransferFailure(Case failureCase, TransferDigests digests = {},
                             std::uint64_t limit = 0);
    std::string description_;
};

}  // namespace OmbryLibrary
