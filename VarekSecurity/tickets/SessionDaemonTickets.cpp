// Reattachment tickets: storing, reading, listing and deleting capabilities.
#include "VarekSecurity/tickets/SessionDaemonTickets.h"

#include "VarekSecurity/keychain/KeychainError.h"
#include "VarekSecurity/keychain/SystemKeychainBackend.h"

namespace VarekSecurity {
namespace {

using Failure = SessionDaemonTickets::Failure;
using FailureCase = SessionDaemonTickets::FailureCase;

// Every secure-store error means the keychain cannot serve tickets now.
template <typename T>
asio::awaitable<T> storage(asio::awaitable<T> operation) {
    // The await must stay within the try, because the operation's error appears when it is
    // awaited, not when the awaitable is passed in. Exceptions other than KeychainError go through
    // unchanged.
    try {
        co_return co_await std::move(operation);
    } catch (const KeychainError&) {
        throw Failure(FailureCase::storageUnavailable);
    }
}

// An awaitable<void>, as in remove, selects this overload, since a plain function wins over the
// template when both match equally well.
asio::awaitable<void> storage(asio::awaitable<void> operation) {
    try {
        co_await std::move(operation);
    } catch (const KeychainError&) {
        throw Failure(FailureCase::storageUnavailable);
    }
}

}  // namespace

const char* SessionDaemonTickets::Failure::what() const noexcept {
    switch (failureCase()) {
        case FailureCase::invalidCapability:
            return "SessionDaemonTickets.Failure.invalidCapability";
        case FailureCase::malformedStoredCapability:
            return "SessionDaemonTickets.Failure.malformedStoredCapability";
        case FailureCase::conflict:
            return "SessionDaemonTickets.Failure.conflict";
        // Leaves the switch for the common return below, which also covers a value outside the
        // enumeration.
        case FailureCase::storageUnavailable:
            break;
    }
    return "SessionDaemonTickets.Failure.storageUnavailable";
}

std::optional<SessionDaemonTickets> SessionDaemonTickets::systemKeychain(
    const KeychainGroupPolicy::Resolution& resolution) {
    const auto* keychain = std::get_if<KeychainGroupPolicy::Keychain>(&resolution);
    if (keychain == nullptr) return std::nullopt;
    // The group must belong to the same environment that names the service below, so one
    // environment's service is never paired with the other's group.
    if (keychain->group != KeychainGroupPolicy::expectedAccessGroup(keychain->environment)) {
        return std::nullopt;
    }
    return SessionDaemonTickets(
        SecureStore(std::make_shared<SystemKeychainBackend>()),
        std::string(KeychainGroupPolicy::expectedBundleIdentifier(keychain->environment)) +
            serviceSuffix,
        keychain->group);
}

// Takes the names as given; the check that group and environment agree is made in systemKeychain
// alone.
SessionDaemonTickets::SessionDaemonTickets(SecureStore storage, std::string service,
                                           std::string accessGroup)
    : storage_(std::move(storage)),
      service_(std::move(service)),
      accessGroup_(std::move(accessGroup)) {}

// Storing, reading and removing all build their key here, and list uses the same service and
// group. If one of them differed, tickets could be stored but not found again.
KeychainItemKey SessionDaemonTickets::itemKey(const Identity& identity) const {
    return {service_, identity.account(), accessGroup_};
}

asio::awaitable<void> SessionDaemonTickets::store(OmbryCrypto::SymmetricKey capability,
                                                  Identity identity) const {
    // The check comes before any use of the store, so a refused key leaves nothing behind. In a
    // coroutine the failure reaches the caller at the await, not at the call.
    if (capability.byteCount() != capabilityLength) {
        throw Failure(FailureCase::invalidCapability);
    }
    const Secret offered(capability.bytes());
    // The result is what the store holds afterwards: the offered value, or the one that was there
    // before. With a key of 0xA1 bytes stored, offering 0xB2 bytes returns the 0xA1 value, which
    // ends as a conflict.
    const auto held = co_await storage(storage_.insertIfAbsent(
        offered, itemKey(identity), KeychainPolicy::defaultPolicy()));
    // The length comes first: a damaged value of 9 bytes also differs from the offered key and
    // would otherwise be reported as a conflict.
    if (held.byteCount() != capabilityLength) throw Failure(FailureCase::malformedStoredCapability);
    if (!(held == offered)) throw Failure(FailureCase::conflict);
}

asio::awaitable<std::optional<OmbryCrypto::SymmetricKey>> SessionDaemonTickets::capability(
    Identity identity) const {
    const auto held =
        co_await storage(storage_.read(itemKey(identity), KeychainPolicy::defaultPolicy()));
    if (!held) co_return std::nullopt;
    if (held->byteCount() != capabilityLength) {
        throw Failure(FailureCase::malformedStoredCapability);
    }
    co_return held->symmetricKey();
}

asio::awaitable<void> SessionDaemonTickets::remove(Identity identity) const {
    // The same localOnly match as in list.
    co_await storage(storage_.remove(itemKey(identity), KeychainSyncMatch::localOnly));
}

asio::awaitable<SessionDaemonTickets::Listing> SessionDaemonTickets::list() const {
    // All account names are fetched; the limit applies only to what is returned.
    const auto accounts =
        co_await storage(storage_.accounts(service_, accessGroup_, KeychainSyncMatch::localOnly));
    Listing listing;
    for (const auto& account : accounts) {
        auto identity = Identity::fromAccount(account);
        if (!identity) continue;
        // Reached only for a valid ticket, so skipped items never set hasMore. With 64 valid
        // tickets the loop ends without coming here at full size; the 65th sets the flag and stops
        // it.
        if (listing.identities.size() == limit) {
            listing.hasMore = true;
            break;
        }
        listing.identities.push_back(std::move(*identity));
    }
    co_return listing;
}

}  // namespace VarekSecurity
