// The vector needle scan, on every SIMD variant, against a plain search over texts of a small
// alphabet (so near misses are everywhere), around vector and text edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "parser/SimdVariant.h"
#include "search/NeedleScan.h"

namespace zaririrovi {
namespace {

size_t plainFind(const std::string& text, const std::string& needle) {
    const auto at = std::search(text.begin(), text.end(), needle.begin(), needle.end());
    return static_cast<size_t>(at - text.begin());
}

size_t vectorFind(const std::string& text, const std::string& needle) {
    return simd::findNeedle(reinterpret_cast<const uint8_t*>(text.data()), text.size(),
                            reinterpret_cast<const uint8_t*>(needle.data()), needle.size());
}

TEST(NeedleScanTest, AgreesWithAPlainSearchOnEveryVariant) {
    std::mt19937 random(29);
    for (SimdVariant variant : allSimdVariants) {
        if (!forceSimdVariant(variant)) continue;
        SCOPED_TRACE(simdVariantName(variant));
        for (int round = 0; round < 4000; ++round) {
            const size_t textSize = random() % 140;
            const size_t needleSize = 1 + random() % 9;
            std::string text(textSize, 'a');
            std::string needle(needleSize, 'a');
            for (char& c : text) c = char('a' + random() % 3);
            for (char& c : needle) c = char('a' + random() % 3);
            // Plant the needle at an edge now and then, and a byte past 0x7F.
            if (round % 5 == 0 && needleSize <= textSize) {
                text.replace(textSize - needleSize, needleSize, needle);
            }
            if (round % 7 == 0 && textSize > 0) text[random() % textSize] = '\xe4';
            ASSERT_EQ(vectorFind(text, needle), plainFind(text, needle))
                << "text " << text << " needle " << needle;
        }
        EXPECT_EQ(vectorFind("short", "longer than it"), 5u);
        EXPECT_EQ(vectorFind(std::string(100, 'x') + "\xc3\xa9", "\xc3\xa9"), 100u);
    }
    resetSimdVariant();
}

}  // namespace
}  // namespace zaririrovi
