// The binary property list's structure walked without recursion, every size checked before use.
#include "OmbryLibrary/themes/BinaryPropertyListCheck.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

namespace OmbryLibrary {
namespace {

// Refuses a binary property list whose trailer, offset table or references leave the bytes, or
// whose expansion is cyclic, too large or too deep. layoutOf must succeed first, because its
// limits keep the later table arithmetic within the input. referencesOf then turns one object
// number into the numbers of its children, and passes walks these lists from the top object. An
// object is expanded once and its measure is reused wherever it is referenced again, so heavy
// sharing is counted in full without being walked in full.
struct Layout {
    std::span<const std::uint8_t> bytes;
    std::uint64_t offsetSize = 0;
    std::uint64_t referenceSize = 0;
    std::uint64_t objectCount = 0;
    std::uint64_t topObject = 0;
    std::uint64_t tableOffset = 0;
};

// A big-endian unsigned number of `size` bytes (1 to 8) at `at`; none when out of bounds.
std::optional<std::uint64_t> number(std::span<const std::uint8_t> bytes, std::uint64_t at,
                                    std::uint64_t size) {
    // The test of `at` comes before the subtraction, which would otherwise wrap around and let a
    // position past the end through.
    if (size == 0 || size > 8 || at > bytes.size() || size > bytes.size() - at) return std::nullopt;
    std::uint64_t value = 0;
    for (std::uint64_t i = 0; i < size; ++i) value = (value << 8) | bytes[at + i];
    return value;
}

std::optional<Layout> layoutOf(std::span<const std::uint8_t> bytes) {
    using Check = BinaryPropertyListCheck;
    // The length test comes first: it keeps the trailer position from wrapping and guarantees that
    // the three eight-byte reads below have a value to dereference.
    if (bytes.size() < Check::headerBytes + Check::trailerBytes ||
        std::memcmp(bytes.data(), "bplist00", Check::headerBytes) != 0)
        return std::nullopt;
    const std::uint64_t trailer = bytes.size() - Check::trailerBytes;
    Layout layout{bytes};
    layout.offsetSize = bytes[trailer + 6];
    layout.referenceSize = bytes[trailer + 7];
    layout.objectCount = *number(bytes, trailer + 8, 8);
    layout.topObject = *number(bytes, trailer + 16, 8);
    layout.tableOffset = *number(bytes, trailer + 24, 8);
    // The offset size is known to be at least 1 before the last term divides by it. Dividing also
    // avoids a product that could overflow. With 100 bytes the trailer starts at 68, so a table at
    // 60 with one-byte offsets can hold at most 8 objects.
    if (layout.offsetSize < 1 || layout.offsetSize > 8 || layout.referenceSize < 1 ||
        layout.referenceSize > 8 || layout.objectCount == 0 ||
        layout.topObject >= layout.objectCount || layout.tableOffset < Check::headerBytes ||
        layout.tableOffset > trailer ||
        layout.objectCount > (trailer - layout.tableOffset) / layout.offsetSize)
        return std::nullopt;
    return layout;
}

// The references a container object holds (keys, then values, for a dictionary); empty for any
// other object; none when the object does not fit the bytes.
std::optional<std::vector<std::uint64_t>> referencesOf(const Layout& layout, std::uint64_t object) {
    // Needs an object number below objectCount; layoutOf has then established that the whole table
    // entry lies before the trailer.
    const auto offset =
        number(layout.bytes, layout.tableOffset + object * layout.offsetSize, layout.offsetSize);
    if (!offset || *offset < BinaryPropertyListCheck::headerBytes || *offset >= layout.tableOffset)
        return std::nullopt;
    // The high four bits give the kind and the low four the count: 0xA3 is an array of three
    // references, 0xD2 a dictionary of two keys and two values, so four references.
    const std::uint8_t marker = layout.bytes[*offset];
    const std::uint8_t kind = marker >> 4;
    const bool isContainer = kind == 0xA || kind == 0xC || kind == 0xD;
    if (!isContainer) return std::vector<std::uint64_t>{};
    std::uint64_t count = marker & 0x0F;
    std::uint64_t at = *offset + 1;
    if (count == 0x0F) {
        // The count follows as an integer object of 1, 2, 4 or 8 bytes.
        const auto lengthMarker = number(layout.bytes, at, 1);
        if (!lengthMarker || (*lengthMarker >> 4) != 0x1 || (*lengthMarker & 0x0F) > 3)
            return std::nullopt;
        // The low bits are a power of two: a length marker of 0x11 means the count takes 2 bytes.
        const std::uint64_t size = std::uint64_t{1} << (*lengthMarker & 0x0F);
        const auto extended = number(layout.bytes, at + 1, size);
        if (!extended) return std::nullopt;
        count = *extended;
        at += 1 + size;
    }
    const std::uint64_t slots = kind == 0xD ? 2 : 1;
    // Tested before anything is reserved, so a huge claimed count cannot cause a huge allocation
    // or overflow count * slots. With 40 bytes left, a dictionary with two-byte references can
    // have at most 10 entries.
    if (count > (layout.bytes.size() - at) / (slots * layout.referenceSize)) return std::nullopt;
    std::vector<std::uint64_t> references;
    references.reserve(count * slots);
    for (std::uint64_t i = 0; i < count * slots; ++i) {
        const auto reference =
            number(layout.bytes, at + i * layout.referenceSize, layout.referenceSize);
        // passes indexes its vectors with these numbers without another test and relies on this
        // bound.
        if (!reference || *reference >= layout.objectCount) return std::nullopt;
        references.push_back(*reference);
    }
    return references;
}

}  // namespace

bool BinaryPropertyListCheck::passes(std::span<const std::uint8_t> bytes) {
    const auto layout = layoutOf(bytes);
    if (!layout) return false;

    // Depth-first over the object graph with an explicit stack: each object's expanded node
    // count and depth once all its children are known; an object met again while open is a
    // cycle.
    enum class State : std::uint8_t { unseen, open, done };
    struct Measure {
        std::uint64_t nodes = 0;
        std::uint64_t depth = 0;
    };
    // Both vectors stay in proportion to the input, since every object needs at least one byte in
    // the offset table.
    std::vector<State> state(layout->objectCount, State::unseen);
    std::vector<Measure> measure(layout->objectCount);
    struct Frame {
        std::uint64_t object;
        std::vector<std::uint64_t> references;
        std::size_t next = 0;
    };
    std::vector<Frame> stack;
    // Fails for an unreadable object and for a stack grown past maximumDepth. The push may move
    // all frames, so a Frame reference held by the caller must not be used afterwards.
    const auto open = [&](std::uint64_t object) {
        auto references = referencesOf(*layout, object);
        if (!references) return false;
        state[object] = State::open;
        stack.push_back({object, std::move(*references)});
        return stack.size() <= maximumDepth;
    };
    if (!open(layout->topObject)) return false;
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next < frame.references.size()) {
            // `next` advances before open is called, because `frame` may dangle once the stack has
            // grown.
            const std::uint64_t child = frame.references[frame.next++];
            // A child already done falls through both tests and is not walked again; its stored
            // measure is used when the parent is totalled.
            if (state[child] == State::open) return false;
            if (state[child] == State::unseen && !open(child)) return false;
            continue;
        }
        // Reached only when every child is done. An array that references the same leaf twice
        // totals 1 + 1 + 1 = 3 nodes at depth 2.
        Measure total{1, 1};
        for (const std::uint64_t child : frame.references) {
            total.nodes += measure[child].nodes;
            total.depth = std::max(total.depth, measure[child].depth + 1);
            // The stack limit alone does not cover depth: a finished subtree can be met again
            // further down, where its stored depth counts without being pushed. Testing after each
            // addition also keeps the sum far from overflow.
            if (total.nodes > maximumExpandedNodes || total.depth > maximumDepth) return false;
        }
        measure[frame.object] = total;
        state[frame.object] = State::done;
        stack.pop_back();
    }
    return true;
}

}  // namespace OmbryLibrary
