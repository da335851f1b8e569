// The texts of the transfer queue's failures.
#include "OmbryLibrary/sftp/TransferFailure.h"

namespace OmbryLibrary {
namespace {

// Whole GiB or MiB where the count is one, else bytes.
std::string byteCount(std::uint64_t bytes) {
    constexpr std::uint64_t mebibyte = 1024 * 1024;
    constexpr std::uint64_t gibibyte = 1024 * mebibyte;
    if (bytes >= gibibyte && bytes % gibibyte == 0) return std::to_string(bytes / gibibyte) + " GiB";
    if (bytes >= mebibyte && bytes % mebibyte == 0) return std::to_string(bytes / mebibyte) + " MiB";
    return std::to_string(bytes) + " bytes";
}

std::string describe(TransferFailureCase failureCase, const TransferDigests& digests,
                     std::uint64_t limit) {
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
        case TransferFailureCase::unsizedTooLarge:
            return "The host did not give the file's size and sent more than " +
                   byteCount(limit) + ", so the download was stopped.";
    }
    return {};
}

}  // namespace

TransferFailure::TransferFailure(Case failureCase, TransferDigests digests, std::uint64_t limit)
    : CaseFailure(failureCase, std::move(digests)),
      description_(describe(failureCase, payload(), limit)) {}

}  // namespace OmbryLibrary
