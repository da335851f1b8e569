// The names a transfer writes: the hidden partial file beside the destination (".ombry-" + an
// upper-case UUID + ".ombrypart"), the keep-both name beside a taken destination (stem, a blank,
// a number from 2 up, then the extension), on this machine and on the host, and the digest text.
// A keep-both rule only proposes a name; the caller still creates it exclusively.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "OmbryLibrary/sftp/TransferItem.h"

namespace OmbryLibrary {

class TransferBackend;

namespace TransferNames {

inline constexpr const char* partialPrefix = ".ombry-";
inline constexpr const char* partialSuffix = ".ombrypart";
inline constexpr int firstKeepBothNumber = 2;
// The last number tried on this machine; past it the name takes a UUID, unchecked.
inline constexpr int lastLocalKeepBothNumber = 9'999;
// The last number asked of the host; past it the transfer is skipped.
inline constexpr int lastRemoteKeepBothNumber = 999;

// ".ombry-<UUID>.ombrypart".
std::string partialName(const VarekAICore::UUID& id);
// A download's partial file: beside localURL, named after the item's id, the same on every run.
std::string partialURL(const TransferItem& item);
// An upload's partial file on the host: beside remotePath, named after the run's own UUID.
std::string remotePartialPath(std::string_view remotePath, const VarekAICore::UUID& run);

// folder + "/" + name, with one "/" only; the bare name for an empty folder.
std::string joinPath(std::string_view folder, std::string_view name);
// The keep-both name for a number: "report.pdf" and 2 give "report 2.pdf"; only the last
// extension is split off, and a leading dot starts no extension.
std::string keepBothName(std::string_view name, std::string_view numberText);

// The first keep-both path whose lstat fails (a dangling link is taken); past the last number,
// a name with a new UUID. Never fails.
std::string uniqueLocalURL(const std::string& destination);
// The first keep-both path the host reports free (remoteExists, which sees dangling links).
// Throws what the backend throws, or TransferFailure skipped when every number is taken.
std::string uniqueRemotePath(const std::string& destination, TransferBackend& backend);

// Each byte of a SHA-256 digest as two lowercase hexadecimal digits, in order.
std::vector<std::string> hexPairs(const std::array<std::uint8_t, 32>& digest);
// The pairs joined: the 64-character digest text every comparison uses.
std::string digestText(const std::array<std::uint8_t, 32>& digest);

}  // namespace TransferNames
}  // namespace OmbryLibrary
