/*
 * Checks how kitty images, animation frames, placements and half-received transmissions travel
 * through a terminal snapshot. A terminal is fed escape sequences and its snapshot is written; the
 * tests then restore it and inspect the image storage, list its records to check their order, or
 * overwrite fields at fixed payload offsets before restoring. Two tests work on ScreenImagePlan
 * directly, which sorts images and frames by where they are shown. The numeric record tags and the
 * offsets are tied to the snapshot's layout, so a change of that layout has to be matched here.
 */
#include <gtest/gtest.h>

#include <functional>

#include "snapshot/ScreenImagePlan.h"
#include "snapshot/SnapshotImageTerminals.h"
#include "snapshot/SnapshotRoundTrip.h"

namespace zaririrovi {
namespace {

using namespace testing;

// The image id of an image data record, and its frame.
uint32_t dataImage(const ListedRecord& r) { return loadLe32(r.payload.data() + 2); }
// An image data payload starts with a two-byte screen key, followed by the image id at 2, the
// frame at 6 and an eight-byte length at 10. Frames count from 1, the root image, so an animation
// with three stored frames has frames 1 to 4.
uint32_t dataFrame(const ListedRecord& r) { return loadLe32(r.payload.data() + 6); }

class SnapshotImagesTest : public SnapshotRoundTripTest {
protected:
    // The default of 20 columns matters to PlacementsThatCannotStandAreLeftOut, where column 20
    // must be the first one outside the page.
    TesseltTerminal terminal(uint16_t cols = 20, uint16_t rows = 6) {
        return keep(newTerminal(cols, rows, 64 << 20));
    }
};

// Each case builds a fresh terminal, sends it through roundTrip and then counts the images per
// screen in the restored one. Frames, placements and unfinished transmissions do not add to these
// counts.
TEST_F(SnapshotImagesTest, ImagesFramesAndPlacementsSurviveARoundTrip) {
    struct Case {
        const char* name;
        std::function<void(TesseltTerminal)> build;
        uint32_t images[2];  // per screen after the restore
    } cases[] = {
        {"still images of every format", addStillImages, {6, 0}},
        {"animation showing its first frame, then a second one",
         [](TesseltTerminal t) {
             // Image 1 stays at its root frame and is placed, image 2 is animated but not placed,
             // and image 3 is transmitted and placed in one command by a=T. That makes three
             // images, however many frames they have.
             addAnimation(t, 1);
             feed(t, kitty("a=p,i=1,p=1"));
             addAnimation(t, 2);
             feed(t, kitty("a=T,f=24,s=2,v=2,i=3", samplePixels(2, 2, 3)));
         },
         {3, 0}},
        {"one animation showing a stored frame",
         [](TesseltTerminal t) {
             // Frame 3 is the second stored frame, as frame 1 is the root. It is made current
             // before the placement, so what the screen shows is a stored frame and not the root.
             addAnimation(t, 1);
             feed(t, kitty("a=a,i=1,c=3") + kitty("a=p,i=1,p=1"));
         },
         {1, 0}},
        {"placements pinned, virtual and relative, some scrolled into history",
         [](TesseltTerminal t) {
             feed(t, kitty("a=T,f=24,s=4,v=3,i=1,p=1", samplePixels(4, 3, 3)));
             // Placement 2 hangs off placement 1 through P and Q, shifted by two columns and one
             // row. Placement 3 is virtual (U=1) and has no position of its own.
             feed(t, kitty("a=p,i=1,p=2,P=1,Q=1,H=2,V=1") + kitty("a=p,i=1,U=1,p=3"));
             scrollPastPage(t);
             feed(t, kitty("a=T,f=32,s=2,v=2,i=2,p=9", samplePixels(2, 2, 4)));
             // The two commands without p do not replace each other: both placements stay beside
             // placement 9. Placement 4 of image 1 has to exist before the next line, which names
             // it as the parent of a placement of image 2.
             feed(t, kitty("a=p,i=2") + kitty("a=p,i=2") + kitty("a=p,i=1,p=4"));
             feed(t, kitty("a=p,i=2,p=10,P=1,Q=4,H=-1"));
         },
         {2, 0}},
        {"both screens",
         [](TesseltTerminal t) {
             feed(t, kitty("a=T,f=24,s=4,v=3,i=1,p=1", samplePixels(4, 3, 3)));
             scrollPastPage(t);
             // Once the alternate screen is active, image commands go to that screen's own
             // storage. Images 7 and 8 are therefore counted there, while image 1 stays with the
             // primary screen.
             feed(t, "\x1b[?1049h" + kitty("a=T,f=32,s=2,v=2,i=7,p=2", samplePixels(2, 2, 4)));
             addAnimation(t, 8);
         },
         {1, 2}},
        {"transmissions in progress",
         [](TesseltTerminal t) {
             feed(t, kitty("a=t,f=24,s=4,v=3,i=1", samplePixels(4, 3, 3)));
             // m=1 announces further chunks and just 30 of the 300 bytes are sent, so image 5
             // remains a transmission in progress and is not counted. As 30 is a multiple of 3,
             // the chunk's base64 needs no padding.
             feed(t, kitty("a=T,f=24,s=10,v=10,i=5,p=3,C=1,z=-4,q=1,m=1",
                           samplePixels(10, 10, 3).substr(0, 30)));
             // The alternate screen is left with a frame transmission that has received 6 of its
             // 16 bytes. No image is stored there, hence the expected 0.
             feed(t, "\x1b[?1049h" + kitty("a=f,i=1,s=2,v=2,x=1,m=1", samplePixels(2, 2, 4).substr(0, 6)));
         },
         {1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TesseltTerminal source = terminal();
        c.build(source);
        TesseltTerminal restored = roundTrip(source);
        ASSERT_NE(restored, nullptr);
        EXPECT_EQ(restored->terminal.primary().images().imageCount(), c.images[0]);
        const Screen* alternate = restored->terminal.alternate();
        // A missing alternate screen counts as zero images, so the table can say 0 whether the
        // screen is absent or merely empty.
        EXPECT_EQ(alternate != nullptr ? alternate->images().imageCount() : 0u, c.images[1]);
    }
}

TEST_F(SnapshotImagesTest, PixelDataGoesWhereTheReaderFirstNeedsIt) {
    TesseltTerminal t = terminal();
    // Image 2 is shown only on a page that scrolled into the history, image 1 in the active area,
    // image 3 nowhere; image 1 is an animation, current frame 2.
    feed(t, kitty("a=T,f=24,s=2,v=2,i=2,p=1", samplePixels(2, 2, 3)));
    // Image 2 has to be placed before this call and image 1 after it: the helper feeds lines until
    // the page that held the cursor has left the active area completely.
    scrollPastPage(t);
    addAnimation(t, 1);
    feed(t, kitty("a=a,i=1,c=2") + kitty("a=p,i=1,p=1"));
    feed(t, kitty("a=t,f=24,s=2,v=2,i=3", samplePixels(2, 2, 3)));
    const RecordList list = listRecords(writeSnapshot(t));
    ASSERT_TRUE(list.valid);
    const std::vector<uint16_t> tags = list.tags();
    size_t at = 0;
    while (tags[at] != 5) ++at;
    ASSERT_EQ(tags[at - 1], 7);
    ASSERT_EQ(tags[at - 2], 8);  // the kitty record follows the active pages
    // Active screen group, current frame first, then the other frames in order.
    std::vector<uint32_t> frames;
    // The first increment steps over the record with tag 5. The data records that follow directly
    // must belong to image 1, the only one shown in the active area.
    for (++at; tags[at] == 9; ++at) {
        EXPECT_EQ(dataImage(list.records[at]), 1u);
        frames.push_back(dataFrame(list.records[at]));
    }
    // c=2 made frame 2 current, so its pixels lead and 1, 3 and 4 follow in number order. What is
    // shown can thus be drawn before the rest of the animation has been read.
    EXPECT_EQ(frames, (std::vector<uint32_t>{2, 1, 3, 4}));
    ASSERT_EQ(tags[at], 4);
    // After the page holding image 2's placement: its placement record, then its pixels.
    size_t placements = 0;
    while (tags[placements] != 10) ++placements;
    EXPECT_EQ(tags[placements - 1], 3);
    ASSERT_EQ(tags[placements + 1], 9);
    EXPECT_EQ(dataImage(list.records[placements + 1]), 2u);
    // That page is the oldest: the unshown pixels follow, last.
    ASSERT_EQ(tags.size(), placements + 4);
    ASSERT_EQ(tags[placements + 2], 9);
    EXPECT_EQ(dataImage(list.records[placements + 2]), 3u);
    // The six data records are the four frames of image 1 plus one each for images 2 and 3. One
    // more record of another kind ends the snapshot: the size is placements + 4, and the indexes
    // up to placements + 2 are accounted for above.
    EXPECT_EQ(std::count(tags.begin(), tags.end(), 9), 6);
    EXPECT_EQ(std::count(tags.begin(), tags.end(), 10), 1);

    // Restored from it, the placement is on the same history row. (No byte comparison here:
    // filling the shown stored frame of image 1 stamps it anew, which moves it behind image 3
    // in the next snapshot's image order.)
    Restore restoredBack = restoreSnapshot(writeSnapshot(t));
    ASSERT_EQ(restoredBack.result, TESSELT_SUCCESS);
    TesseltTerminal restored = keep(restoredBack.terminal);
    // A pin refers to a page of its own terminal, so pins of two terminals cannot be compared.
    // Turned into screen coordinates they can.
    const auto historyRow = [](TesseltTerminal terminal) {
        std::optional<ImagePlacement> p =
            terminal->terminal.primary().images().getPlacement(PlacementKey::explicitId(1, 2).placement, 2);
        EXPECT_TRUE(p && p->pin != nullptr);
        return terminal->terminal.primary().pages().pointFromPin(PointTag::screen, *p->pin);
    };
    EXPECT_EQ(historyRow(restored), historyRow(t));
}

TEST_F(SnapshotImagesTest, PlanClassesAndOrders) {
    TesseltTerminal t = terminal();
    // A on two history pages, B on the older one only, C both in history and in the active area,
    // D shown through placeholder cells, E placed nowhere.
    auto place = [&](uint32_t id, uint32_t p) {
        // The image lands at the cursor, so the number of scrollPastPage calls that come after a
        // placement decides how deep in the history it ends up.
        feed(t, kitty("a=p,i=" + std::to_string(id) + ",p=" + std::to_string(p)));
    };
    // Ids 1 to 5 are A to E. a=t stores an image without showing it, so the placements made below
    // are the only ones the plan sees.
    for (uint32_t id : {1, 2, 3, 4, 5}) {
        feed(t, kitty("a=t,f=24,s=1,v=1,i=" + std::to_string(id), samplePixels(1, 1, 3)));
    }
    place(2, 1);
    place(1, 1);
    place(3, 1);
    scrollPastPage(t);
    // A's second placement lies on a later page than its first, and the next scroll pushes that
    // page into the history as well. C's second placement follows both scrolls and stays in the
    // active area.
    place(1, 2);
    scrollPastPage(t);
    place(3, 2);
    feed(t, kitty("a=p,i=4,U=1"));
    // A child of a history placement is in the history list after its parent.
    feed(t, kitty("a=p,i=2,p=3,P=2,Q=1"));

    const Screen& screen = t->terminal.primary();
    ScreenImagePlan plan(t->terminal.allocator());
    ASSERT_TRUE(plan.build(screen, 0));
    ASSERT_TRUE(plan.valid());
    ASSERT_EQ(plan.images().size(), 5u);
    // Searches both lists of the plan and expects exactly one hit, because a still image has one
    // frame and so one item. Screen items are reported with a page of 0 that carries no meaning.
    // An image found nowhere comes back as trailing, but by then the EXPECT_EQ has already failed
    // the test.
    auto anchorOf = [&](uint32_t id) {
        std::vector<std::pair<ImageAnchor, uint32_t>> out;
        for (size_t i = 0; i < plan.screenItems().size(); ++i) {
            if (plan.screenItems()[i].image->id == id) out.push_back({ImageAnchor::screen, 0});
        }
        for (const SnapshotImageItem& item : plan.remainingItems()) {
            if (item.image->id == id) out.push_back({item.anchor, item.pageIndex});
        }
        EXPECT_EQ(out.size(), 1u) << id;
        return out.empty() ? std::pair{ImageAnchor::trailing, 0u} : out[0];
    };
    const auto [aClass, aPage] = anchorOf(1);
    // An image shown on several history pages belongs to the one met first when the history is
    // walked from its newest page. Page indexes grow toward newer pages, so A's index has to
    // exceed B's.
    const auto [bClass, bPage] = anchorOf(2);
    EXPECT_EQ(aClass, ImageAnchor::page);
    EXPECT_EQ(bClass, ImageAnchor::page);
    EXPECT_GT(aPage, bPage);  // the newer of A's two pages
    EXPECT_EQ(anchorOf(3).first, ImageAnchor::screen);
    EXPECT_EQ(anchorOf(4).first, ImageAnchor::screen);
    EXPECT_EQ(anchorOf(5).first, ImageAnchor::trailing);
    EXPECT_EQ(plan.activePlacements().size(), 2u);  // C's second placement and D's
    // Walking the history newest first consumes every history placement and page item.
    const PageList& list = screen.pages();
    std::vector<std::pair<uint32_t, uint32_t>> walked;  // image, depth
    size_t pageItems = 0;
    PageNode* firstActive = list.last();
    // Steps back from the last page until the rows of the active area are covered. With 6 active
    // rows and 4 rows in the last page, 2 remain and the page before it becomes firstActive. The
    // comparison is strict: a page that holds exactly the remaining rows is the first active one,
    // and the history begins at its prev.
    for (uint64_t remaining = list.rows(); firstActive->prev != nullptr && remaining > firstActive->rows();) {
        remaining -= firstActive->rows();
        firstActive = firstActive->prev;
    }
    // Both take calls hand out what belongs to the given page and move the plan on, so the pages
    // have to be visited in this order, from the newest to the oldest.
    for (const PageNode* node = firstActive->prev; node != nullptr; node = node->prev) {
        for (const SnapshotPlacement& p : plan.takeHistoryPlacements(node)) {
            walked.push_back({p.key.imageId, p.depth});
        }
        pageItems += plan.takePageItems(node).size();
    }
    // The newer history page yields A's second placement alone. On the older page the order is 1,
    // 2, 3 although image 2 was placed before image 1, and the child of B comes last with depth 1,
    // so a parent is met before its child.
    EXPECT_EQ(walked, (std::vector<std::pair<uint32_t, uint32_t>>{{1, 0}, {1, 0}, {2, 0}, {3, 0}, {2, 1}}));
    // The two page items are A and B. Taking them removes them from remainingItems, which held A,
    // B and E before the walk and now holds just E.
    EXPECT_EQ(pageItems, 2u);
    EXPECT_EQ(plan.remainingItems().size(), 1u);

    // With the viewport at the top, what the history shows is shown first.
    tesselt_terminal_scroll_viewport(t, TesseltViewportScroll{TESSELT_SCROLL_TOP, {}});
    // Building again with the same object replaces the lists the walk has used up. A and B become
    // screen items because the viewport now shows the oldest page, while E is still shown nowhere.
    ASSERT_TRUE(plan.build(screen, 0));
    EXPECT_EQ(anchorOf(1).first, ImageAnchor::screen);
    EXPECT_EQ(anchorOf(2).first, ImageAnchor::screen);
    EXPECT_EQ(anchorOf(5).first, ImageAnchor::trailing);
}

TEST_F(SnapshotImagesTest, PlanOrdersFramesCurrentFirst) {
    TesseltTerminal t = terminal();
    addAnimation(t, 1);  // A: three stored frames
    feed(t, kitty("a=a,i=1,c=3"));
    feed(t, kitty("a=t,f=24,s=2,v=2,i=2", samplePixels(2, 2, 3)));  // B: still, transmitted later
    ScreenImagePlan plan(t->terminal.allocator());
    ASSERT_TRUE(plan.build(t->terminal.primary(), 0));
    std::vector<std::pair<uint32_t, uint32_t>> order;
    for (const SnapshotImageItem& item : plan.remainingItems()) {
        order.push_back({item.image->id, item.frame});
    }
    // Neither image is placed, so the order comes from the frames alone. The current frame of each
    // image goes first: 3 for A and 1 for B, whose only pixels count as frame 1. A's other frames,
    // 1, 2 and 4, follow.
    EXPECT_EQ(order, (std::vector<std::pair<uint32_t, uint32_t>>{{1, 3}, {2, 1}, {1, 1}, {1, 2}, {1, 4}}));

    // Nothing to plan: no arrays, not valid.
    TesseltTerminal empty = terminal();
    // A screen without images is no failure: build still returns true, and it is valid() that
    // tells there is nothing to write. The lists of the previous build must be gone.
    ASSERT_TRUE(plan.build(empty->terminal.primary(), 0));
    EXPECT_FALSE(plan.valid());
    EXPECT_TRUE(plan.images().empty() && plan.remainingItems().empty());
}

TEST_F(SnapshotImagesTest, TheRestoreReportsImagesAndPendingBytes) {
    TesseltTerminal t = terminal();
    addAnimation(t, 1);  // 64 bytes of root and 3 x 64 of frames
    feed(t, "\x1b[?1049h" + kitty("a=t,f=24,s=4,v=3,i=2", samplePixels(4, 3, 3)));
    const SnapshotBytes bytes = writeSnapshot(t);
    TesseltSnapshotReader reader = nullptr;
    ASSERT_EQ(tesselt_snapshot_reader_new(nullptr, &reader,
                                          reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
              TESSELT_SUCCESS);
    TesseltTerminal out = nullptr;
    ASSERT_EQ(tesselt_snapshot_reader_restore(reader, &out), TESSELT_SUCCESS);
    keep(out);
    uint32_t images[2] = {};
    uint64_t pending[2] = {};
    // The ids for the alternate screen directly follow those for the primary, so adding k selects
    // the screen. The values have to be read before the reader is freed.
    for (unsigned k = 0; k < 2; ++k) {
        EXPECT_EQ(tesselt_snapshot_reader_get(reader, TESSELT_SNAPSHOT_DATA_PRIMARY_IMAGES + k, &images[k]),
                  TESSELT_SUCCESS);
        EXPECT_EQ(tesselt_snapshot_reader_get(reader, TESSELT_SNAPSHOT_DATA_PRIMARY_IMAGE_BYTES + k,
                                              &pending[k]),
                  TESSELT_SUCCESS);
    }
    tesselt_snapshot_reader_free(reader);
    EXPECT_EQ(images[0], 1u);
    EXPECT_EQ(images[1], 1u);
    // A stored frame takes the size of the whole image: the 2 x 2 and 1 x 1 patches cost 4 x 4 x 4
    // = 64 bytes each, and 4 x 64 = 256. The rgb image on the alternate screen has 4 x 3 x 3 = 36.
    // The numbers are read after the restore, so they tell what was announced, not what is still
    // missing.
    EXPECT_EQ(pending[0], 256u);
    EXPECT_EQ(pending[1], 36u);
    // Every byte arrived: nothing waits any more.
    for (Screen* screen : {&out->terminal.primary(), out->terminal.alternate()}) {
        // borrowed marks an image or a frame whose pixels have not arrived. The reader is already
        // freed here, so the terminal must not depend on it.
        screen->images().forEachImage([](const KittyImage& image) {
            EXPECT_FALSE(image.borrowed);
            for (uint32_t k = 0; k < image.frameCount(); ++k) EXPECT_FALSE(image.frames->items[k].borrowed);
        });
    }
}


// A snapshot's kitty record changed in place (checksum recomputed) and restored with an image
// limit; the restored terminal or null, with the result.
struct Patch {
    // Counted from the start of the record's payload.
    size_t offset;
    std::vector<uint8_t> bytes;
};

// Patches overwrite bytes in place, so a field can change its value but the payload keeps its
// length. An empty list leaves the content as it was, which the "as written" cases use to show
// that the unpatched record is accepted. Only the first kitty record is touched.
SnapshotBytes patchedKitty(const SnapshotBytes& bytes, std::initializer_list<Patch> patches) {
    const RecordList list = listRecords(bytes);
    size_t index = 0;
    while (list.records[index].tag != 8) ++index;
    SnapshotBytes payload = list.records[index].payload;
    for (const Patch& p : patches) {
        for (size_t i = 0; i < p.bytes.size(); ++i) payload.at(p.offset + i) = std::byte{p.bytes[i]};
    }
    return withRecord(bytes, index, payload);
}

// Least significant byte first: 299 is 0x12B and becomes {0x2B, 0x01, 0x00, 0x00}.
std::vector<uint8_t> le32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }
std::vector<uint8_t> le64(uint64_t v) {
    std::vector<uint8_t> out = le32(static_cast<uint32_t>(v)), high = le32(static_cast<uint32_t>(v >> 32));
    out.insert(out.end(), high.begin(), high.end());
    return out;
}

// The limit has to be set before the restore. When the snapshot is refused the terminal stays
// null, so callers test it before use.
Restore restoreWithLimit(const SnapshotBytes& bytes, uint64_t imageLimit) {
    Restore out;
    TesseltSnapshotReader reader = nullptr;
    EXPECT_EQ(tesselt_snapshot_reader_new(nullptr, &reader,
                                          reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
              TESSELT_SUCCESS);
    EXPECT_EQ(tesselt_snapshot_reader_set(reader, TESSELT_SNAPSHOT_OPT_IMAGE_LIMIT, &imageLimit),
              TESSELT_SUCCESS);
    out.result = tesselt_snapshot_reader_restore(reader, &out.terminal);
    tesselt_snapshot_reader_free(reader);
    return out;
}

// Offsets in a kitty record holding one image: the header is 19 bytes, then the image entry.
constexpr size_t keyAt = 0, idAt = 19, widthAt = 27, heightAt = 31, formatAt = 35, bytesAt = 37;
// These hold only for an animated image and placementAt only for a still one. Both begin at 46,
// right behind the 27 bytes of the image entry that starts at 19, so the same byte is the
// animation state in one snapshot and the start of the first placement in the other.
constexpr size_t stateAt = 46, currentAt = 55, firstFrameLengthAt = 71;
constexpr size_t placementAt = 46;  // after a still image's entry

TEST_F(SnapshotImagesTest, ImageValuesAreCheckedDroppedOrRepaired) {
    TesseltTerminal still = terminal();
    feed(still, kitty("a=t,f=24,s=10,v=10,i=1", samplePixels(10, 10, 3)));
    const SnapshotBytes stillBytes = writeSnapshot(still);
    // Large enough that the limit cannot be what drops an image in the cases that use it.
    const uint64_t noLimit = uint64_t{1} << 40;
    struct Case {
        const char* name;
        // An initializer_list only refers to its elements and does not own them, so a Case can be
        // used just as long as the cases array is in scope.
        std::initializer_list<Patch> patches;
        uint64_t limit;
        // A wrong screen key refuses the whole snapshot. An image with impossible values is merely
        // left out, and the restore succeeds without it.
        TesseltResult result;
        // An image counts even if its pixels never fit: at the side limit the entry declares
        // 10,000 x 10,000 = 100,000,000 bytes, while the data record still carries 300. The 10,001
        // x 1 case declares a matching length, so the side alone drops it.
        uint32_t images;
    } cases[] = {
        {"as written", {}, 10'000'000, TESSELT_SUCCESS, 1},
        {"key of the other screen", {{keyAt, {1}}}, 10'000'000, TESSELT_INVALID_VALUE, 0},
        {"key 2", {{keyAt, {2}}}, 10'000'000, TESSELT_INVALID_VALUE, 0},
        {"one byte short", {{bytesAt, le64(299)}}, 10'000'000, TESSELT_SUCCESS, 0},
        {"id 0", {{idAt, le32(0)}}, 10'000'000, TESSELT_SUCCESS, 0},
        {"png", {{formatAt, {2}}}, 10'000'000, TESSELT_SUCCESS, 0},
        {"no format", {{formatAt, {9}}}, 10'000'000, TESSELT_SUCCESS, 0},
        {"zero width", {{widthAt, le32(0)}}, 10'000'000, TESSELT_SUCCESS, 0},
        {"exactly the limit", {}, 300, TESSELT_SUCCESS, 1},
        {"above the limit", {}, 299, TESSELT_SUCCESS, 0},
        // 2^31 x 2^31 x 4 wraps to 0 in 64 bits.
        {"size that overflows",
         {{widthAt, le32(0x80000000)}, {heightAt, le32(0x80000000)}, {formatAt, {1}}, {bytesAt, le64(0)}},
         noLimit, TESSELT_SUCCESS, 0},
        {"sides at the protocol's limit",
         {{widthAt, le32(10'000)}, {heightAt, le32(10'000)}, {formatAt, {4}}, {bytesAt, le64(100'000'000)}},
         noLimit, TESSELT_SUCCESS, 1},
        {"a side above it",
         {{widthAt, le32(10'001)}, {heightAt, le32(1)}, {formatAt, {4}}, {bytesAt, le64(10'001)}},
         noLimit, TESSELT_SUCCESS, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restore restored = restoreWithLimit(patchedKitty(stillBytes, c.patches), c.limit);
        EXPECT_EQ(restored.result, c.result);
        if (restored.terminal == nullptr) continue;
        keep(restored.terminal);
        EXPECT_EQ(restored.terminal->terminal.primary().images().imageCount(), c.images);
    }
}

TEST_F(SnapshotImagesTest, AnimationValuesAreCheckedDroppedOrRepaired) {
    TesseltTerminal animated = terminal();
    feed(animated, kitty("a=t,f=32,s=2,v=2,i=1", samplePixels(2, 2, 4)));
    feed(animated, kitty("a=f,i=1,s=2,v=2", samplePixels(2, 2, 4)));
    feed(animated, kitty("a=f,i=1,s=2,v=2", samplePixels(2, 2, 4)));
    const SnapshotBytes bytes = writeSnapshot(animated);
    struct Case {
        const char* name;
        std::initializer_list<Patch> patches;
        // current counts from 0, the root, so with two stored frames 2 is the last valid value and
        // 3 falls back to 0. An unknown state likewise becomes 0. A frame of the wrong length, in
        // contrast, costs the whole image.
        uint32_t images, frames, current;
        uint8_t state;
    } cases[] = {
        {"as written", {}, 1, 2, 0, 0},
        {"a frame of the wrong size", {{firstFrameLengthAt, le64(15)}}, 0, 0, 0, 0},
        {"current frame past the last", {{currentAt, le32(3)}}, 1, 2, 0, 0},
        {"current frame the last", {{currentAt, le32(2)}}, 1, 2, 2, 0},
        {"state out of range", {{stateAt, {3}}}, 1, 2, 0, 0},
        {"state running", {{stateAt, {2}}}, 1, 2, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restore restored = restoreSnapshot(patchedKitty(bytes, c.patches));
        ASSERT_EQ(restored.result, TESSELT_SUCCESS);
        keep(restored.terminal);
        const ImageStorage& storage = restored.terminal->terminal.primary().images();
        ASSERT_EQ(storage.imageCount(), c.images);
        if (c.images == 0) continue;
        const KittyImage& image = *storage.findImage(1);
        ASSERT_NE(image.frames, nullptr);
        EXPECT_EQ(image.frames->count, c.frames);
        EXPECT_EQ(image.frames->current, c.current);
        EXPECT_EQ(static_cast<uint8_t>(image.frames->state), c.state);
        // The root and two stored frames of 2 x 2 x 4 = 16 bytes each, whatever was repaired.
        EXPECT_EQ(storage.totalBytes(), 16u * 3);
    }
}

TEST_F(SnapshotImagesTest, PlacementsThatCannotStandAreLeftOut) {
    TesseltTerminal placed = terminal();
    feed(placed, kitty("a=T,f=24,s=2,v=2,i=1,p=4", samplePixels(2, 2, 3)));
    const SnapshotBytes bytes = writeSnapshot(placed);
    // A placement starts with the four-byte image id, then the id kind, the four-byte program id
    // and the location kind. The pin behind that is page, row and column with two bytes each,
    // which puts the row at pageAt + 2 and the column at pageAt + 4.
    const size_t kindAt = placementAt + 4, locationAt = placementAt + 9, pageAt = placementAt + 10;
    struct Case {
        const char* name;
        std::initializer_list<Patch> patches;
        uint32_t placements;
        TesseltResult result = TESSELT_SUCCESS;
    } cases[] = {
        {"as written", {}, 1},
        {"a program id of 0", {{kindAt + 1, le32(0)}}, 0},
        {"an id kind of 2", {{kindAt, {2}}}, 0},
        {"an unknown image", {{placementAt, le32(77)}}, 0},
        {"a page past the active ones", {{pageAt, {1, 0}}}, 0},
        {"a row outside the page", {{pageAt + 2, {0xFF, 0xFF}}}, 0},
        {"a column outside the page", {{pageAt + 4, {20, 0}}}, 0},
        // Kind 9 has no location fields: the six bytes of the pin are left over at the end.
        {"unknown location kind", {{locationAt, {9}}}, 0, TESSELT_INVALID_VALUE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restore restored = restoreSnapshot(patchedKitty(bytes, c.patches));
        ASSERT_EQ(restored.result, c.result);
        if (restored.terminal == nullptr) continue;
        keep(restored.terminal);
        const ImageStorage& storage = restored.terminal->terminal.primary().images();
        // Dropping a placement must not take its image along.
        EXPECT_EQ(storage.imageCount(), 1u);
        EXPECT_EQ(storage.placementCount(), c.placements);
    }
}

TEST_F(SnapshotImagesTest, ReceivedDataLongerThanTheRecordIsRefused) {
    TesseltTerminal t = terminal();
    feed(t, kitty("a=t,f=24,s=10,v=10,i=5,m=1", samplePixels(10, 10, 3).substr(0, 30)));
    const SnapshotBytes bytes = writeSnapshot(t);
    const RecordList list = listRecords(bytes);
    size_t index = 0;
    while (list.records[index].tag != 8) ++index;
    // The received bytes end the payload and their four-byte length stands right before them, so
    // the field is found by counting back from the end.
    const size_t lengthAt = list.records[index].payload.size() - 30 - 4;
    // 31 claims one byte more than the record holds. This refuses the whole snapshot, unlike a bad
    // image value, which drops just the image.
    EXPECT_EQ(restoreSnapshot(patchedKitty(bytes, {{lengthAt, le32(31)}})).result, TESSELT_INVALID_VALUE);
    Restore kept = restoreSnapshot(bytes);
    ASSERT_EQ(kept.result, TESSELT_SUCCESS);
    keep(kept.terminal);
    const LoadingImage* loading = kept.terminal->terminal.primary().images().loadingImage();
    ASSERT_NE(loading, nullptr);
    EXPECT_EQ(loading->bufferLength, 30u);
    // The restored transmission goes on where it stopped.
    feed(kept.terminal, kitty("a=t,m=0", samplePixels(10, 10, 3).substr(30)));
    const KittyImage* image = kept.terminal->terminal.primary().images().findImage(5);
    ASSERT_NE(image, nullptr);
    // The 30 bytes from the snapshot and the 270 sent afterwards must join without a gap or an
    // overlap.
    EXPECT_EQ(pixelsOf(*image), samplePixels(10, 10, 3));
}

TEST_F(SnapshotImagesTest, ImageDataFillsOnlyWhatWaitsForIt) {
    TesseltTerminal t = terminal();
    feed(t, kitty("a=t,f=24,s=10,v=10,i=1", samplePixels(10, 10, 3)));
    const SnapshotBytes bytes = writeSnapshot(t);
    const RecordList list = listRecords(bytes);
    size_t index = 0;
    while (list.records[index].tag != 9) ++index;
    // Each case overwrites one field of the data record's header and leaves the 300 pixel bytes as
    // they are. Data that matches no waiting image or frame is skipped; a screen key without a
    // screen refuses the snapshot.
    struct Case {
        const char* name;
        size_t offset;
        std::vector<uint8_t> value;
        TesseltResult result;
        bool filled;
    } cases[] = {
        {"as written", 0, {0, 0}, TESSELT_SUCCESS, true},
        {"frame 0", 6, le32(0), TESSELT_SUCCESS, false},
        {"a frame the image lacks", 6, le32(2), TESSELT_SUCCESS, false},
        {"an unknown image", 2, le32(9), TESSELT_SUCCESS, false},
        {"a length other than the one waited for", 10, le64(299), TESSELT_SUCCESS, false},
        {"a screen the snapshot lacks", 0, {1, 0}, TESSELT_INVALID_VALUE, false},
        {"key 2", 0, {2, 0}, TESSELT_INVALID_VALUE, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SnapshotBytes payload = list.records[index].payload;
        for (size_t i = 0; i < c.value.size(); ++i) payload[c.offset + i] = std::byte{c.value[i]};
        Restore restored = restoreSnapshot(withRecord(bytes, index, payload));
        ASSERT_EQ(restored.result, c.result);
        if (restored.terminal == nullptr) continue;
        keep(restored.terminal);
        const KittyImage* image = restored.terminal->terminal.primary().images().findImage(1);
        ASSERT_NE(image, nullptr);
        // The image itself comes from the kitty record, so it exists in each restored terminal and
        // merely keeps waiting when its data was skipped.
        EXPECT_EQ(!image->borrowed, c.filled);
        if (c.filled) {
            EXPECT_EQ(pixelsOf(*image), samplePixels(10, 10, 3));
        }
    }
}

}  // namespace
}  // namespace zaririrovi
