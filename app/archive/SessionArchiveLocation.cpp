// Where the session archives live and how their store is opened.
#include "OmbryLibrary/archive/SessionArchiveStore.h"
#include "OmbryLibrary/history/HistoryFeed.h"
#include "VarekSecurity/keychain/KeychainGroupPolicy.h"
#include "app/archive/SessionArchiveActions.h"
#include "app/profile/AppValidationProfile.h"
#include "platform/async/RunHere.h"
#include "platform/crypto/HkdfSha256.h"

namespace Ombry::SessionArchiveActions {
namespace {

using OmbryLibrary::SessionArchiveStore;
using Store = std::shared_ptr<const SessionArchiveStore>;

// Finds the archive folder and the source of its key, and opens the store with them.
// Location::current fills in either a key derived from the validation profile or a keyring group,
// and openStore runs this coroutine to its end on the calling thread. The profile's key takes
// precedence; otherwise both group and bundle identifier are required, and lacking them the open
// fails with keychainUnavailable. The location is taken by value so the coroutine owns it across
// suspension.
asio::awaitable<Store> opening(Location location) {
    if (location.fixtureKey) {
        auto making = SessionArchiveStore::make(
            location.directory, OmbryCrypto::SymmetricKey(location.fixtureKey->bytes()));
        co_return co_await std::move(making);
    }
    if (location.group && location.bundleIdentifier) {
        auto making = SessionArchiveStore::make(location.directory, *location.group,
                                                *location.bundleIdentifier + keychainServiceSuffix);
        co_return co_await std::move(making);
    }
    throw Failure(Failure::Case::keychainUnavailable);
}

}  // namespace

OmbryCrypto::SymmetricKey deriveFixtureKey(const OmbryCrypto::SymmetricKey& profileKey) {
    // The view's size excludes any terminating zero, so exactly the 25 bytes of the label enter
    // the derivation.
    const auto info = std::span(reinterpret_cast<const std::uint8_t*>(fixtureKeyInfo.data()),
                                fixtureKeyInfo.size());
    // The derivation has no random input: the same profile key gives the same archive key on each
    // run, which keeps earlier archives readable.
    return OmbryCrypto::SymmetricKey(OmbryCrypto::HkdfSha256::derive(
        profileKey.bytes(), {}, info, SessionArchiveStore::keyByteCount));
}

std::filesystem::path Location::currentDirectory() {
    const auto* profile = AppValidationProfile::active();
    // The history path names a file, so its parent is taken: "data/history" leads to "data/Session
    // Archives".
    return OmbryLibrary::HistoryFeed::storeURL(
               Ombry::bundleIdentifier(), profile ? std::optional(profile->support) : std::nullopt)
               .parent_path() /
           folderName;
}

Location Location::current() {
    namespace Policy = VarekSecurity::KeychainGroupPolicy;
    const auto* profile = AppValidationProfile::active();
    Location location;
    location.directory = currentDirectory();
    location.bundleIdentifier = Ombry::bundleIdentifier();
    if (profile) {
        // A profile without a key returns with neither key nor group, so openStore then fails
        // instead of falling back to the user's keyring.
        if (profile->fixtureKey)
            location.fixtureKey = std::make_shared<const OmbryCrypto::SymmetricKey>(
                deriveFixtureKey(*profile->fixtureKey));
        return location;
    }
    const auto resolution = Policy::configuration(Policy::buildSettings(Ombry::bundleIdentifier()));
    // Any other resolution leaves the group empty, and the failure surfaces later, when the store
    // is opened.
    if (const auto* keychain = std::get_if<Policy::Keychain>(&resolution))
        location.group = keychain->group;
    return location;
}

Store Location::openStore() const {
    return OmbryAsync::runHere(opening(*this));
}

}  // namespace Ombry::SessionArchiveActions
