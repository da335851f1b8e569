#pragma once

#include <array>
#include <asio/awaitable.hpp>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/CaseFailure.h"
#include "platform/crypto/SymmetricKey.h"
#include "VarekSecurity/keychain/KeychainGroupPolicy.h"
#include "VarekSecurity/keychain/SecureStore.h"

namespace VarekSecurity {

// The reattachment tickets of persistent sessions: one keychain item per session holding the
// session's 32-byte capability, so a later instance of the application can reattach. A thin,
// stateless layer over the secure store: it fixes the item names, checks what it stores and
// reads, lists sessions and maps every store error to storageUnavailable. Values of this type
// never print a capability.
class SessionDaemonTickets {
  public:
    // The most tickets a listing returns, and the most persistent sessions the application
    // allows.
    static constexpr std::size_t limit = 64;
    static constexpr std::size_t capabilityLength = 32;
    static constexpr std::size_t launcherLeafLength = 16;
    static constexpr std::size_t accountLength = 69;
    static constexpr const char* serviceSuffix = ".daemon-reattachment.v1";

    using SessionID = std::array<std::uint8_t, 16>;

    // A session: its UUID and the launcher's 16-character endpoint folder name.
    class Identity {
      public:
        // Nothing unless the leaf is 16 bytes of A-Z a-z 0-9 "_" "-".
        static std::optional<Identity> make(const SessionID& sessionID,
                                            std::string_view launcherLeaf);
        // Nothing unless the account is exactly in canonical form.
        static std::optional<Identity> fromAccount(std::string_view account);

        const SessionID& sessionID() const { return sessionID_; }
        const std::string& launcherLeaf() const { return launcherLeaf_; }
        // The lower-case hyphenated UUID, ".", the leaf's bytes as 32 lower-case hex digits.
        std::string account() const;

        bool operator==(const Identity&) const = default;

      private:
        Identity(const SessionID& sessionID, std::string launcherLeaf)
            : sessionID_(sessionID), launcherLeaf_(std::move(launcherLeaf)) {}
        SessionID sessionID_;
        std::string launcherLeaf_;
    };

    struct Listing {
        std::vector<Identity> identities;  // at most limit
        bool hasMore = false;              // more than limit valid tickets exist
        bool operator==(const Listing&) const = default;
    };

    enum class FailureCase : std::uint8_t {
        invalidCapability,          // the key to store is not 256 bits
        malformedStoredCapability,  // the stored value is not 256 bits
        conflict,                   // another capability is already stored for the session
        storageUnavailable,         // the secure store failed
    };
    class Failure : public OmbryCommon::CaseFailure<FailureCase> {
      public:
        explicit Failure(FailureCase failureCase) : CaseFailure(failureCase) {}
        const char* what() const noexcept override;
    };

    // The tickets of a keychain decision: nothing when it is memory-only or its group is not
    // the one expected for its environment. There is no in-memory fallback.
    static std::optional<SessionDaemonTickets> systemKeychain(
        const KeychainGroupPolicy::Resolution& resolution);

    SessionDaemonTickets(SecureStore storage, std::string service, std::string accessGroup);

    // Stores the capability, or finds the same one already stored.
    asio::awaitable<void> store(OmbryCrypto::SymmetricKey capability, Identity identity) const;
    // The stored capability, or nothing when there is no ticket.
    asio::awaitable<std::optional<OmbryCrypto::SymmetricKey>> capability(Identity identity) const;
    // Removes the ticket; a missing one is not an error.
    asio::awaitable<void> remove(Identity identity) const;
    // The first limit valid tickets in the store's order; foreign or damaged items are skipped
    // and left in place.
    asio::awaitable<Listing> list() const;

    const std::string& service() const { return service_; }
    const std::string& accessGroup() const { return accessGroup_; }

  private:
    KeychainItemKey itemKey(const Identity& identity) const;

    SecureStore storage_;
    std::string service_;
    std::string accessGroup_;
};

}  // namespace VarekSecurity
