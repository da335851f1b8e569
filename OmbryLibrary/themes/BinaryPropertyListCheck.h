// The shape check a binary property list passes before the property-list library reads it: the
// trailer, the offset table and every container's references lie inside the bytes, no object
// contains itself, and the tree the library would build (it copies an object once for every
// reference to it) stays within a node count and a depth. Without it a few kilobytes of shared
// references expand into billions of nodes, and a deep chain exhausts the stack.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace OmbryLibrary {

struct BinaryPropertyListCheck {
    // Nodes of the expanded tree, keys counted: more than enough for any list of the source
    // size limit without shared references.
    static constexpr std::uint64_t maximumExpandedNodes = 131072;
    static constexpr std::uint64_t maximumDepth = 64;
    static constexpr std::size_t headerBytes = 8;  // "bplist00"
    static constexpr std::size_t trailerBytes = 32;

    // True when the bytes start with the binary header and pass every check above.
    static bool passes(std::span<const std::uint8_t> bytes);
};

}  // namespace OmbryLibrary
