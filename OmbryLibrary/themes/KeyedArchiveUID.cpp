// Keyed-archive UID references and the byte-exact match against them.
#include "OmbryLibrary/themes/KeyedArchiveUID.h"

#include <memory>
#include <span>

#include "OmbryLibrary/themes/PropertyList.h"

namespace OmbryLibrary {
namespace {

// Recognises a UID node by comparing its type and its XML with those of a UID built for the wanted
// number. reference prepares both halves, the type by way of a binary write and
// PropertyList::read, and matches applies them to a value. Nodes created here belong to an
// OwnedNode, while the text and binary buffers from libplist are released by hand.
struct FreeNode {
    void operator()(void* node) const { plist_free(node); }
};
using OwnedNode = std::unique_ptr<void, FreeNode>;

// The XML of a one-element array holding a copy of the value.
std::optional<std::string> xmlOfSingleton(plist_t value) {
    OwnedNode array(plist_new_array());
    if (!array) return std::nullopt;
    // The array takes ownership of what is appended, so it gets a copy; otherwise the caller's
    // node would be freed along with the array.
    plist_array_append_item(array.get(), plist_copy(value));
    char* xml = nullptr;
    std::uint32_t length = 0;
    plist_to_xml(array.get(), &xml, &length);
    if (!xml) return std::nullopt;
    // The text is copied out before libplist's buffer is released.
    std::string written(xml, length);
    plist_to_xml_free(xml);
    return written;
}

// The type of the first element of an array written as a binary list and read back.
std::optional<plist_type> typeAfterBinaryRoundTrip(plist_t array) {
    char* binary = nullptr;
    std::uint32_t length = 0;
    plist_to_bin(array, &binary, &length);
    if (!binary) return std::nullopt;
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(binary),
                                              length);
    const auto read = PropertyList::read(bytes);
    plist_to_bin_free(binary);
    if (!read || plist_get_node_type(read->root()) != PLIST_ARRAY ||
        plist_array_get_size(read->root()) == 0)
        return std::nullopt;
    const plist_type first = plist_get_node_type(plist_array_get_item(read->root(), 0));
    // A dictionary type here would let a plain {"CF$UID": 1} match, since its XML is the same as
    // that of UID 1.
    if (first == PLIST_DICT) return std::nullopt;
    return first;
}

}  // namespace

KeyedArchiveUID::Reference KeyedArchiveUID::reference(std::int64_t number) {
    Reference reference;
    OwnedNode uid(plist_new_uid(static_cast<std::uint64_t>(number)));
    reference.xml = xmlOfSingleton(uid.get());
    // With no XML the type stays absent too, and such a reference matches nothing.
    if (!reference.xml) return reference;
    OwnedNode array(plist_new_array());
    plist_array_append_item(array.get(), plist_copy(uid.get()));
    reference.typeID = typeAfterBinaryRoundTrip(array.get());
    return reference;
}

const KeyedArchiveUID::Reference& KeyedArchiveUID::uid1() {
    static const Reference computed = reference(1);
    return computed;
}

const KeyedArchiveUID::Reference& KeyedArchiveUID::uid2() {
    static const Reference computed = reference(2);
    return computed;
}

bool KeyedArchiveUID::matches(plist_t value, const Reference& reference) {
    if (!value || !reference.xml || !reference.typeID) return false;
    // The type is compared first because the XML cannot tell a UID from a lookalike dictionary.
    // The XML then tells the numbers apart: UID 1 against uid2 passes here and fails below.
    if (plist_get_node_type(value) != *reference.typeID) return false;
    const auto written = xmlOfSingleton(value);
    return written && *written == *reference.xml;
}

}  // namespace OmbryLibrary
