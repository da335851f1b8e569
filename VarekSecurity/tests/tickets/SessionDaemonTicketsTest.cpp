/*
 * Fixes the text form of ticket accounts without a keyring, checks which decisions yield a ticket
 * store, and then drives the asynchronous ticket layer through the fixture's await helper. The
 * storage tests also write raw items through the fixture's blocking store, to place values and
 * account names under the service that the ticket layer itself would refuse. Numbered helpers give
 * distinct, repeatable identities and keys. The unreachable keyring takes two tests: the last one
 * starts this same program again with another bus address, and the child-only test makes the
 * checks in that process.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VarekSecurity/tests/keychain/KeychainFixture.h"
#include "VarekSecurity/tickets/SessionDaemonTickets.h"

// Reattachment tickets: identities, the keychain decision, and storage on a real keyring.
namespace VarekSecurity::Testing::Keychain {
namespace {

namespace Testing = OmbryKeychain::Testing;
namespace GroupPolicy = KeychainGroupPolicy;
using Tickets = SessionDaemonTickets;
using Identity = SessionDaemonTickets::Identity;
using FailureCase = SessionDaemonTickets::FailureCase;
using OmbryCrypto::SymmetricKey;

// The last test sets this variable for the child process. In an ordinary run it is not set, and
// the child-only test skips itself.
constexpr const char* childSetting = "VAREK_TICKETS_TEST_CHILD";
// Sixteen zero bytes, for checks where only the leaf matters.
const Tickets::SessionID nilSession{};

// The low 16 bits of the number go into the last two bytes, high byte first, so an account's UUID
// ends in the number in hex: 0xAB gives "...00ab" and 300 gives "...012c". Numbers that differ
// only above 16 bits would give the same session.
Tickets::SessionID sessionNumber(int number) {
    Tickets::SessionID id{};
    id[14] = static_cast<std::uint8_t>(number >> 8);
    id[15] = static_cast<std::uint8_t>(number);
    return id;
}

// The fixed leaf is 16 bytes of the permitted alphabet, so make always returns a value and the
// dereference holds. Identities therefore differ only in their session.
Identity identityNumber(int number) {
    return *Identity::make(sessionNumber(number), "leaf_leaf-LEAF01");
}

// One byte repeated, so keys with different fills are unequal. A length other than 32 makes a key
// that store must refuse.
SymmetricKey keyOf(std::uint8_t fill, std::size_t length = 32) {
    return SymmetricKey(std::vector<std::uint8_t>(length, fill));
}

std::vector<std::uint8_t> bytesOf(const SymmetricKey& key) {
    return {key.bytes().begin(), key.bytes().end()};
}

// Passes only when the call throws a ticket failure of the expected case. An exception of another
// type is not caught here and ends the test as an error of its own.
template <typename Call>
void expectFailure(Call&& call, FailureCase expected) {
    try {
        call();
        // ADD_FAILURE records the failure without throwing, so the checks after this call still
        // run.
        ADD_FAILURE() << "no failure";
    } catch (const Tickets::Failure& failure) {
        EXPECT_EQ(failure.failureCase(), expected) << failure.what();
    }
}

TEST(SessionDaemonTicketsIdentityTest, LauncherLeavesAreSixteenSafeBytes) {
    // The first two are 15 and 17 bytes long. Those that follow, up to the empty one, have the
    // right 16 bytes but end outside the alphabet; \xc3\xa9 is one accented letter in UTF-8, which
    // counts as two bytes.
    for (const auto* leaf : {"AAAAAAAAAAAAAAA", "AAAAAAAAAAAAAAAAA", "AAAAAAAAAAAAAAA+",
                             "AAAAAAAAAAAAAAA/", "AAAAAAAAAAAAAAA=", "AAAAAAAAAAAAAAA.",
                             "AAAAAAAAAAAAAA\xc3\xa9", ""}) {
        EXPECT_FALSE(Identity::make(nilSession, leaf).has_value()) << leaf;
    }
    // The explicit length keeps the final NUL in the string. Without it the string would end at 15
    // bytes and be refused for its length, not for the NUL.
    EXPECT_FALSE(Identity::make(nilSession, std::string("AAAAAAAAAAAAAAA\0", 16)).has_value());
    EXPECT_TRUE(Identity::make(nilSession, "azAZ09_-azAZ09_-").has_value());
}

TEST(SessionDaemonTicketsIdentityTest, AccountsAreCanonicalAndParseBack) {
    const auto identity = Identity::make(nilSession, "AAAAAAAAAAAAAAAA");
    ASSERT_TRUE(identity.has_value());
    std::string expected = "00000000-0000-0000-0000-000000000000.";
    // "A" is 0x41, so sixteen of them give 32 hex digits. With the 36 characters of the UUID and
    // the dot that makes 69, the accountLength checked below.
    for (int index = 0; index < 16; ++index) expected += "41";
    EXPECT_EQ(identity->account(), expected);
    EXPECT_EQ(identity->account().size(), Tickets::accountLength);
    EXPECT_EQ(Identity::fromAccount(expected), identity);

    // Letters and digits in both halves of the bytes show the digit order, the lower case and the
    // places of the hyphens.
    Tickets::SessionID mixed{0xAB, 0xCD, 0xEF, 0x01, 0x23, 0x45, 0x67, 0x89,
                             0xAB, 0xCD, 0xEF, 0x01, 0x23, 0x45, 0x67, 0x89};
    const auto other = *Identity::make(mixed, "Zz09_-Zz09_-Zz09");
    EXPECT_EQ(other.account().substr(0, 36), "abcdef01-2345-6789-abcd-ef0123456789");
    EXPECT_EQ(Identity::fromAccount(other.account()), other);
}

TEST(SessionDaemonTicketsIdentityTest, AnythingButTheCanonicalFormIsRefused) {
    const auto account = identityNumber(0xAB).account();  // "...-0000000000ab.<hex>"
    // Offsets 34 and 35 are the last two UUID digits. The UUID parser takes upper case, so this
    // text is refused only when the rebuilt account is compared with it.
    auto upperUUID = account;
    upperUUID.replace(34, 2, "AB");
    auto upperHex = account;
    upperHex.replace(37, 2, "6C");  // "l" written as 6C
    auto secondDot = account;
    // Offset 20 lies within the UUID, so the text keeps its length but holds two dots.
    secondDot[20] = '.';
    auto signedHex = account;
    // Offset 37 is the first leaf digit. Number parsers of the C library accept a sign in front of
    // a digit; here both characters must be hex digits.
    signedHex.replace(37, 2, "+6");
    auto leafOfDot = account;
    // Valid lower-case hex that decodes to ".", so the leaf alphabet refuses it, not the digit
    // check.
    leafOfDot.replace(37, 2, "2e");
    auto nonHex = account;
    nonHex.replace(37, 2, "zz");
    auto hyphenMoved = account;
    // The length stays 69 and the hyphen count stays four, but the first hyphen now stands at 9
    // instead of 8.
    std::swap(hyphenMoved[8], hyphenMoved[9]);
    // The entries made from the account with substr(0, 68) and a further "0" are one byte short
    // and one byte long. The last entry has the right length, 36 + 1 + 31 + 1 = 69, but ends in a
    // second dot.
    const std::vector<std::string> refused = {
        upperUUID, upperHex, secondDot, signedHex, leafOfDot, nonHex, hyphenMoved,
        account.substr(0, 68), account + "0", std::string(69, '.'), std::string(69, '\0'),
        std::string(69, '\xff'), "", account.substr(0, 36) + "." + std::string(31, '4') + "."};
    for (const auto& text : refused) {
        EXPECT_FALSE(Identity::fromAccount(text).has_value()) << text;
    }
    EXPECT_TRUE(Identity::fromAccount(account).has_value());

    // Every single-byte change of a canonical account is refused or parses back to exactly
    // the changed text.
    for (std::size_t at = 0; at < account.size(); ++at) {
        // NUL, the hyphen and the dot, then both ends of the ranges 0-9, A-F and a-f, then DEL and
        // bytes outside ASCII.
        for (const int byte : {0x00, 0x2D, 0x2E, 0x30, 0x39, 0x41, 0x46, 0x61, 0x66, 0x7F, 0x80,
                               0xC3, 0xFF}) {
            auto changed = account;
            changed[at] = static_cast<char>(byte);
            const auto parsed = Identity::fromAccount(changed);
            // Being accepted is not an error in itself: a "9" in place of a UUID digit is the
            // canonical account of another session. What must hold is that no two texts parse to
            // the same identity.
            if (parsed) {
                EXPECT_EQ(parsed->account(), changed);
            }
        }
    }
}

TEST(SessionDaemonTicketsIdentityTest, OnlyAKeychainDecisionWithItsOwnGroupKeepsTickets) {
    const auto production = GroupPolicy::Environment::production;
    const auto development = GroupPolicy::Environment::development;
    // Only the names are examined in this test; no ticket operation is started, so it needs no
    // keyring.
    const auto tickets = Tickets::systemKeychain(
        GroupPolicy::Keychain{production, GroupPolicy::expectedAccessGroup(production)});
    ASSERT_TRUE(tickets.has_value());
    EXPECT_EQ(tickets->service(), "com.vareklab.ombry.daemon-reattachment.v1");
    EXPECT_EQ(tickets->accessGroup(), std::string(GroupPolicy::teamIdentifier) + ".com.vareklab.ombry");
    const auto devTickets = Tickets::systemKeychain(
        GroupPolicy::Keychain{development, GroupPolicy::expectedAccessGroup(development)});
    ASSERT_TRUE(devTickets.has_value());
    // The development bundle identifier is part of the service name, so the tickets of the two
    // environments lie under different services.
    EXPECT_EQ(devTickets->service(), "com.vareklab.ombry.dev.daemon-reattachment.v1");

    // The decision is a keychain one, but its group belongs to the other environment, which is
    // enough to refuse it.
    EXPECT_FALSE(Tickets::systemKeychain(
                     GroupPolicy::Keychain{production, GroupPolicy::expectedAccessGroup(development)})
                     .has_value());
    EXPECT_FALSE(Tickets::systemKeychain(GroupPolicy::MemoryOnlyReason{
                                             GroupPolicy::MemoryOnlyCase::unconfigured, {}})
                     .has_value());
}

TEST(KeychainGroupPolicyTest, DecisionRulesInOrder) {
    using GroupPolicy::MemoryOnlyCase;
    const auto production = GroupPolicy::Environment::production;
    const auto development = GroupPolicy::Environment::development;
    const auto prodGroup = GroupPolicy::expectedAccessGroup(production);
    const auto devGroup = GroupPolicy::expectedAccessGroup(development);
    const std::vector<std::string> onlyProd = {prodGroup};
    const std::vector<std::string> both = {prodGroup, devGroup};
    // The first four fields follow the order of resolve's arguments. An empty optional stands for
    // an absent setting or, in granted, for no list of groups at all.
    struct Case {
        std::optional<std::string> environment, bundle, group;
        std::optional<std::vector<std::string>> granted;
        GroupPolicy::Resolution expected;
    };
    // Without a second argument the expected reason names no environment. The rows leave it out
    // for unconfigured and mismatchedConfiguration and give it for the two reasons that concern
    // the granted groups.
    const auto memoryOnly = [](MemoryOnlyCase reason, std::optional<GroupPolicy::Environment> in = {}) {
        return GroupPolicy::Resolution(GroupPolicy::MemoryOnlyReason{reason, in});
    };
    // Some rows fix which reason wins. In the sixth, the bundle does not belong to development,
    // and the grant holds both groups, which gives foreignGroupGranted in the second row;
    // mismatchedConfiguration is expected, so the settings are judged before the grant.
    // "Production" shows that the environment name is case-sensitive.
    const std::vector<Case> cases = {
        {"production", "com.vareklab.ombry", prodGroup, onlyProd,
         GroupPolicy::Keychain{production, prodGroup}},
        {"production", "com.vareklab.ombry", prodGroup, both,
         memoryOnly(MemoryOnlyCase::foreignGroupGranted, production)},
        {"Production", "com.vareklab.ombry", prodGroup, onlyProd, memoryOnly(MemoryOnlyCase::unconfigured)},
        {"$(OMBRY_ENV)", "com.vareklab.ombry", prodGroup, onlyProd, memoryOnly(MemoryOnlyCase::unconfigured)},
        {std::nullopt, "com.vareklab.ombry", prodGroup, onlyProd, memoryOnly(MemoryOnlyCase::unconfigured)},
        {"development", "com.vareklab.ombry", devGroup, both, memoryOnly(MemoryOnlyCase::mismatchedConfiguration)},
        {"production", "com.vareklab.ombry", prodGroup, std::nullopt,
         memoryOnly(MemoryOnlyCase::missingEntitlement, production)},
        {"production", "wrong.bundle", "", onlyProd, memoryOnly(MemoryOnlyCase::unconfigured)},
        {"production", std::nullopt, prodGroup, onlyProd, memoryOnly(MemoryOnlyCase::mismatchedConfiguration)},
        {"development", "com.vareklab.ombry.dev", devGroup, std::vector<std::string>{devGroup},
         GroupPolicy::Keychain{development, devGroup}},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(GroupPolicy::resolve(test.environment, test.bundle, test.group, test.granted),
                  test.expected);
    }
}

class SessionDaemonTicketsTest : public KeychainFixture {
  protected:
    // Builds the tickets from the fixture's store and the test group directly, without the group
    // check that systemKeychain makes.
    Tickets tickets() { return Tickets(store, service(), testGroup); }
};

TEST_F(SessionDaemonTicketsTest, StoresReadsAndDeletesCapabilities) {
    // The new variable hides the member function of the same name even within its own initialiser,
    // so the call needs this->.
    const auto tickets = this->tickets();
    const auto session = identityNumber(1);
    // With nothing stored, reading gives an empty result and removing succeeds; neither counts as
    // a failure.
    EXPECT_FALSE(await(tickets.capability(session)).has_value());
    await(tickets.remove(session));

    await(tickets.store(keyOf(0xA1), session));
    await(tickets.store(keyOf(0xA1), session));  // the same key again is fine
    EXPECT_EQ(bytesOf(*await(tickets.capability(session))), bytesOf(keyOf(0xA1)));
    // A different key never replaces the first one. The read that follows confirms that the 0xA1
    // key is still held.
    expectFailure([&] { await(tickets.store(keyOf(0xB2), session)); }, FailureCase::conflict);
    EXPECT_EQ(bytesOf(*await(tickets.capability(session))), bytesOf(keyOf(0xA1)));

    // A 16-byte key is refused before the store is used, so the read below finds nothing and the
    // later listing holds session 1 alone.
    expectFailure([&] { await(tickets.store(keyOf(0xC3, 16), identityNumber(2))); },
                  FailureCase::invalidCapability);
    EXPECT_FALSE(await(tickets.capability(identityNumber(2))).has_value());

    EXPECT_EQ(await(tickets.list()), (Tickets::Listing{{session}, false}));
    await(tickets.remove(session));
    EXPECT_FALSE(await(tickets.capability(session)).has_value());
    EXPECT_TRUE(await(tickets.list()).identities.empty());
}

TEST_F(SessionDaemonTicketsTest, DamagedTicketsAreReportedAndKept) {
    const auto tickets = this->tickets();
    const auto session = identityNumber(3);
    // The same three parts that the ticket layer puts together for this session, so it finds the
    // item written here behind its back.
    const KeychainItemKey item{service(), session.account(), testGroup};
    // Nine bytes instead of 32, written under the policy the ticket layer uses, so the read itself
    // succeeds and only the length check fails.
    blocking.write(Secret(std::string_view("too short")), item, KeychainPolicy::defaultPolicy());
    expectFailure([&] { await(tickets.capability(session)); },
                  FailureCase::malformedStoredCapability);
    // A valid new key does not repair the ticket: store finds the nine bytes already held and
    // reports them. The count of 9 below shows that neither call changed the item.
    expectFailure([&] { await(tickets.store(keyOf(0xD4), session)); },
                  FailureCase::malformedStoredCapability);
    EXPECT_EQ(blocking.read(item, KeychainPolicy::defaultPolicy())->byteCount(), 9u);
    // An item of another policy is a store failure.
    const auto other = identityNumber(4);
    // The value has the valid 32 bytes, so the policy, which differs from the one capability reads
    // with, is what makes this read fail.
    blocking.write(Secret(std::span<const std::uint8_t>(bytesOf(keyOf(1)))),
                   {service(), other.account(), testGroup},
                   KeychainPolicy::afterFirstUnlockDeviceOnly());
    expectFailure([&] { await(tickets.capability(other)); }, FailureCase::storageUnavailable);
}

TEST_F(SessionDaemonTicketsTest, ListingStopsAtTheLimitAndSkipsForeignItems) {
    const auto tickets = this->tickets();
    // Exactly as many as Tickets::limit, the largest number that still gives a complete listing.
    for (int number = 0; number < 64; ++number) {
        await(tickets.store(keyOf(static_cast<std::uint8_t>(number)), identityNumber(number)));
    }
    // Each name is refused by Identity::fromAccount. The third has the length and shape of an
    // account and fails only on its non-hex digits.
    for (const auto* foreign : {"not-a-ticket", "00000000-0000-0000-0000-000000000000.zz",
                                "ZZZZZZZZ-0000-0000-0000-000000000000.41414141414141414141414141414141",
                                "a.b.c", "another"}) {
        blocking.write(Secret(std::string_view("x")), {service(), foreign, testGroup},
                       KeychainPolicy::defaultPolicy());
    }
    auto listing = await(tickets.list());
    EXPECT_EQ(listing.identities.size(), 64u);
    // There are 69 items under the service by now, but only valid tickets count towards the limit.
    EXPECT_FALSE(listing.hasMore);
    // Number 0 was stored first and also has the lowest account text.
    EXPECT_EQ(listing.identities.front(), identityNumber(0));
    // Six more make 70 valid tickets: the listing still returns 64 and now reports that more
    // exist.
    for (int number = 64; number < 70; ++number) {
        await(tickets.store(keyOf(static_cast<std::uint8_t>(number)), identityNumber(number)));
    }
    listing = await(tickets.list());
    EXPECT_EQ(listing.identities.size(), Tickets::limit);
    EXPECT_TRUE(listing.hasMore);
    // Foreign items are never deleted.
    EXPECT_EQ(blocking.accounts(service(), testGroup, KeychainSyncMatch::localOnly).size(), 75u);
}

TEST_F(SessionDaemonTicketsTest, InChildOnUnreachableKeyring) {
    // In an ordinary run the keyring is reachable and the expectations below would fail.
    if (Testing::childSetting(childSetting).empty()) GTEST_SKIP() << "child run only";
    const auto tickets = this->tickets();
    // All four operations must turn the keyring's error into the same failure case, even the
    // removal, which is silent about a missing ticket.
    expectFailure([&] { await(tickets.list()); }, FailureCase::storageUnavailable);
    expectFailure([&] { await(tickets.store(keyOf(1), identityNumber(1))); },
                  FailureCase::storageUnavailable);
    expectFailure([&] { await(tickets.capability(identityNumber(1))); },
                  FailureCase::storageUnavailable);
    expectFailure([&] { await(tickets.remove(identityNumber(1))); },
                  FailureCase::storageUnavailable);
    // An unreachable keyring is also the memory-only decision: no tickets at all.
    const auto resolution = GroupPolicy::configuration(
        {"production", "com.vareklab.ombry",
         GroupPolicy::expectedAccessGroup(GroupPolicy::Environment::production)});
    // The settings agree with each other, so the reason comes from the keyring: it is the one that
    // DecisionRulesInOrder expects when there is no list of granted groups.
    EXPECT_EQ(resolution, GroupPolicy::Resolution(GroupPolicy::MemoryOnlyReason{
                              GroupPolicy::MemoryOnlyCase::missingEntitlement,
                              GroupPolicy::Environment::production}));
    EXPECT_FALSE(Tickets::systemKeychain(resolution).has_value());
}

TEST_F(SessionDaemonTicketsTest, AReachableKeyringGrantsTheGroup) {
    const auto production = GroupPolicy::Environment::production;
    const auto resolution = GroupPolicy::configuration(
        {"production", "com.vareklab.ombry", GroupPolicy::expectedAccessGroup(production)});
    EXPECT_EQ(resolution, GroupPolicy::Resolution(GroupPolicy::Keychain{
                              production, GroupPolicy::expectedAccessGroup(production)}));
    const auto tickets = Tickets::systemKeychain(resolution);
    ASSERT_TRUE(tickets.has_value());
    // A ticket left here by an interrupted run does no harm, since storing the same key again
    // succeeds.
    await(tickets->store(keyOf(7), identityNumber(7)));
    EXPECT_EQ(bytesOf(*await(tickets->capability(identityNumber(7)))), bytesOf(keyOf(7)));
    // This ticket was stored through systemKeychain and not through the fixture's store, so the
    // test removes it itself.
    await(tickets->remove(identityNumber(7)));
}

TEST(SessionDaemonTicketsStates, UnreachableKeyringLeavesNoTicketStore) {
    // The bus address changes for the child process only, and the other tests keep their keyring.
    // The test is named by text, so renaming it means changing this string too.
    const auto run = Testing::runSelf(
        "SessionDaemonTicketsTest.InChildOnUnreachableKeyring",
        {{childSetting, "1"}, {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus"}}, true);
    // A skipped test also ends with status 0, so the result counts only because childSetting is
    // passed above. The child's output is shown when the status differs.
    EXPECT_EQ(run.exitStatus, 0) << run.output << run.errors;
}

}  // namespace
}  // namespace VarekSecurity::Testing::Keychain
