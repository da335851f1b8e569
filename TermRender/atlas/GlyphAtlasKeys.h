#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Cache keys of the glyph atlas. The run and cluster caches are looked up with views, so a hit
// costs no allocation.
namespace TermRender {

inline std::size_t mixHash(std::size_t seed, std::size_t value) {
    return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

// Transparent hashing and comparison for a key type with a view: Key::view(k) turns both the
// owning key and its view into a View, and Key::hashView / Key::sameView work on views.
template <typename Key>
struct ViewHash {
    using is_transparent = void;
    template <typename Either>
    std::size_t operator()(const Either& key) const noexcept {
        return Key::hashView(Key::view(key));
    }
};
template <typename Key>
struct ViewEqual {
    using is_transparent = void;
    template <typename A, typename B>
    bool operator()(const A& a, const B& b) const noexcept {
        return Key::sameView(Key::view(a), Key::view(b));
    }
};

struct GlyphKey {
    std::uint16_t font = 0;
    std::uint32_t glyph = 0;
    bool operator==(const GlyphKey&) const = default;
    struct Hash {
        std::size_t operator()(const GlyphKey& key) const noexcept {
            return std::hash<std::uint64_t>{}((std::uint64_t{key.font} << 32) | key.glyph);
        }
    };
};

struct RunKey {
    std::u16string text;
    std::uint8_t variant = 0;

    struct View {
        std::u16string_view text;
        std::uint8_t variant = 0;
    };
    static View view(const RunKey& key) { return {key.text, key.variant}; }
    static View view(const View& key) { return key; }

    static std::size_t hashView(const View& v) {
        return mixHash(std::hash<std::u16string_view>{}(v.text), v.variant);
    }
    static bool sameView(const View& a, const View& b) {
        return a.variant == b.variant && a.text == b.text;
    }
    using Hash = ViewHash<RunKey>;
    using Equal = ViewEqual<RunKey>;
};

// One cell's content and face. `packed`: bits 0-20 the first scalar and 21-41 the second
// (clusters of at most two scalars), 42-43 the scalar count capped at 3, 44-45 the variant.
// Clusters of three or more scalars, and any holding a value wider than 21 bits, keep all their
// scalars in `rest` and none in `packed`, so distinct contents never share a key.
struct ClusterKey {
    static constexpr int scalarBits = 21;
    static constexpr std::uint32_t scalarMask = (1u << scalarBits) - 1;

    std::uint64_t packed = 0;
    std::vector<std::uint32_t> rest;

    struct View {
        std::uint64_t packed = 0;
        std::span<const std::uint32_t> rest;
    };
    static View view(const ClusterKey& key) { return {key.packed, key.rest}; }
    static View view(const View& key) { return key; }

    static View make(std::span<const std::uint32_t> scalars, int variant) {
        const std::uint64_t count = scalars.size() < 3 ? scalars.size() : 3;
        std::uint64_t packed = (count << 42) | (std::uint64_t(variant & 3) << 44);
        bool fits = scalars.size() <= 2;
        for (std::uint32_t s : scalars) {
            fits = fits && s <= scalarMask;
        }
        if (!fits) {
            return {packed, scalars};
        }
        for (std::size_t i = 0; i < scalars.size(); ++i) {
            packed |= std::uint64_t{scalars[i]} << (i * scalarBits);
        }
        return {packed, {}};
    }
    static ClusterKey own(const View& v) { return {v.packed, {v.rest.begin(), v.rest.end()}}; }

    static std::size_t hashView(const View& v) {
        std::size_t h = std::hash<std::uint64_t>{}(v.packed);
        for (std::uint32_t s : v.rest) {
            h = mixHash(h, s);
        }
        return h;
    }
    static bool sameView(const View& a, const View& b) {
        return a.packed == b.packed &&
               std::equal(a.rest.begin(), a.rest.end(), b.rest.begin(), b.rest.end());
    }
    using Hash = ViewHash<ClusterKey>;
    using Equal = ViewEqual<ClusterKey>;
};

}  // namespace TermRender
