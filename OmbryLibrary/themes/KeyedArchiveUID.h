// Whether a value taken out of a keyed archive is the object reference (a property-list UID) of
// one given number. A Reference describes the number the way a match tests it: the XML of a
// one-element array holding that UID, and the node type the property-list reader gives a UID.
// A dictionary that merely looks like a UID ({"CF$UID": n}) writes the same XML but has another
// type, so it never matches.
//
// Invariants: uid1 and uid2 are computed once per process, at their first read, under a
// thread-safe one-time initialisation, and never change; a reference with a field absent
// matches nothing. The matcher keeps no state and never fails.
#pragma once

#include <plist/plist.h>

#include <cstdint>
#include <optional>
#include <string>

namespace OmbryLibrary {

struct KeyedArchiveUID {
    struct Reference {
        // XML of [UID n]; absent when writing it failed.
        std::optional<std::string> xml;
        // The node type a UID read back from a binary list has; absent when the round trip
        // failed or gave anything but a UID (an ordinary dictionary, say).
        std::optional<plist_type> typeID;
        friend bool operator==(const Reference&, const Reference&) = default;
    };

    // The reference for a UID number: written, then read back through the binary format.
    static Reference reference(std::int64_t number);
    static const Reference& uid1();
    static const Reference& uid2();

    // True exactly when the value (null: the key was missing) is a UID of the reference's number.
    static bool matches(plist_t value, const Reference& reference);
};

}  // namespace OmbryLibrary
