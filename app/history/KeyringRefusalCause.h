// The cause line of an alert about a key the keyring would not give or keep. The keyring keeps
// its files in the data folder beside the application's own, so a full or read-only disk there
// refuses a key's write with no cause of its own: that disk is named first; otherwise the
// keyring's words for the error (never the error's code name).
#pragma once

#include <QString>
#include <filesystem>

namespace VarekSecurity {
class KeychainError;
}

namespace Ombry {

QString keyringRefusalCause(const std::filesystem::path& folder,
                            const VarekSecurity::KeychainError& error);

}  // namespace Ombry
