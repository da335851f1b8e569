#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "page/Page.h"
#include "page/PageLayout.h"
#include "support/TestPage.h"

namespace zaririrovi {
namespace {

using testing::TestPage;

Style styleNumber(uint32_t n) {
    Style s;
    s.set_fg_color(StyleColor::rgb(static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8), 1));
    return s;
}

TEST(PageInit, LaysRowsOverTheCellArea) {
    TestPage page(PageCapacity{0, 0, 80, 24, 0, 0, 0});
    EXPECT_EQ(page->cols, 80);
    EXPECT_EQ(page->rows, 24);
    EXPECT_EQ(page->cellsOffset, 256u);  // 24 rows × 8 bytes rounded up to 128
    for (uint16_t y = 0; y < 24; ++y) {
        EXPECT_EQ(page->row(y).raw, 256u + y * 80u * 8u);
    }
    EXPECT_EQ(page->offsetOf(page->cell(3, 2)), 256u + 2 * 640u + 24u);
    EXPECT_EQ(page->verifyIntegrity(), Status::success());
}

TEST(PageInit, RefusesMemoryTooSmallForTheCapacity) {
    std::vector<std::byte> memory(4096);
    Result<Page> page = Page::init(memory.data(), memory.size(), PageCapacity::standard());
    ASSERT_FALSE(page.ok());
    EXPECT_EQ(page.error(), CoreError::invalidValue);
}

// A hint never changes what an add does: right, stale (dead, another style's, past the ids
// handed out) or absent, the id and every count and table entry come out as without it.
TEST(StyleSet, AddWithAnyHintMatchesAdd) {
    TestPage plain;
    TestPage hinted;
    std::mt19937 random(7);
    std::vector<uint16_t> handedOut;
    for (int step = 0; step < 20000; ++step) {
        const uint32_t pick = random() % 8;
        if (pick < 3 && !handedOut.empty()) {
            const uint16_t id = handedOut[random() % handedOut.size()];
            plain->releaseStyle(id);
            hinted->releaseStyle(id);
            continue;
        }
        const Style style = styleNumber(random() % 150);
        const std::optional<uint16_t> live = plain->lookupStyle(style);
        uint16_t hint = 0;
        switch (random() % 4) {
            case 0: hint = live.value_or(0); break;                               // right
            case 1: hint = static_cast<uint16_t>(random() % 120); break;          // any id
            case 2: hint = static_cast<uint16_t>(plain->styles.nextId + random() % 3); break;
            default: break;                                                       // none
        }
        const Result<uint16_t> expected = plain->addStyle(style);
        const Result<uint16_t> got = hinted->addStyleWithHint(style, hint);
        ASSERT_EQ(got.ok(), expected.ok()) << step;
        if (!expected.ok()) {
            ASSERT_EQ(got.error(), expected.error()) << step;
            continue;
        }
        ASSERT_EQ(*got, *expected) << "step " << step << " hint " << hint;
        handedOut.push_back(*got);
    }
    EXPECT_EQ(hinted->styles.liveCount, plain->styles.liveCount);
    EXPECT_EQ(hinted->styles.nextId, plain->styles.nextId);
    EXPECT_EQ(std::memcmp(hinted->memory, plain->memory, plain->memorySize), 0);
}

TEST(StyleSet, StandardSetHandsOutIds1To103ThenRefusesWhileMostAreLive) {
    TestPage page;
    for (uint32_t i = 1; i <= 103; ++i) {
        Result<uint16_t> id = page->addStyle(styleNumber(i));
        ASSERT_TRUE(id.ok()) << i;
        EXPECT_EQ(*id, i);
    }
    Result<uint16_t> refused = page->addStyle(styleNumber(500));
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), CoreError::styleSetOutOfMemory);
    EXPECT_EQ(adjustmentForError(refused.error()), CapacityAdjustment::styles);

    // 93 live of 104 items is still too full.
    for (uint16_t id = 1; id <= 10; ++id) page->releaseStyle(id);
    EXPECT_EQ(page->styles.liveCount, 93u);
    EXPECT_EQ(page->addStyle(styleNumber(500)).error(), CoreError::styleSetOutOfMemory);

    // At 92 a dead id is reused, searching from the start.
    page->releaseStyle(11);
    Result<uint16_t> reused = page->addStyle(styleNumber(500));
    ASSERT_TRUE(reused.ok());
    EXPECT_EQ(*reused, 1);
    EXPECT_EQ(page->style(1), styleNumber(500));
    EXPECT_FALSE(page->lookupStyle(styleNumber(1)).has_value());
    EXPECT_EQ(page->addStyle(styleNumber(501)).error(), CoreError::styleSetOutOfMemory);
    page->releaseStyle(12);
    EXPECT_EQ(*page->addStyle(styleNumber(501)), 2);  // the search goes on from the last one
}

TEST(StyleSet, EqualStylesShareAnIdAndDeadOnesAreNeverRevived) {
    TestPage page;
    Style underlineColour;
    underlineColour.set_underline_color(StyleColor::palette(3));
    uint16_t a = *page->addStyle(underlineColour);
    uint16_t b = *page->addStyle(styleNumber(2));
    EXPECT_NE(a, 0);
    EXPECT_EQ(*page->addStyle(underlineColour), a);
    EXPECT_EQ(page->styles.refCount(page->memory, a), 2u);

    page->releaseStyle(a, 2);
    EXPECT_EQ(page->styles.refCount(page->memory, a), 0u);
    EXPECT_FALSE(page->lookupStyle(underlineColour).has_value());
    // A fresh item with one reference (here under the dead item's smaller id, whose bucket
    // the insert took over), not the old item counted up again.
    uint16_t again = *page->addStyle(underlineColour);
    EXPECT_NE(again, b);
    EXPECT_EQ(page->styles.refCount(page->memory, again), 1u);
    EXPECT_EQ(*page->lookupStyle(underlineColour), again);
    EXPECT_EQ(page->styles.liveCount, 2u);
}

TEST(StyleSet, ReleasedIdsAtTheEndAreTrimmedAndHandedOutFresh) {
    TestPage page;
    uint16_t a = *page->addStyle(styleNumber(1));
    uint16_t b = *page->addStyle(styleNumber(2));
    page->releaseStyle(b);
    uint16_t c = *page->addStyle(styleNumber(3));
    EXPECT_EQ(c, b);  // trimmed back, a fresh item under the same number
    EXPECT_EQ(page->style(c), styleNumber(3));
    EXPECT_FALSE(page->lookupStyle(styleNumber(2)).has_value());
    EXPECT_EQ(page->styles.nextId, 3);
    EXPECT_EQ(*page->lookupStyle(styleNumber(1)), a);
}

TEST(StyleSet, AddWithIdKeepsAFreeOrEqualPreferredId) {
    TestPage page;
    for (uint32_t i = 1; i <= 5; ++i) ASSERT_TRUE(page->addStyle(styleNumber(i)).ok());
    page->releaseStyle(3);
    EXPECT_EQ(*page->addStyleWithId(styleNumber(40), 3), 3);  // dead: taken over
    EXPECT_EQ(*page->addStyleWithId(styleNumber(2), 2), 2);    // equal: shared
    EXPECT_EQ(page->styles.refCount(page->memory, 2), 2u);
    uint16_t other = *page->addStyleWithId(styleNumber(41), 4);  // taken by another style
    EXPECT_NE(other, 4);
    EXPECT_EQ(*page->addStyleWithId(styleNumber(42), 60), 7);  // beyond the ids handed out
}

// Random adds and releases against a model: every live style is found under its id with its
// count, dead items are never found, and the probe bookkeeping matches the table.
TEST(StyleSet, RandomUseKeepsTheSetConsistent) {
    std::mt19937 random(1);
    PageCapacity capacity = PageCapacity::standard();
    capacity.styles = 512;
    TestPage page(capacity);
    std::map<uint32_t, std::pair<uint16_t, uint32_t>> model;  // style number -> id, refs
    for (int step = 0; step < 30000; ++step) {
        uint32_t n = random() % 600;
        auto it = model.find(n);
        if (random() % 2 == 0) {
            Result<uint16_t> id = page->addStyle(styleNumber(n));
            if (!id.ok()) {
                ASSERT_EQ(id.error(), CoreError::styleSetOutOfMemory);
                ASSERT_EQ(it, model.end());
                continue;
            }
            if (it != model.end()) {
                ASSERT_EQ(*id, it->second.first);
                it->second.second += 1;
            } else {
                for (const auto& [other, entry] : model) {
                    ASSERT_NE(entry.first, *id);
                }
                model[n] = {*id, 1};
            }
        } else if (it != model.end()) {
            page->releaseStyle(it->second.first);
            if (--it->second.second == 0) model.erase(it);
        }
        if (step % 250 == 0) {
            ASSERT_EQ(page->styles.liveCount, model.size());
            for (const auto& [number, entry] : model) {
                ASSERT_EQ(page->lookupStyle(styleNumber(number)), entry.first);
                ASSERT_EQ(page->styles.refCount(page->memory, entry.first), entry.second);
            }
            for (uint32_t number = 0; number < 600; ++number) {
                if (!model.count(number)) {
                    ASSERT_FALSE(page->lookupStyle(styleNumber(number)));
                }
            }
            uint64_t counted = 0;
            for (uint16_t d = 0; d < 32; ++d) counted += page->styles.probeDistanceCounts[d];
            uint64_t inTable = 0;
            StyleSetContext context;
            for (uint16_t id = 1; id < page->styles.nextId; ++id) {
                if (page->styles.bucketOf(page->memory, context, id)) ++inTable;
            }
            ASSERT_EQ(counted, inTable);
            ASSERT_TRUE(page->styles.tableMatchesItems(page->memory, context));
        }
    }
}

// Hashes every style to one of three homes with the same fingerprint: each lookup has to
// compare values, probe paths grow to the distance limit and inserts shift long runs.
struct CollidingStyleContext {
    uint64_t hash(const Style& style) const noexcept { return (style.words[0] >> 8) % 3; }
    bool equal(const Style& a, const Style& b) const noexcept { return a == b; }
    void deleted(const Style&) const noexcept {}
};

// Random adds (plain and with a preferred id), uses and releases on small sets, against a model:
// an add returns the live equal item or an id no live style holds, a refused add changes
// nothing, and after every step each style is found exactly when the model holds it, with its
// count, while the table agrees with the items. Small sets reach the full set, dead-id reuse
// and the distance limit often.
// Palette-pair styles (odd numbers, the set's direct index when it has one) between truecolour
// ones (even numbers, the table): distinct for numbers below 2 * Style::palettePairCount.
Style paletteOrTruecolour(uint32_t n) {
    if (n % 2 == 0) return styleNumber(n);
    const uint32_t pair = (n / 2) % (Style::palettePairCount - 1) + 1;
    Style s;
    if (pair / 257 != 0) s.set_fg_color(StyleColor::palette(static_cast<uint8_t>(pair / 257 - 1)));
    if (pair % 257 != 0) s.set_bg_color(StyleColor::palette(static_cast<uint8_t>(pair % 257 - 1)));
    return s;
}

// How long a model run goes and how often it checks everything.
struct ModelRun {
    int steps = 6000;
    int tableCheckEvery = 1;
    int lookupCheckEvery = 50;
};

template <typename Context, Style (*styleOf)(uint32_t) = styleNumber>
void checkSetAgainstModel(uint16_t stylesBasis, uint32_t distinct, uint32_t seed,
                          ModelRun run = {}) {
    PageCapacity capacity = PageCapacity::standard();
    capacity.styles = stylesBasis;
    TestPage page(capacity);
    StyleSet& set = page->styles;
    Context context;
    std::mt19937 random(seed);
    std::map<uint32_t, std::pair<uint16_t, uint32_t>> model;  // style number -> id, refs
    std::set<uint16_t> liveIds;                                // the ids the model holds
    uint64_t refused = 0;
    for (int step = 0; step < run.steps; ++step) {
        const uint32_t n = random() % distinct;
        const auto it = model.find(n);
        const uint32_t pick = random() % 10;
        if (pick < 5) {
            const auto preferred = static_cast<uint16_t>(random() % (set.itemsCapacity + 2));
            const Result<uint16_t> id =
                pick == 0 ? set.addWithId(page->memory, context, styleOf(n), preferred)
                          : set.add(page->memory, context, styleOf(n));
            if (!id.ok()) {
                ASSERT_TRUE(id.error() == CoreError::outOfMemory ||
                            id.error() == CoreError::needsRehash)
                    << step;
                ASSERT_EQ(it, model.end()) << step;
                refused += 1;
            } else if (it != model.end()) {
                ASSERT_EQ(*id, it->second.first) << step;
                it->second.second += 1;
            } else {
                ASSERT_TRUE(liveIds.insert(*id).second) << step << " id " << *id;
                ASSERT_GT(*id, 0);
                ASSERT_LT(*id, set.nextId);
                model[n] = {*id, 1};
            }
        } else if (pick < 7 && it != model.end()) {
            set.use(page->memory, it->second.first);
            it->second.second += 1;
        } else if (it != model.end()) {
            const uint32_t count = 1 + random() % 3;
            set.release(page->memory, context, it->second.first, count);
            it->second.second = count >= it->second.second ? 0 : it->second.second - count;
            if (it->second.second == 0) {
                liveIds.erase(it->second.first);
                model.erase(it);
            }
        }
        ASSERT_EQ(set.liveCount, model.size()) << step;
        if (step % run.tableCheckEvery == 0) {
            ASSERT_TRUE(set.tableMatchesItems(page->memory, context)) << step;
        }
        if (step % run.lookupCheckEvery == 0) {
            for (uint32_t number = 0; number < distinct; ++number) {
                const std::optional<uint16_t> found =
                    set.lookup(page->memory, context, styleOf(number));
                const auto entry = model.find(number);
                if (entry == model.end()) {
                    ASSERT_FALSE(found.has_value()) << step << " style " << number;
                } else {
                    ASSERT_EQ(found, entry->second.first) << step << " style " << number;
                    ASSERT_EQ(set.refCount(page->memory, *found), entry->second.second);
                }
            }
        }
    }
    EXPECT_GT(refused, 0u);  // the runs do reach a full set
}

TEST(StyleSet, MatchesAModelThroughFullSetsDeadReuseAndCollidingHashes) {
    struct Case {
        const char* name;
        void (*run)(uint16_t, uint32_t, uint32_t, ModelRun);
        uint16_t basis;
        uint32_t distinct;
    };
    const Case cases[] = {
        {"real hash, 26 items", checkSetAgainstModel<StyleSetContext>, 32, 60},
        {"real hash, 104 items", checkSetAgainstModel<StyleSetContext>, 128, 200},
        {"three homes, one fingerprint", checkSetAgainstModel<CollidingStyleContext>, 32, 60},
        {"three homes, longer runs", checkSetAgainstModel<CollidingStyleContext>, 128, 150},
    };
    for (const Case& c : cases) {
        for (uint32_t seed = 1; seed <= 3; ++seed) {
            SCOPED_TRACE(::testing::Message() << c.name << ", seed " << seed);
            c.run(c.basis, c.distinct, seed, ModelRun{});
            if (::testing::Test::HasFatalFailure()) return;
        }
    }
}

// A set large enough for a palette-pair index (checked to have one) through the same model run:
// palette-pair styles live in the index and truecolour ones in the table, side by side through
// a full set, dead-id reuse, trims and preferred ids.
TEST(StyleSet, PalettePairIndexMatchesAModelBesideTheTable) {
    constexpr uint16_t basis = PageLayout::paletteIndexMinSlots;
    PageCapacity capacity = PageCapacity::standard();
    capacity.styles = basis;
    ASSERT_EQ(Page::layout(capacity).styleSet.paletteIndexSlots, Style::palettePairCount);
    capacity.styles = basis / 2;
    ASSERT_EQ(Page::layout(capacity).styleSet.paletteIndexSlots, 0u);
    checkSetAgainstModel<StyleSetContext, paletteOrTruecolour>(basis, 60000, 1, {40000, 251, 5999});
}

// Every palette pair gets its own number, nothing else gets one.
TEST(Style, PalettePairNumbersAreDistinctAndOnlyForPaletteColours) {
    std::set<uint32_t> numbers;
    for (uint32_t pair = 1; pair < Style::palettePairCount; ++pair) {
        const Style style = paletteOrTruecolour(pair * 2 - 1);
        EXPECT_EQ(style.palettePairNumber(), pair);
        numbers.insert(style.palettePairNumber());
    }
    EXPECT_EQ(numbers.size(), Style::palettePairCount - 1);

    Style style;
    EXPECT_EQ(style.palettePairNumber(), 0u);  // the default style
    style.set_fg_color(StyleColor::palette(255));
    style.set_bg_color(StyleColor::palette(0));
    EXPECT_EQ(style.palettePairNumber(), 256u * 257 + 1);
    Style bold = style;
    bold.set(Style::bold, true);
    Style underlined = style;
    underlined.set_underline_color(StyleColor::palette(1));
    Style truecolour = style;
    truecolour.set_bg_color(StyleColor::rgb(1, 2, 3));
    Style strayByte = style;
    strayByte.words[0] |= uint64_t{1} << 20;  // a palette colour with a byte past its index
    Style kindless = style;
    kindless.words[0] = uint64_t{5} << 8;  // an index byte under kind 0, the foreground's
    Style kindlessBackground = style;
    kindlessBackground.words[0] = (uint64_t{1} | (uint64_t{3} << 8)) | (uint64_t{7} << 40);
    Style rgbBlack = style;
    rgbBlack.set_fg_color(StyleColor::rgb(0, 0, 0));
    for (const Style& other : {bold, underlined, truecolour, strayByte, kindless,
                               kindlessBackground, rgbBlack}) {
        EXPECT_EQ(other.palettePairNumber(), 0u);
    }
}

// A released item's bucket turns dead, an add of the same value makes a fresh item that takes
// the dead bucket (and the smaller id), and trimming takes dead items at the end out of the
// table: all of it visible to the integrity check.
TEST(StyleSet, DeadBucketsFollowReleasesReuseAndTrims) {
    TestPage page;
    StyleSetContext context;
    const uint16_t a = *page->addStyle(styleNumber(1));
    const uint16_t b = *page->addStyle(styleNumber(2));
    page->releaseStyle(a);
    ASSERT_TRUE(page->styles.bucketOf(page->memory, context, a).has_value());
    EXPECT_TRUE(page->styles.tableMatchesItems(page->memory, context));

    page->releaseStyle(b);  // both dead; the next add trims them out of the table
    const uint16_t c = *page->addStyle(styleNumber(3));
    EXPECT_EQ(c, 1);
    EXPECT_EQ(page->styles.nextId, 2);
    EXPECT_FALSE(page->styles.bucketOf(page->memory, context, 2).has_value());
    EXPECT_TRUE(page->styles.tableMatchesItems(page->memory, context));
    page->releaseStyle(c);
    EXPECT_EQ(page->verifyIntegrity(), Status::success());

    // A count raised past the set (a dead item revived by use) leaves its bucket dead: the
    // integrity check names it even though the counts agree.
    page->styles.use(page->memory, c);
    page->styles.liveCount = 1;
    const PageOutsideReferences cursor{c, 0};
    EXPECT_EQ(page->verifyIntegrity(cursor), Status(CoreError::invalidStyleCount));
}

// What a page's containers wrote is zeroed for a reuse of its block, with the parts that are
// skipped (an unused style table, items past the highest id) zero as well: the whole data region
// reads as a fresh layout, the cells are left as they are, and a page laid out again there works.
TEST(PageClearContainers, LeavesTheDataRegionAsAFreshLayout) {
    PageCapacity indexed = PageCapacity{1024, 512, 40, 10, PageLayout::paletteIndexMinSlots, 192, 16};
    ASSERT_NE(Page::layout(indexed).styleSet.paletteIndexSlots, 0u);
    struct Case {
        const char* name;
        PageCapacity capacity;
        std::function<void(Page&, std::vector<uint16_t>&)> fill;
    };
    const auto palette = [](uint32_t n) { return paletteOrTruecolour(2 * n + 1); };
    const Case cases[] = {
        {"palette pairs only, in the index", indexed,
         [&](Page& p, std::vector<uint16_t>& held) {
             for (uint32_t n = 0; n < 3000; ++n) held.push_back(*p.addStyle(palette(n * 7)));
         }},
        {"palette pairs and truecolour, index and table", indexed,
         [&](Page& p, std::vector<uint16_t>& held) {
             for (uint32_t n = 0; n < 3000; ++n) held.push_back(*p.addStyle(paletteOrTruecolour(n)));
         }},
        {"items written, then all released and trimmed", indexed,
         [&](Page& p, std::vector<uint16_t>&) {
             std::vector<uint16_t> ids;
             for (uint32_t n = 0; n < 2000; ++n) ids.push_back(*p.addStyle(paletteOrTruecolour(n)));
             for (const uint16_t id : ids) p.releaseStyle(id);
             (void)p.addStyle(palette(1));  // the add trims the dead items at the end
         }},
        {"truecolour, graphemes, strings and links on a standard page", PageCapacity::standard(),
         [&](Page& p, std::vector<uint16_t>& held) {
             for (uint32_t n = 0; n < 90; ++n) held.push_back(*p.addStyle(styleNumber(n)));
             p.releaseStyle(held[10]);
             p.cell(0, 0) = Cell::text('e');
             ASSERT_TRUE(p.appendGrapheme(p.row(0), p.cell(0, 0), 0x301).ok());
             const uint16_t link =
                 *p.internHyperlink({"https://c.example", HyperlinkIdKind::explicit_, "c", 0});
             p.cell(1, 0) = Cell::text('l');
             ASSERT_TRUE(p.setHyperlink(p.row(0), p.cell(1, 0), link).ok());
             ASSERT_TRUE(p.allocateString(100).ok());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestPage page(c.capacity);
        std::vector<uint16_t> held;
        c.fill(*page, held);
        if (::testing::Test::HasFatalFailure()) return;
        page->cell(2, 1) = Cell::text('x');
        const uint64_t data = PageLayout::dataOffset(c.capacity.rows, c.capacity.cols);
        const uint64_t end = c.capacity.pageSize();
        ASSERT_FALSE(std::all_of(page->memory + data, page->memory + end,
                                 [](std::byte b) { return b == std::byte{0}; }));

        page->clearContainers();
        const auto firstNonZero = std::find_if(page->memory + data, page->memory + end,
                                               [](std::byte b) { return b != std::byte{0}; });
        EXPECT_EQ(firstNonZero - page->memory, static_cast<std::ptrdiff_t>(end));
        EXPECT_EQ(page->cell(2, 1).codepoint(), uint32_t{'x'});  // the cells are not its

        std::fill_n(&page->cell(0, 0), 2 * c.capacity.cols, Cell{});  // what the fills marked
        Result<Page> again = Page::init(page->memory, page->memorySize, c.capacity);
        ASSERT_TRUE(again.ok());
        EXPECT_EQ(again->verifyIntegrity(), Status::success());
        for (uint32_t n = 0; n < 90; ++n) ASSERT_TRUE(again->addStyle(paletteOrTruecolour(n)).ok());
        StyleSetContext context;
        EXPECT_TRUE(again->styles.tableMatchesItems(again->memory, context));
    }
}

TEST(HyperlinkSet, StandardSetHoldsTwoLinksAndRefusesAThirdWithoutLeakingStrings) {
    TestPage page;
    const std::string longUri(100, 'u');
    uint16_t a = *page->internHyperlink({"https://a.example", HyperlinkIdKind::implicit, {}, 1});
    uint16_t b = *page->internHyperlink({longUri, HyperlinkIdKind::explicit_, "id-b", 0});
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(page->uri(page->hyperlink(b)), longUri);
    EXPECT_EQ(page->explicitId(page->hyperlink(b)), "id-b");
    const uint64_t used = page->stringAlloc.usedChunks(page->memory);
    EXPECT_EQ(used, 1u + 4u + 1u);

    Result<uint16_t> refused =
        page->internHyperlink({"https://c.example", HyperlinkIdKind::implicit, {}, 3});
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), CoreError::hyperlinkSetOutOfMemory);
    EXPECT_EQ(page->stringAlloc.usedChunks(page->memory), used);

    // An equal link shares the entry; its fresh copy of the strings is freed again.
    EXPECT_EQ(*page->internHyperlink({longUri, HyperlinkIdKind::explicit_, "id-b", 0}), b);
    EXPECT_EQ(page->hyperlinkSet.refCount(page->memory, b), 2u);
    EXPECT_EQ(page->stringAlloc.usedChunks(page->memory), used);
}

TEST(HyperlinkSet, IdentityIsTagIdAndUri) {
    PageCapacity capacity = PageCapacity::standard();
    capacity.hyperlink_bytes = 48 * 16;
    TestPage page(capacity);
    const HyperlinkSpec links[] = {
        {"u", HyperlinkIdKind::implicit, {}, 1},
        {"u", HyperlinkIdKind::implicit, {}, 2},
        {"u", HyperlinkIdKind::explicit_, "1", 0},
        {"u", HyperlinkIdKind::explicit_, "2", 0},
        {"v", HyperlinkIdKind::explicit_, "2", 0},
        {"", HyperlinkIdKind::explicit_, "", 0},
    };
    std::set<uint16_t> ids;
    for (const HyperlinkSpec& link : links) ids.insert(*page->internHyperlink(link));
    EXPECT_EQ(ids.size(), std::size(links));
    for (const HyperlinkSpec& link : links) {
        EXPECT_EQ(ids.count(*page->internHyperlink(link)), 1u);
    }
}

TEST(HyperlinkSet, ADeadLinkIsReplacedByAFreshItemNotRevived) {
    TestPage page;
    const HyperlinkSpec spec{"https://x.example", HyperlinkIdKind::explicit_, "x", 0};
    uint16_t first = *page->internHyperlink(spec);
    const uint32_t oldUri = page->hyperlink(first).uri.offset;
    page->useHyperlink(first);
    page->releaseHyperlink(first, 2);
    uint16_t again = *page->internHyperlink(spec);
    // The new strings were copied while the dead item still held the old ones: a fresh item
    // keeps the new copy and the old one is freed.
    EXPECT_NE(page->hyperlink(again).uri.offset, oldUri);
    EXPECT_EQ(page->uri(page->hyperlink(again)), spec.uri);
    EXPECT_EQ(page->hyperlinkSet.refCount(page->memory, again), 1u);
    EXPECT_EQ(page->stringAlloc.usedChunks(page->memory), 2u);
}

TEST(HyperlinkSet, ADeadLinksStringsAreFreedWhenItsIdIsReused) {
    TestPage page;
    uint16_t a = *page->internHyperlink({std::string(64, 'a'), HyperlinkIdKind::implicit, {}, 1});
    uint16_t b = *page->internHyperlink({"b", HyperlinkIdKind::implicit, {}, 2});
    page->releaseHyperlink(a);
    EXPECT_EQ(page->stringAlloc.usedChunks(page->memory), 3u);  // the dead link keeps its URI
    uint16_t c = *page->internHyperlink({"c", HyperlinkIdKind::implicit, {}, 3});
    EXPECT_EQ(c, a);
    EXPECT_EQ(page->uri(page->hyperlink(c)), "c");
    EXPECT_EQ(page->uri(page->hyperlink(b)), "b");
    EXPECT_EQ(page->stringAlloc.usedChunks(page->memory), 2u);
}

TEST(Hyperlinks, SetHyperlinkCountsOneReferencePerCell) {
    TestPage page;
    uint16_t a = *page->internHyperlink({"a", HyperlinkIdKind::implicit, {}, 1});
    uint16_t b = *page->internHyperlink({"b", HyperlinkIdKind::implicit, {}, 2});
    Row& row = page->row(0);
    Cell& cell = page->cell(5, 0);

    ASSERT_TRUE(page->setHyperlink(row, cell, a).ok());  // uses the reference intern made
    EXPECT_TRUE(cell.has_hyperlink());
    EXPECT_TRUE(row.has_hyperlinks());
    EXPECT_EQ(page->hyperlinkOf(cell), a);

    page->useHyperlink(a);
    ASSERT_TRUE(page->setHyperlink(row, cell, a).ok());  // same link again: no extra user
    EXPECT_EQ(page->hyperlinkSet.refCount(page->memory, a), 1u);

    ASSERT_TRUE(page->setHyperlink(row, cell, b).ok());  // another link: the old one is dropped
    EXPECT_EQ(page->hyperlinkOf(cell), b);
    EXPECT_EQ(page->hyperlinkSet.refCount(page->memory, a), 0u);
    EXPECT_EQ(page->hyperlinkSet.liveCount, 1u);
    EXPECT_EQ(page->verifyIntegrity(), Status::success());

    page->clearHyperlink(cell);
    EXPECT_FALSE(cell.has_hyperlink());
    EXPECT_FALSE(page->hyperlinkOf(cell).has_value());
    EXPECT_EQ(page->hyperlinkSet.liveCount, 0u);
}

TEST(Hyperlinks, AFullMapRefusesAnotherCell) {
    TestPage page;  // hyperlink map of capacity 128: 102 cells
    uint16_t a = *page->internHyperlink({"a", HyperlinkIdKind::implicit, {}, 1});
    for (uint16_t x = 0; x < 102; ++x) {
        if (x > 0) page->useHyperlink(a);
        ASSERT_TRUE(page->setHyperlink(page->row(x / 100), page->cell(x % 100, x / 100), a).ok());
    }
    page->useHyperlink(a);
    Status refused = page->setHyperlink(page->row(3), page->cell(0, 3), a);
    EXPECT_EQ(refused, Status(CoreError::hyperlinkMapOutOfMemory));
    page->releaseHyperlink(a);  // the caller drops its reference again
    EXPECT_FALSE(page->cell(0, 3).has_hyperlink());
    EXPECT_FALSE(page->row(3).has_hyperlinks());
    EXPECT_EQ(page->hyperlinkSet.refCount(page->memory, a), 102u);
    EXPECT_EQ(page->verifyIntegrity(), Status::success());
}

}  // namespace
}  // namespace zaririrovi
