// The digests of the ssh configuration files that guard the resolver's cache.
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <type_traits>

#include "OmbryLibrary/ssh/SSHResolver.h"
#include "common/OwnedDescriptor.h"
#include "platform/crypto/Sha256.h"

namespace OmbryLibrary {

// Hashes the listed files in turn with SHA-256 into one map from path to digest. The result is all
// or nothing: too many paths, an error other than a missing file, or an exhausted byte budget
// gives no map at all. One budget covers all the files together. The assertion guards the direct
// storing of the hasher's digest in a ConfigFileDigest.
static_assert(std::is_same_v<SSHResolver::ConfigFileDigest::Bytes, OmbryCrypto::Sha256::Digest>);

std::optional<SSHResolver::Digests> SSHResolver::digests(const std::vector<std::string>& paths) {
    if (paths.size() > maximumConfigFiles) return std::nullopt;
    Digests digests;
    std::size_t budgetLeft = digestByteBudget;
    std::array<std::uint8_t, digestChunk> buffer;
    for (const auto& path : paths) {
        if (digests.contains(path)) continue;
        // O_NONBLOCK keeps the open of a pipe without a writer from waiting for ever.
        OmbryCommon::OwnedDescriptor file(
            ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
        if (!file) {
            if (errno != ENOENT) return std::nullopt;
            // A missing file is recorded, so its later appearance changes the map.
            digests.emplace(path, ConfigFileDigest{});
            continue;
        }
        OmbryCrypto::Sha256::Hasher hasher;
        for (;;) {
            // One byte more than the budget allows tells a file that is too large.
            const std::size_t asked = std::min(buffer.size(), budgetLeft + 1);
            const ssize_t count = ::read(file.get(), buffer.data(), asked);
            if (count < 0 && errno == EINTR) continue;
            if (count < 0) return std::nullopt;
            if (count == 0) break;
            const auto length = static_cast<std::size_t>(count);
            // With 10 bytes left and room in the buffer, 11 are asked for: 10 pass, an eleventh
            // ends the run.
            if (length > budgetLeft) return std::nullopt;
            budgetLeft -= length;
            hasher.update(std::span(buffer.data(), length));
        }
        digests.emplace(path, ConfigFileDigest{hasher.finish()});
    }
    return digests;
}

}  // namespace OmbryLibrary
