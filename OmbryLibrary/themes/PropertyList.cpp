// Property lists through libplist, behind the binary shape check.
#include "OmbryLibrary/themes/PropertyList.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "OmbryLibrary/themes/BinaryPropertyListCheck.h"

namespace OmbryLibrary {
namespace {

// The largest real taken as an integer: every integer up to it is exact in a double.
constexpr double largestExactInteger = 9007199254740992.0;

}  // namespace

// Picks the parser from the first bytes and hands the resulting tree to a PropertyList, which
// frees it. Sizes above 32 bits are refused because libplist takes a 32-bit length.
std::optional<PropertyList> PropertyList::read(std::span<const std::uint8_t> bytes) {
    if (bytes.empty() || bytes.size() > std::numeric_limits<std::uint32_t>::max())
        return std::nullopt;
    const auto* text = reinterpret_cast<const char*>(bytes.data());
    const auto length = static_cast<std::uint32_t>(bytes.size());
    plist_t root = nullptr;
    // Shorter than the full header on purpose of routing: bytes starting "bplist" with another
    // version go to the binary check, which refuses them, and never to the XML parser.
    constexpr std::string_view binaryPrefix = "bplist";
    if (bytes.size() >= binaryPrefix.size() &&
        std::memcmp(text, binaryPrefix.data(), binaryPrefix.size()) == 0) {
        if (!BinaryPropertyListCheck::passes(bytes)) return std::nullopt;
        plist_from_bin(text, length, &root);
    } else {
        plist_from_xml(text, length, &root);
    }
    // A failed parse is recognised by the root still being null.
    if (!root) return std::nullopt;
    return PropertyList(root);
}

bool PropertyList::mayNestDeeply(std::span<const std::uint8_t> bytes) {
    if (bytes.size() >= BinaryPropertyListCheck::headerBytes &&
        std::memcmp(bytes.data(), "bplist", 6) == 0)
        return false;
    // Counting every '<' overestimates the nesting, since closing tags count as well: two nested
    // arrays with both closing tags give 4. Exactly 4096 is still shallow, 4097 is not.
    return static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '<')) > shallowTagCount;
}

// The view points into the node's own storage and must not outlive the tree.
std::optional<std::string_view> PropertyList::string(plist_t node) {
    if (!node || plist_get_node_type(node) != PLIST_STRING) return std::nullopt;
    std::uint64_t length = 0;
    const char* value = plist_get_string_ptr(node, &length);
    if (!value) return std::nullopt;
    return std::string_view(value, length);
}

std::optional<std::span<const std::uint8_t>> PropertyList::data(plist_t node) {
    if (!node || plist_get_node_type(node) != PLIST_DATA) return std::nullopt;
    std::uint64_t length = 0;
    const char* value = plist_get_data_ptr(node, &length);
    // A null pointer with length zero is an empty value, not a failure.
    if (!value && length > 0) return std::nullopt;
    return std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(value), length);
}

std::optional<std::uint64_t> PropertyList::integer(plist_t node) {
    if (!node) return std::nullopt;
    if (plist_get_node_type(node) == PLIST_UINT) {
        std::uint64_t value = 0;
        plist_get_uint_val(node, &value);
        return value;
    }
    if (plist_get_node_type(node) == PLIST_REAL) {
        double value = 0;
        plist_get_real_val(node, &value);
        // 3.0 gives 3, while 3.5, -1.0, NaN and infinity give none. The upper bound also keeps the
        // cast below within range.
        if (!std::isfinite(value) || value != std::trunc(value) || value < 0 ||
            value > largestExactInteger)
            return std::nullopt;
        return static_cast<std::uint64_t>(value);
    }
    return std::nullopt;
}

plist_t PropertyList::item(plist_t dictionary, const char* key) {
    // Accepting null and other types lets lookups be chained: a missing outer key simply gives
    // null for the inner one. The node returned still belongs to the tree and is not the caller's
    // to free.
    if (!dictionary || plist_get_node_type(dictionary) != PLIST_DICT) return nullptr;
    return plist_dict_get_item(dictionary, key);
}

// An empty container gives 0, which differs from none for a node that is no container.
std::optional<std::uint32_t> PropertyList::size(plist_t node) {
    if (!node) return std::nullopt;
    if (plist_get_node_type(node) == PLIST_DICT) return plist_dict_get_size(node);
    if (plist_get_node_type(node) == PLIST_ARRAY) return plist_array_get_size(node);
    return std::nullopt;
}

}  // namespace OmbryLibrary
