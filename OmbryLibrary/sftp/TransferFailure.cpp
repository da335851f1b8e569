// The texts of the transfer queue's failures.
#include "OmbryLibrary/sftp/TransferFailure.h"

namespace OmbryLibrary {
namespace {

std::string describe(TransferFailureCase failureCase, const TransferDigests& digests) {
    switch (failureCase) {
        case TransferFailureCase::skipped:
            return "Skipped: the destination exists.";
        case TransferFailureCase::incompleteFile:
            return "The file size changed during the transfer. Retry to copy the current file.";
        case TransferFailureCase::checksumMismatch:
            return "Checksum mismatch (local " +
                   digests.local.substr(0, TransferFailure::digestPrefixLength) +
                   "\u2026, remote " +
                   digests.remote.substr(0, TransferFailure::digestPrefixLength) + "\u2026).";
    }
    return {};
}

}  // namespace

TransferFailure::TransferFailure(Case failureCase, TransferDigests digests)
    : CaseFailure(failureCase, std::move(digests)),
      description_(describe(failureCase, payload())) {}

}  // namespace OmbryLibrary
