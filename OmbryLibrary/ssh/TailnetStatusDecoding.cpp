// Decoding tailscale's JSON status into peers, and the peers' order.
#include <unicode/coll.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>
#include <nlohmann/json.hpp>

#include "OmbryLibrary/json/OptionalMember.h"
#include "OmbryLibrary/ssh/Tailnet.h"

namespace OmbryLibrary {
namespace {

using nlohmann::json;

using JSONMembers::member;
using JSONMembers::WrongType;

std::string text(const json& object, const char* key) {
    const json* value = member(object, key);
    // A key that member does not find reads as empty text, while a value of another type throws
    // WrongType, which decodeStatus turns into its failure.
    if (!value) return {};
    if (!value->is_string()) throw WrongType{};
    return value->get<std::string>();
}

std::vector<std::string> texts(const json& object, const char* key) {
    const json* value = member(object, key);
    if (!value) return {};
    if (!value->is_array()) throw WrongType{};
    std::vector<std::string> result;
    for (const auto& element : *value) {
        // One element that is not a string refuses the whole answer instead of being skipped.
        if (!element.is_string()) throw WrongType{};
        result.push_back(element.get<std::string>());
    }
    return result;
}

bool truth(const json& object, const char* key) {
    const json* value = member(object, key);
    if (!value) return false;
    if (!value->is_boolean()) throw WrongType{};
    return value->get<bool>();
}

Tailnet::Peer peerOf(const json& object, bool isSelf) {
    if (!object.is_object()) throw WrongType{};
    Tailnet::Peer peer;
    peer.hostName = text(object, "HostName");
    peer.dnsName = text(object, "DNSName");
    // Drops the root dot of a fully qualified name: "box.example.ts.net." becomes
    // "box.example.ts.net". Only one dot goes.
    if (peer.dnsName.ends_with('.')) peer.dnsName.pop_back();
    peer.addresses = texts(object, "TailscaleIPs");
    peer.os = text(object, "OS");
    // This machine counts as online whatever its "Online" member says, but that member must still
    // be a boolean if present.
    peer.online = truth(object, "Online") || isSelf;
    peer.tags = texts(object, "Tags");
    // Only the presence of a key is kept; the keys themselves are dropped.
    peer.advertisesSSH = !texts(object, "sshHostKeys").empty();
    peer.isSelf = isSelf;
    return peer;
}

// Letter case ignored, accents counted, runs of digits compared by value, in the user's locale.
std::unique_ptr<icu::Collator> shortNameCollator() {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(
        icu::Collator::createInstance(icu::Locale::getDefault(), status));
    // Without a collator, order still works and falls back to plain UnicodeString comparison.
    if (U_FAILURE(status) || !collator) return nullptr;
    // Secondary strength treats "Mac" and "mac" as equal but keeps "e" and "é" apart.
    collator->setStrength(icu::Collator::SECONDARY);
    // With numeric collation "node2" sorts before "node10"; character by character it would come
    // after.
    collator->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
    return collator;
}

void order(std::vector<Tailnet::Peer>& peers) {
    const auto collator = shortNameCollator();
    // Each sort key is built once rather than in every comparison. The pointers refer to elements
    // of peers, so that vector must not grow or shrink until they have been used.
    std::vector<std::pair<icu::UnicodeString, Tailnet::Peer*>> keyed;
    for (auto& peer : peers)
        keyed.emplace_back(icu::UnicodeString::fromUTF8(peer.shortName()), &peer);
    // Stable, so peers equal in both online state and name keep the order in which they were
    // decoded.
    std::stable_sort(keyed.begin(), keyed.end(), [&](const auto& left, const auto& right) {
        // Returns true only when the left peer is the online one, which puts the online group
        // first before names are compared.
        if (left.second->online != right.second->online) return left.second->online;
        if (!collator) return static_cast<bool>(left.first < right.first);
        UErrorCode status = U_ZERO_ERROR;
        return collator->compare(left.first, right.first, status) == UCOL_LESS;
    });
    std::vector<Tailnet::Peer> ordered;
    ordered.reserve(peers.size());
    // Moves the peers out through the pointers; the emptied elements are replaced as a whole by
    // the assignment after the loop.
    for (auto& [key, peer] : keyed) ordered.push_back(std::move(*peer));
    peers = std::move(ordered);
}

}  // namespace

const std::string& Tailnet::Peer::id() const {
    return dnsName.empty() ? hostName : dnsName;
}

std::string Tailnet::Peer::shortName() const {
    std::string_view rest = dnsName;
    while (!rest.empty()) {
        const auto dot = rest.find('.');
        // Empty pieces are skipped: "box.example" gives "box", ".box.example" also gives "box",
        // and "." leaves nothing, so hostName is used.
        if (const auto piece = rest.substr(0, dot); !piece.empty()) return std::string(piece);
        if (dot == std::string_view::npos) break;
        rest.remove_prefix(dot + 1);
    }
    return hostName;
}

std::string Tailnet::Peer::connectHost() const {
    if (!dnsName.empty()) return dnsName;
    if (!addresses.empty()) return addresses.front();
    return hostName;
}

Tailnet::Status Tailnet::decodeStatus(const Bytes& bytes) {
    // The last argument turns parse exceptions off; malformed input comes back as a discarded
    // value, tested next.
    const json answer = json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (answer.is_discarded() || !answer.is_object()) throw Failure::unreadable("unexpected JSON");
    try {
        Status status;
        status.backendState = text(answer, "BackendState");
        status.magicDNSSuffix = text(answer, "MagicDNSSuffix");
        if (const json* tailnet = member(answer, "CurrentTailnet")) {
            if (!tailnet->is_object()) throw WrongType{};
            status.tailnetName = text(*tailnet, "Name");
        }
        // Kept apart from peers and not filtered, so me can be present without a host to connect
        // to.
        if (const json* self = member(answer, "Self")) status.me = peerOf(*self, true);
        if (const json* peers = member(answer, "Peer")) {
            if (!peers->is_object()) throw WrongType{};
            for (const auto& [key, value] : peers->items()) {
                auto peer = peerOf(value, false);
                // The filter runs after decoding, so a peer with a wrongly typed member still
                // refuses the whole answer, even if it would not have been listed.
                if (!peer.connectHost().empty()) status.peers.push_back(std::move(peer));
            }
        }
        order(status.peers);
        return status;
    } catch (const WrongType&) {
        throw Failure::unreadable("unexpected JSON");
    }
}

}  // namespace OmbryLibrary
