// The keychain's items as Secret Service items of one schema, in the user's default keyring.
#include "platform/keychain/SecretServiceKeychain.h"

#include <libsecret/secret.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/keychain/CreationLock.h"
#include "platform/keychain/KeychainStatus.h"

namespace OmbryKeychain::SecretServiceKeychain {
namespace {

// Item attributes. "created" orders duplicates: the oldest item of a name is the one that counts.
constexpr const char* schemaName = "com.vareklab.foundation.GenericPassword";
// These names are stored with each item and are what searches match on. Renaming one would leave
// items already in a keyring unfindable.
constexpr const char* serviceAttribute = "service";
constexpr const char* accountAttribute = "account";
constexpr const char* accessGroupAttribute = "accessGroup";
constexpr const char* synchronizableAttribute = "synchronizable";
constexpr const char* accessibleAttribute = "accessible";
constexpr const char* locationAttribute = "location";
constexpr const char* createdAttribute = "created";
constexpr const char* contentType = "application/octet-stream";
// A signed 64-bit count has at most 19 digits, so 20 places hold any time createdNow() can
// produce.
constexpr int createdDigits = 20;

// The schema is static because libsecret gets a bare pointer to it; the entry with the null name
// ends the attribute list. Both searches and writes pass it, so the schema name is part of what an
// item must match.
const SecretSchema* itemSchema() {
    static const SecretSchema schema = {
        schemaName,
        SECRET_SCHEMA_NONE,
        {{serviceAttribute, SECRET_SCHEMA_ATTRIBUTE_STRING},
         {accountAttribute, SECRET_SCHEMA_ATTRIBUTE_STRING},
         {accessGroupAttribute, SECRET_SCHEMA_ATTRIBUTE_STRING},
         {synchronizableAttribute, SECRET_SCHEMA_ATTRIBUTE_STRING},
         {accessibleAttribute, SECRET_SCHEMA_ATTRIBUTE_STRING},
         {locationAttribute, SECRET_SCHEMA_ATTRIBUTE_STRING},
         {createdAttribute, SECRET_SCHEMA_ATTRIBUTE_STRING},
         {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &schema;
}

// unique_ptr skips its deleter for a null pointer, so a failed call's null result never reaches
// g_object_unref(). The same holds for the two deleters below.
struct ObjectRelease {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T>
using Object = std::unique_ptr<T, ObjectRelease>;

struct TableRelease {
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
using Table = std::unique_ptr<GHashTable, TableRelease>;

struct ValueRelease {
    void operator()(SecretValue* value) const { secret_value_unref(value); }
};
using Value = std::unique_ptr<SecretValue, ValueRelease>;

// An error out-parameter that frees itself.
class ErrorSlot {
  public:
    ErrorSlot() = default;
    ErrorSlot(const ErrorSlot&) = delete;
    ~ErrorSlot() {
        if (error_ != nullptr) g_error_free(error_);
    }
    // GLib expects the error pointer to be null when a call starts, so each call gets an ErrorSlot
    // of its own; reusing one that already holds an error would break that rule and lose the first
    // error.
    GError** out() { return &error_; }
    bool failed() const { return error_ != nullptr; }

    // The result code of the error held.
    std::int32_t status() const {
        // A call can report failure without setting an error, and that still has to give a code
        // other than success.
        if (error_ == nullptr) return Status::internalComponent;
        if (error_->domain == SECRET_ERROR) {
            switch (error_->code) {
                case SECRET_ERROR_IS_LOCKED:
                    return Status::interactionNotAllowed;
                case SECRET_ERROR_NO_SUCH_OBJECT:
                    return Status::itemNotFound;
                case SECRET_ERROR_PROTOCOL:
                    return Status::decode;
                default:
                    return Status::internalComponent;
            }
        }
        // Cancellation lies in the G_IO_ERROR domain too, so it has to be tested before the domain
        // check below, which would turn it into notAvailable.
        if (g_error_matches(error_, G_IO_ERROR, G_IO_ERROR_CANCELLED)) return Status::userCanceled;
        if (error_->domain == G_DBUS_ERROR || error_->domain == G_IO_ERROR) {
            return Status::notAvailable;
        }
        return Status::internalComponent;
    }

  private:
    GError* error_ = nullptr;
};

// A name or value the Secret Service can carry: UTF-8 without NUL bytes.
bool isCarriable(const std::string& text) {
    // Values travel as C strings, so a NUL would cut them short: "ab\0cd" would be stored and
    // searched as "ab" and could meet another item's name.
    return text.find('\0') == std::string::npos &&
           g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr);
}

// An absent value is carriable because it is never sent.
bool isCarriable(const std::optional<std::string>& text) { return !text || isCarriable(*text); }

bool isCarriable(const ItemQuery& query) {
    return isCarriable(query.service) && isCarriable(query.account) &&
           isCarriable(query.accessGroup) && isCarriable(query.accessible);
}

const char* locationValue(Location location) {
    return location == Location::current ? "current" : "legacy";
}

const char* flagValue(bool flag) { return flag ? "1" : "0"; }

// Attribute values a search or a write passes on; the strings stay owned here.
class Attributes {
  public:
    // Only the value is copied. The name is kept as a pointer, so it must outlive this object, as
    // the attribute constants do.
    void set(const char* name, std::string value) { values_.emplace_back(name, std::move(value)); }

    // A table of strings borrowed from this object, which must outlive it.
    Table table() const {
        // Created without free functions, so releasing the table leaves the strings alone. Set
        // every value before calling this: a later set() may move the stored strings and leave the
        // table with dangling pointers.
        Table table(g_hash_table_new(g_str_hash, g_str_equal));
        for (const auto& [name, value] : values_) {
            // If a name was set twice, the later value wins.
            g_hash_table_replace(table.get(), const_cast<char*>(name),
                                 const_cast<char*>(value.c_str()));
        }
        return table;
    }

  private:
    std::vector<std::pair<const char*, std::string>> values_;
};

// Turns a query into the attributes an item must have. A field that is left out is not compared,
// so a query without an account finds the items of every account.
Attributes searchAttributes(const ItemQuery& query) {
    Attributes attributes;
    attributes.set(serviceAttribute, query.service);
    attributes.set(locationAttribute, locationValue(query.location));
    if (query.account) attributes.set(accountAttribute, *query.account);
    if (query.accessGroup) attributes.set(accessGroupAttribute, *query.accessGroup);
    if (query.accessible) attributes.set(accessibleAttribute, *query.accessible);
    // For "any" the attribute is omitted, which finds both "1" and "0".
    if (query.synchronizable != SyncMatch::any) {
        attributes.set(synchronizableAttribute,
                       flagValue(query.synchronizable == SyncMatch::syncedOnly));
    }
    return attributes;
}

// Returns a copy, so the result stays valid after the table is released. A missing attribute gives
// nullopt, which differs from one stored as empty text.
std::optional<std::string> attributeOf(GHashTable* table, const char* name) {
    const auto* value = static_cast<const char*>(g_hash_table_lookup(table, name));
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

// Gives the time in nanoseconds since the epoch as text of fixed width, so that comparing text
// orders by time. 1700000000000000000 has 19 digits and becomes "01700000000000000000"; without
// the padding, "9" would sort after "10".
std::string createdNow() {
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count();
    char digits[createdDigits + 1];
    const auto end = std::to_chars(digits, digits + createdDigits, nanoseconds).ptr;
    const auto length = static_cast<std::size_t>(end - digits);
    return std::string(createdDigits - length, '0') + std::string(digits, length);
}

// One matched item: its proxy, what it says of itself and when it was made.
struct Found {
    // Keeps the proxy alive between the search and the later load, write or delete, which all work
    // on this object and not on the reference text.
    Object<SecretItem> item;
    ItemRecord record;
    std::string created;
    std::string location;
};

// The service and its default keyring, or the code that says why they cannot be used.
struct Keyring {
    Object<SecretService> service;
    std::int32_t status = Status::success;

    // Check status before using service: any status but success comes with a null service. A null
    // service without an error is reported as notAvailable.
    static Keyring open() {
        Keyring keyring;
        ErrorSlot error;
        keyring.service.reset(secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, error.out()));
        if (!keyring.service) keyring.status = error.failed() ? error.status() : Status::notAvailable;
        return keyring;
    }

    // The default collection for a new item; its code when it is missing or locked.
    std::pair<Object<SecretCollection>, std::int32_t> defaultCollection() const {
        // The collection is non-null exactly when the code is success. A null collection without
        // an error means that no keyring has the default alias, which gives noDefaultKeychain.
        ErrorSlot error;
        Object<SecretCollection> collection(secret_collection_for_alias_sync(
            service.get(), SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr,
            error.out()));
        if (!collection) {
            return {nullptr, error.failed() ? error.status() : Status::noDefaultKeychain};
        }
        // A locked keyring is reported and not unlocked, so no prompt is raised from here.
        if (secret_collection_get_locked(collection.get())) {
            return {nullptr, Status::interactionNotAllowed};
        }
        return {std::move(collection), Status::success};
    }
};

// Every item of the query, oldest first; only those of itemList when it is not empty. An item
// without a group matches only a query without one when exactGroup is set.
std::int32_t search(const Keyring& keyring, const ItemQuery& query,
                    const std::vector<std::string>& itemList, bool exactGroup,
                    std::vector<Found>& found) {
    ErrorSlot error;
    // This object owns the strings the table points to, so it has to stay alive until the search
    // call returns.
    const auto attributes = searchAttributes(query);
    const auto table = attributes.table();
    // The flags ask for all matches but neither unlock items nor load their secrets. Locked items
    // therefore come back as such, and loadData() fetches a secret only when it is wanted.
    GList* items = secret_service_search_sync(keyring.service.get(), itemSchema(), table.get(), SECRET_SEARCH_ALL, nullptr,
                                              error.out());
    if (error.failed()) return error.status();
    bool locked = false;
    for (GList* link = items; link != nullptr; link = link->next) {
        // Takes over the list's reference, so each continue below also releases the item.
        Object<SecretItem> item(static_cast<SecretItem*>(link->data));
        const std::string reference = g_dbus_proxy_get_object_path(G_DBUS_PROXY(item.get()));
        // This filter runs before the lock check, so a locked item outside itemList cannot make
        // the search fail.
        if (!itemList.empty() &&
            std::find(itemList.begin(), itemList.end(), reference) == itemList.end()) {
            continue;
        }
        if (secret_item_get_locked(item.get())) {
            // Noted instead of returned at once, so the loop still takes over and releases the
            // rest of the list.
            locked = true;
            continue;
        }
        Table table(secret_item_get_attributes(item.get()));
        if (!table) continue;
        Found entry;
        entry.record.reference = reference;
        entry.record.service = attributeOf(table.get(), serviceAttribute).value_or("");
        entry.record.account = attributeOf(table.get(), accountAttribute);
        entry.record.accessGroup = attributeOf(table.get(), accessGroupAttribute);
        entry.record.accessible = attributeOf(table.get(), accessibleAttribute);
        // Only "1" counts as synchronised; a missing attribute reads as false.
        entry.record.synchronizable = attributeOf(table.get(), synchronizableAttribute) == "1";
        entry.created = attributeOf(table.get(), createdAttribute).value_or("");
        entry.location = attributeOf(table.get(), locationAttribute).value_or("");
        // The service matches on the attributes given, so a search without a group also returns
        // items that have one. For uniqueness those are other names: with an item in group "team"
        // stored, adding the same service and account without a group must not count as a
        // duplicate.
        if (exactGroup && !query.accessGroup && entry.record.accessGroup) continue;
        entry.item = std::move(item);
        found.push_back(std::move(entry));
    }
    // Frees the list's links only; the items were taken over one by one in the loop.
    g_list_free(items);
    // One locked match fails the whole search, even when others were readable. Callers must not
    // use what is in found unless the result is success.
    if (locked) return Status::interactionNotAllowed;
    // Equal times are ordered by reference, so two processes looking at the same items agree on
    // which is first. An item without a creation time has empty text there and sorts before all
    // dated ones.
    std::sort(found.begin(), found.end(), [](const Found& left, const Found& right) {
        return std::tie(left.created, left.record.reference) <
               std::tie(right.created, right.record.reference);
    });
    return found.empty() ? Status::itemNotFound : Status::success;
}

// Call this on an entry from search() whose proxy is still in place. The bytes are copied by
// length, so data with NUL bytes arrives whole.
std::int32_t loadData(Found& entry) {
    ErrorSlot error;
    if (!secret_item_load_secret_sync(entry.item.get(), nullptr, error.out())) {
        return error.status();
    }
    Value value(secret_item_get_secret(entry.item.get()));
    if (!value) return Status::decode;
    gsize length = 0;
    const gchar* bytes = secret_value_get(value.get(), &length);
    entry.record.data.emplace(reinterpret_cast<const std::uint8_t*>(bytes),
                              reinterpret_cast<const std::uint8_t*>(bytes) + length);
    return Status::success;
}

// The exact name of an item (for uniqueness): service, account, group (or none), sync, place.
ItemQuery nameOf(const Found& entry, Location location) {
    // The accessibility class is left unset because it is not part of the name: two items that
    // differ only in it would clash.
    ItemQuery name;
    name.service = entry.record.service;
    name.account = entry.record.account;
    name.accessGroup = entry.record.accessGroup;
    name.synchronizable = entry.record.synchronizable ? SyncMatch::syncedOnly : SyncMatch::localOnly;
    name.location = location;
    return name;
}

// Builds the complete set for a write. The name must carry an account and a definite
// synchronisation choice, since searchAttributes() leaves out whatever is open and the item would
// be stored without it.
Attributes fullAttributes(const ItemQuery& name, const std::string& accessible,
                          const std::string& created) {
    Attributes attributes = searchAttributes(name);
    attributes.set(accessibleAttribute, accessible);
    attributes.set(createdAttribute, created);
    return attributes;
}

bool changesName(const ItemChanges& changes) {
    return changes.service || changes.account || changes.accessGroup || changes.synchronizable;
}

// Also holds the data to itemDataLimit, so update() refuses oversized data before it contacts the
// keyring.
bool isCarriable(const ItemChanges& changes) {
    return isCarriable(changes.service) && isCarriable(changes.account) &&
           isCarriable(changes.accessGroup) && isCarriable(changes.accessible) &&
           (!changes.data || changes.data->size() <= itemDataLimit);
}

Location locationOf(const Found& entry) {
    // Any value other than "legacy", including a missing one, counts as current.
    return entry.location == "legacy" ? Location::legacy : Location::current;
}

// The name an item takes under the changes.
ItemQuery renamed(const Found& entry, const ItemChanges& changes) {
    // Starts from the item's own name and place, so an item of the legacy keychain stays there. An
    // absent change keeps the old value, which means that a group can be replaced but not taken
    // away.
    auto target = nameOf(entry, locationOf(entry));
    if (changes.service) target.service = *changes.service;
    if (changes.account) target.account = *changes.account;
    if (changes.accessGroup) target.accessGroup = *changes.accessGroup;
    if (changes.synchronizable) {
        target.synchronizable =
            *changes.synchronizable ? SyncMatch::syncedOnly : SyncMatch::localOnly;
    }
    return target;
}

}  // namespace

Availability probe() {
    const auto keyring = Keyring::open();
    if (keyring.status != Status::success) return Availability::unreachable;
    const auto [collection, status] = keyring.defaultCollection();
    // A locked keyring also comes with a null collection, so the code has to be tested first or it
    // would be reported as unreachable.
    if (status == Status::interactionNotAllowed) return Availability::locked;
    return collection ? Availability::reachable : Availability::unreachable;
}

namespace {

constexpr const char* secretServiceName = "org.freedesktop.secrets";
// Limits each askBus() call. secretServiceProvided() makes at most two, so a silent bus daemon
// holds it up for about two seconds.
constexpr int busCallMilliseconds = 1000;

// The bus daemon's answer to a call without arguments or with one name; none on an error.
GVariant* askBus(GDBusConnection* bus, const char* method, GVariant* arguments,
                 const char* replyType) {
    // A timeout, a refusal and a reply of another type all end as null. The caller owns a non-null
    // reply and must unref it; a floating arguments variant is consumed by the call.
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", method,
        arguments, G_VARIANT_TYPE(replyType), G_DBUS_CALL_FLAGS_NONE, busCallMilliseconds,
        nullptr, &error);
    g_clear_error(&error);
    return reply;
}

// Whether a program owns the Secret Service's name now, or the bus can start one that does.
bool secretServiceProvided(GDBusConnection* bus) {
    // Asked first because a service that was started by hand may own the name without being
    // activatable. A "no" or a failed call goes on to the list, which covers a service that is
    // installed but not yet running.
    if (GVariant* owned =
            askBus(bus, "NameHasOwner", g_variant_new("(s)", secretServiceName), "(b)")) {
        gboolean has = FALSE;
        g_variant_get(owned, "(b)", &has);
        g_variant_unref(owned);
        if (has) return true;
    }
    GVariant* names = askBus(bus, "ListActivatableNames", nullptr, "(as)");
    if (!names) return false;
    GVariantIter* iterator = nullptr;
    g_variant_get(names, "(as)", &iterator);
    bool found = false;
    const gchar* name = nullptr;
    // "&s" borrows each name from the reply, so leaving the loop early leaves no string to free.
    // The borrowed name is valid only until names is released.
    while (!found && g_variant_iter_loop(iterator, "&s", &name))
        found = std::string_view(name) == secretServiceName;
    g_variant_iter_free(iterator);
    g_variant_unref(names);
    return found;
}

}  // namespace

// The stages run from the outside in, and the first that fails names the cause: the session bus,
// then a provider of the service, then the default keyring. Whatever probe() still finds
// unreachable after the first two is put down to the keyring.
Cause diagnose() {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    g_clear_error(&error);
    if (!bus) return Cause::noSessionBus;
    const bool provided = secretServiceProvided(bus);
    // The session bus connection is shared within the process; this gives back only the reference
    // taken here.
    g_object_unref(bus);
    if (!provided) return Cause::noProvider;
    switch (probe()) {
        case Availability::reachable:
            return Cause::none;
        case Availability::locked:
            return Cause::locked;
        case Availability::unreachable:
            break;
    }
    return Cause::noDefaultKeyring;
}

std::int32_t copyMatching(const ItemQuery& query, const MatchOptions& options,
                          std::vector<ItemRecord>& results) {
    // Cleared first, so every early return leaves the caller with no results from a previous call.
    results.clear();
    if (!isCarriable(query)) return Status::parameter;
    const auto keyring = Keyring::open();
    if (keyring.status != Status::success) return keyring.status;
    std::vector<Found> found;
    if (const auto status = search(keyring, query, options.itemList, false, found);
        status != Status::success) {
        return status;
    }
    // search() sorts oldest first, so the cut keeps the oldest: with limit 1 and three matches,
    // only the earliest created remains. It also comes before the secrets are loaded, so none is
    // fetched for an item that is dropped.
    if (options.limit != MatchOptions::unlimited && found.size() > options.limit) {
        found.resize(options.limit);
    }
    for (auto& entry : found) {
        if (options.returnData) {
            if (const auto status = loadData(entry); status != Status::success) {
                // The result is all or nothing: if the third secret cannot be loaded, the two
                // records already collected are dropped too.
                results.clear();
                return status;
            }
        }
        results.push_back(std::move(entry.record));
    }
    return Status::success;
}

std::int32_t add(const ItemQuery& name, std::span<const std::uint8_t> data,
                 const AccessControl& access) {
    // An add needs a complete name, so the account must be present and the synchronisation
    // decided. The class comes from access; one in the name as well is refused, because it would
    // narrow the duplicate search to items of that class.
    if (!isCarriable(name) || !isCarriable(access.accessible) || !name.account ||
        name.synchronizable == SyncMatch::any || name.accessible || data.size() > itemDataLimit) {
        return Status::parameter;
    }
    const auto keyring = Keyring::open();
    if (keyring.status != Status::success) return keyring.status;
    const auto [collection, collectionStatus] = keyring.defaultCollection();
    if (!collection) return collectionStatus;

    // Held until add() returns, so it covers the search, the creation and the second search.
    // Taking it after the first search would let two processes both find the name free.
    const auto lock = CreationLock::acquire();
    if (!lock) return Status::notAvailable;
    std::vector<Found> existing;
    const auto searched = search(keyring, name, {}, true, existing);
    if (searched == Status::success) return Status::duplicateItem;
    // Only itemNotFound shows that the name is free. A locked match, for example, ends here, as it
    // may be the very item.
    if (searched != Status::itemNotFound) return searched;

    const auto created = createdNow();
    const auto attributes = fullAttributes(name, access.accessible, created);
    const auto table = attributes.table();
    Value value(secret_value_new(reinterpret_cast<const gchar*>(data.data()),
                                 static_cast<gssize>(data.size()), contentType));
    ErrorSlot error;
    // The service doubles as the item's label. CREATE_NONE asks for a new item and not for the
    // replacement of one with equal attributes.
    Object<SecretItem> item(secret_item_create_sync(collection.get(), itemSchema(), table.get(),
                                                    name.service.c_str(),
                                                    value.get(), SECRET_ITEM_CREATE_NONE,
                                                    nullptr, error.out()));
    if (!item) return error.failed() ? error.status() : Status::internalComponent;

    // A writer that ignores the lock may have made the same name meanwhile: the oldest item
    // stays and a younger one of ours goes.
    std::vector<Found> sameName;
    // If ours was created at 200 and the other at 100, the other sorts first, ours is deleted and
    // the caller gets duplicateItem. With the times swapped, ours stays and the add succeeds.
    if (search(keyring, name, {}, true, sameName) == Status::success && sameName.size() > 1) {
        const std::string ours = g_dbus_proxy_get_object_path(G_DBUS_PROXY(item.get()));
        if (sameName.front().record.reference != ours) {
            ErrorSlot deleteError;
            secret_item_delete_sync(item.get(), nullptr, deleteError.out());
            return Status::duplicateItem;
        }
    }
    return Status::success;
}

std::int32_t update(const ItemQuery& query, const std::vector<std::string>& itemList,
                    const ItemChanges& changes) {
    if (!isCarriable(query) || !isCarriable(changes)) return Status::parameter;
    const auto keyring = Keyring::open();
    if (keyring.status != Status::success) return keyring.status;
    // Only a change of name can produce a duplicate, so new data or a new accessibility class is
    // written without waiting for the lock.
    const auto lock = changesName(changes) ? CreationLock::acquire() : std::nullopt;
    if (changesName(changes) && !lock) return Status::notAvailable;
    std::vector<Found> found;
    if (const auto status = search(keyring, query, itemList, false, found);
        status != Status::success) {
        return status;
    }
    // Checks every target before the first write, so a clash found here leaves all the items as
    // they were.
    if (changesName(changes)) {
        for (const auto& entry : found) {
            const auto target = renamed(entry, changes);
            std::vector<Found> holders;
            const auto searched = search(keyring, target, {}, true, holders);
            if (searched != Status::success && searched != Status::itemNotFound) return searched;
            for (const auto& holder : holders) {
                // An item may already hold its target name, as when the service is "changed" to
                // its present value; that is no clash.
                if (holder.record.reference != entry.record.reference) {
                    return Status::duplicateItem;
                }
            }
        }
    }
    // Items are written one after another, and the first error ends the loop; those already
    // written keep their changes.
    for (auto& entry : found) {
        if (changes.data) {
            Value value(secret_value_new(reinterpret_cast<const gchar*>(changes.data->data()),
                                         static_cast<gssize>(changes.data->size()), contentType));
            ErrorSlot error;
            if (!secret_item_set_secret_sync(entry.item.get(), value.get(), nullptr,
                                             error.out())) {
                return error.status();
            }
        }
        if (changesName(changes) || changes.accessible) {
            const auto target = renamed(entry, changes);
            // Takes the new class, else the item's present one, else empty text.
            const auto accessible =
                changes.accessible.value_or(entry.record.accessible.value_or(""));
            // The write takes the full set of attributes, so unchanged ones are passed again. The
            // original creation time goes with them, and a renamed item keeps its place in the age
            // order.
            const auto attributes = fullAttributes(target, accessible, entry.created);
            const auto table = attributes.table();
            ErrorSlot error;
            if (!secret_item_set_attributes_sync(entry.item.get(), itemSchema(), table.get(),
                                                 nullptr, error.out())) {
                return error.status();
            }
            // Keeps the label equal to the service, as add() sets it. A failure here does not fail
            // the update, since searches match attributes and not labels.
            if (changes.service) {
                ErrorSlot labelError;
                secret_item_set_label_sync(entry.item.get(), target.service.c_str(), nullptr,
                                           labelError.out());
            }
        }
    }
    return Status::success;
}

// Deletes every match, not just the oldest. The search runs without exactGroup, so a query without
// a group also removes items that belong to one. When nothing matches, the caller gets
// itemNotFound.
std::int32_t remove(const ItemQuery& query, const std::vector<std::string>& itemList) {
    if (!isCarriable(query)) return Status::parameter;
    const auto keyring = Keyring::open();
    if (keyring.status != Status::success) return keyring.status;
    std::vector<Found> found;
    if (const auto status = search(keyring, query, itemList, false, found);
        status != Status::success) {
        return status;
    }
    for (auto& entry : found) {
        ErrorSlot error;
        if (!secret_item_delete_sync(entry.item.get(), nullptr, error.out())) {
            return error.status();
        }
    }
    return Status::success;
}

std::optional<AccessControl> createAccessControl(std::string_view accessible,
                                                 std::uint32_t flags) {
    // AccessControl has room for a class only, so any flag is refused instead of being silently
    // dropped. The class text is not compared with the known ones; add() later checks that it can
    // be carried.
    if (flags != 0 || accessible.empty()) return std::nullopt;
    return AccessControl{std::string(accessible)};
}

}  // namespace OmbryKeychain::SecretServiceKeychain
