// One property list read from bytes, owned: XML or binary only (the old text format and
// anything else is refused), a binary list only after BinaryPropertyListCheck passed it. The
// nodes stay valid while the owner lives. Reading and releasing recurse into nested XML: a
// document that may nest deeply (mayNestDeeply) is read on LargeStackCall's thread.
#pragma once

#include <plist/plist.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

namespace OmbryLibrary {

class PropertyList final {
  public:
    // None when the bytes are no XML or binary property list, or fail the binary check.
    static std::optional<PropertyList> read(std::span<const std::uint8_t> bytes);

    plist_t root() const { return root_.get(); }

    // XML tags whose nesting any thread's stack holds: reading and releasing recurse once per
    // nesting level, and every level needs a tag of its own.
    static constexpr std::size_t shallowTagCount = 4096;
    // Whether reading the bytes may recurse deeper than shallowTagCount levels: XML with more
    // tags than that (binary lists are depth-checked before they are read).
    static bool mayNestDeeply(std::span<const std::uint8_t> bytes);

    // Typed views of a node; none for a null node or another type.
    static std::optional<std::string_view> string(plist_t node);
    static std::optional<std::span<const std::uint8_t>> data(plist_t node);
    // The integer value of a number node (an integer, or a real without fraction) as stored.
    static std::optional<std::uint64_t> integer(plist_t node);
    // A dictionary's value for a key; null for a missing key or a node that is no dictionary.
    static plist_t item(plist_t dictionary, const char* key);
    // Entries of a dictionary or elements of an array; none for any other node.
    static std::optional<std::uint32_t> size(plist_t node);

  private:
    struct Free {
        void operator()(void* node) const { plist_free(node); }
    };
    explicit PropertyList(plist_t root) : root_(root) {}
    std::unique_ptr<void, Free> root_;
};

}  // namespace OmbryLibrary
