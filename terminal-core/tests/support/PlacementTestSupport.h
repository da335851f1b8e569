// A terminal of 80 x 24 cells of 10 x 20 pixels fed kitty graphics commands, with a render state
// over a counting allocator that reads the placements for drawing.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "render-state/PlaceholderDiacritics.h"
#include "render-state/RenderState.h"
#include "support/FailingAllocator.h"
#include "support/KittyTestSupport.h"

namespace zaririrovi::testing {

inline void appendCodepoint(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | cp >> 6);
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | cp >> 12);
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | cp >> 18);
        out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// One placeholder cell with the marks of the given values (row, column, high byte).
inline std::string placeholder(std::initializer_list<uint32_t> values = {}) {
    std::string out;
    appendCodepoint(out, 0x10EEEE);
    for (uint32_t value : values) appendCodepoint(out, PlaceholderDiacritics::mark(value));
    return out;
}

class PlacementFixture : public ::testing::Test {
  protected:
    PlacementFixture() {
        EXPECT_EQ(tesselt_terminal_resize(t.term, 80, 24, 10, 20), TESSELT_SUCCESS);
    }
    void TearDown() override {
        state.reset();
        EXPECT_EQ(memory.liveBlocks(), 0u);
        EXPECT_EQ(memory.mismatchedFrees(), 0u);
    }

    // Stores image id: w x h RGBA pixels.
    void transmit(uint32_t id, uint32_t w, uint32_t h) {
        t.apc("Ga=t,f=32,q=2,i=" + std::to_string(id) + ",s=" + std::to_string(w) +
              ",v=" + std::to_string(h) + ";" + base64(samplePixels(w, h, 4)));
    }
    // A kitty command without payload; the reply.
    std::string send(const std::string& keys) {
        t.apc("G" + keys);
        return t.takeReplies();
    }
    void update() { ASSERT_EQ(state->update(t.core()), Status::success()); }
    std::vector<PlacementDraw> draws() {
        update();
        const std::span<const PlacementDraw> list = state->placements().draws();
        std::vector<PlacementDraw> out(list.begin(), list.end());
        std::sort(out.begin(), out.end(), [](const PlacementDraw& a, const PlacementDraw& b) {
            return a.imageId != b.imageId ? a.imageId < b.imageId : a.placementId < b.placementId;
        });
        return out;
    }
    // The runs of viewport row y as the last update left them.
    std::vector<VirtualPlacementRun> runs(uint32_t y) const {
        const PlacementRunList list = state->placements().runLists()[y];
        return {list.runs, list.runs + list.count};
    }
    uint64_t generation() const { return state->placements().generation(); }
    const KittyImage* image(uint32_t id) { return t.core().screen().images().findImage(id); }
    uint64_t reference(uint32_t id) {
        return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(image(id)));
    }

    FailingAllocator memory{heapAllocator()};
    ApcTerminal t{80, 24};
    std::unique_ptr<RenderState> state = std::make_unique<RenderState>(memory);
};

}  // namespace zaririrovi::testing
