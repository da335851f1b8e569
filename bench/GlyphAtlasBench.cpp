/*
 * Times the glyph atlas at three depths: drawing glyphs with no cache in the way, hitting one warm
 * lookup path at a time, and serving a whole screen of mixed text. Every benchmark call builds its
 * own atlas, so nothing cached carries over from another. The first two hold the atlas lock around
 * their whole timing loop, which keeps locking out of the figures, while the screen walk takes it
 * once per frame and so includes it. The mixed screen is split into cells beforehand, so only
 * atlas calls are timed there.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "TermRender/atlas/GlyphAtlas.h"
#include "TermRender/fonts/SystemFonts.h"

namespace {

using TermRender::Font;
using TermRender::GlyphAtlas;

constexpr double backingScale = 2.0;  // 13 points at scale 2: 26-pixel glyphs, 16 × 35 cells

struct GlyphSample {
    // The first character alone picks the fallback face for the whole sample, so the rest of the
    // text has to be covered by that same face.
    std::u32string text;
    bool color;
};

// The benchmark argument indexes this array directly, so the order here and the registered
// arguments 0 to 2 must change together.
const GlyphSample samples[] = {
    {U"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", false},
    {U"中文字日本語漢字東京大阪京都北海道沖縄山川田森林", false},
    {U"😀😃😄😁😆😅😂🤣😊😇🙂🙃😉😌😍🥰😘😗😙😚😋😛😝"
     U"😜",
     true},
};

// Glyphs drawn and uploaded per second, cache bypassed (resets included when a texture fills).
// Argument: 0 ASCII in the resource face, 1 CJK from a fallback face, 2 colour emoji (scaled).
void BM_GlyphAtlasRasterize(benchmark::State& state) {
    GlyphAtlas atlas(GlyphAtlas::FontConfig{}, backingScale);
    const GlyphSample& sample = samples[state.range(0)];
    std::shared_ptr<Font> font = atlas.fonts()[0];
    if (state.range(0) != 0) {
        const char32_t first = sample.text[0];
        // Opened at the size of the atlas's own first font, so the samples differ in face and
        // content but not in nominal size.
        font = Font::open(
            *TermRender::SystemFonts::shared().fallbackFace({&first, 1}, {}, sample.color),
            font->size());
    }
    std::vector<std::uint32_t> glyphs;
    for (char32_t c : sample.text) glyphs.push_back(font->glyphForCharacter(c));
    atlas.withLock([&] {
        std::size_t i = 0;
        for (auto _ : state) {
            // Cycles through the sample so the figure averages over its glyphs: ASCII has 62, so
            // iteration 62 draws the first one again. One glyph per iteration makes items per
            // second equal glyphs per second.
            benchmark::DoNotOptimize(atlas.rasterize(font, glyphs[i++ % glyphs.size()]));
        }
    });
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GlyphAtlasRasterize)->Arg(0)->Arg(1)->Arg(2);

// The cost of a cache hit. Argument: 0 ASCII table, 1 glyph cache, 2 one-scalar cluster (CJK),
// 3 two-scalar cluster (emoji with modifier), 4 a 24-character run.
void BM_GlyphAtlasCacheHit(benchmark::State& state) {
    GlyphAtlas atlas(GlyphAtlas::FontConfig{}, backingScale);
    const std::vector<std::uint32_t> cjk{0x4E2D};
    const std::vector<std::uint32_t> thumbs{0x1F44D, 0x1F3FD};
    const std::u16string run = u"git commit -m 'fix: ->'";
    atlas.withLock([&] {
        const auto& face = atlas.fonts()[0];
        const auto glyph = face->glyphForCharacter('g');
        // These lookups run once before timing, with the same keys as in the loop, so that the
        // drawing and shaping of a first request stay out of the hit cost.
        atlas.asciiEntry('g', 0);
        atlas.clusterEntries(cjk, 0);
        atlas.clusterEntries(thumbs, 0);
        atlas.shape(run, 0, true);
        for (auto _ : state) {
            switch (state.range(0)) {
                case 0:
                    benchmark::DoNotOptimize(atlas.asciiEntry('g', 0));
                    break;
                case 1:
                    benchmark::DoNotOptimize(atlas.glyphEntry(face, glyph));
                    break;
                case 2:
                    benchmark::DoNotOptimize(atlas.clusterEntries(cjk, 0).data());
                    break;
                case 3:
                    benchmark::DoNotOptimize(atlas.clusterEntries(thumbs, 0).data());
                    break;
                default:
                    benchmark::DoNotOptimize(atlas.shape(run, 0, true).data());
                    break;
            }
        }
    });
}
BENCHMARK(BM_GlyphAtlasCacheHit)->DenseRange(0, 4);

// One cell of a mixed screen: ASCII, a box-drawing sprite, or a cluster (CJK and emoji take two
// columns).
struct Cell {
    // Selects the atlas call made in the warm walk. A spacer is the second column of a wide
    // cluster and has no scalars, so its first scalar must not be read.
    enum Kind : std::uint8_t { ascii, sprite, cluster, spacer } kind;
    std::uint8_t variant;
    std::vector<std::uint32_t> scalars;
};

constexpr int screenColumns = 200;
constexpr int screenRows = 60;

std::vector<std::vector<Cell>> mixedScreen() {
    const std::u32string pieces[] = {
        U"drwxr-xr-x  2 user user 4096 Dec 16 ",
        U"README.md ",
        U"│",
        U"中文字 ",
        U"😀 ",
        U"$ git log --oneline | head ",
        U"├──",
        U"日本語のテキスト ",
        U"🎉👍🏽 ",
        U"return x != y; ",
    };
    std::vector<std::vector<Cell>> screen(screenRows);
    std::size_t piece = 0;
    for (int row = 0; row < screenRows; ++row) {
        auto& cells = screen[row];
        while (static_cast<int>(cells.size()) < screenColumns) {
            // The piece counter runs on across rows, so rows tend to start with different pieces.
            // A piece that reaches the right edge is cut there, and the next row starts with the
            // following piece, not with the remainder.
            const std::u32string& text = pieces[piece++ % std::size(pieces)];
            for (std::size_t i = 0;
                 i < text.size() && static_cast<int>(cells.size()) < screenColumns; ++i) {
                const char32_t c = text[i];
                // Rows 0, 7, 14 and so on up to 56 use variant 1, nine of the 60, so the walk
                // looks up entries of both variants.
                const std::uint8_t variant = row % 7 == 0 ? 1 : 0;
                if (c < 128) {
                    cells.push_back({Cell::ascii, variant, {c}});
                } else if (c >= 0x2500 && c <= 0x259F) {
                    cells.push_back({Cell::sprite, variant, {c}});
                } else {
                    // No width table is consulted: whatever is neither ASCII nor in the sprite
                    // range counts as two columns. New pieces must keep to that, or narrow letters
                    // such as é would get a spacer too.
                    std::vector<std::uint32_t> scalars{c};
                    if (i + 1 < text.size() && text[i + 1] >= 0x1F3FB && text[i + 1] <= 0x1F3FF) {
                        scalars.push_back(text[++i]);  // skin-tone modifier joins its emoji
                    }
                    cells.push_back({Cell::cluster, variant, scalars});
                    cells.push_back({Cell::spacer, variant, {}});
                }
            }
        }
        // A wide cluster starting in the last column pushes its spacer past the edge: 199 cells
        // become 201, and this trims the row back to 200 so that each row has the same cell count.
        cells.resize(screenColumns);
    }
    return screen;
}

// A full 200 × 60 screen of mixed text served from a warm atlas: every cell's entries, under the
// atlas lock, as a frame walk asks for them.
void BM_GlyphAtlasWarmScreen(benchmark::State& state) {
    GlyphAtlas atlas(GlyphAtlas::FontConfig{}, backingScale);
    const auto screen = mixedScreen();
    auto walk = [&] {
        float sum = 0;
        for (const auto& row : screen) {
            for (const Cell& cell : row) {
                switch (cell.kind) {
                    case Cell::ascii:
                        sum += atlas
                                   .asciiEntry(static_cast<std::uint8_t>(cell.scalars[0]),
                                               cell.variant)
                                   .uv.x;
                        break;
                    case Cell::sprite:
                        sum += atlas.spriteEntry(cell.scalars[0])->uv.x;
                        break;
                    case Cell::cluster:
                        for (const auto& entry : atlas.clusterEntries(cell.scalars, cell.variant))
                            sum += entry.uv.x;
                        break;
                    case Cell::spacer:
                        break;
                }
            }
        }
        // The sum gives the lookups a visible result, so the compiler cannot drop them.
        return sum;
    };
    atlas.withLock(walk);  // warm
    // Read after the warming walk, so a reset while the atlas was first filling does not count. A
    // change after this point means entries were thrown away and drawn again, and the timing would
    // no longer be that of a warm atlas.
    const auto generation = atlas.withLock([&] { return atlas.generation(); });
    for (auto _ : state) {
        benchmark::DoNotOptimize(atlas.withLock(walk));
    }
    if (atlas.withLock([&] { return atlas.generation(); }) != generation) {
        state.SkipWithError("the atlas reset during the warm walk");
    }
    state.counters["cells"] = screenColumns * screenRows;
}
BENCHMARK(BM_GlyphAtlasWarmScreen)->Unit(benchmark::kMicrosecond);

}  // namespace
