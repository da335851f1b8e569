#include <gtest/gtest.h>

#include <optional>

#include "support/TerminalFixture.h"

namespace zaririrovi::testing {
namespace {

// Terminal tests that look at the active screen's images and tracked pins.
class ScreenStateTest : public TerminalTest {
protected:
    // Stores an image whose pixels are borrowed (only their size is known).
    static void store(Screen& s, Allocator& allocator, uint32_t id, uint64_t bytes = 100) {
        KittyImage image;
        image.id = id;
        image.width = 10;
        image.height = 10;
        image.borrowed = true;
        image.length = bytes;
        ASSERT_EQ(s.images().storeImage(allocator, image), Status::success());
    }
    // Places image id on active cell (x, y), `rows` rows tall and one column wide.
    static PlacementKey place(Screen& s, Allocator& allocator, uint32_t id, uint16_t x,
                              uint16_t y, uint32_t rows) {
        ImagePlacement placement;
        placement.columns = 1;
        placement.rows = rows;
        const PlacementKey key = PlacementKey::explicitId(id, id);
        const std::optional<Pin> at = s.pages().pin(Point{PointTag::active, x, y});
        EXPECT_TRUE(at.has_value());
        EXPECT_EQ(s.images().addPlacement(allocator, s.pages(), key, placement, at),
                  Status::success());
        return key;
    }
    // Where a placement stands now: its active row and its rows, or none once deleted.
    struct Where {
        std::optional<uint32_t> row;
        uint32_t rows;
        friend bool operator==(const Where&, const Where&) = default;
    };
    static std::optional<Where> where(Screen& s, const PlacementKey& key) {
        const std::optional<ImagePlacement> placement =
            s.images().getPlacement(key.placement, key.imageId);
        if (!placement) return std::nullopt;
        std::optional<Point> at = s.pages().pointFromPin(PointTag::active, *placement->pin);
        return Where{at ? std::optional<uint32_t>(at->y) : std::nullopt, placement->rows};
    }
    static std::optional<Point> activePoint(Screen& s, const Pin* pin) {
        return s.pages().pointFromPin(PointTag::active, *pin);
    }
    // Index at the bottom row until `count` rows went into the scrollback.
    static void scrollOut(Terminal& t, int count) {
        t.screen().cursorAbsolute(0, static_cast<uint16_t>(t.rows() - 1));
        for (int i = 0; i < count; ++i) {
            ASSERT_EQ(t.index(), Status::success());
        }
    }
};

TEST_F(ScreenStateTest, ScreensBuildTheirImageStorageWithTheConfiguredLimit) {
    struct Case {
        uint64_t limit;
        uint64_t changeCount;  // a zero limit resets the storage, leaving the count at 1
    };
    for (const Case& c : {Case{10'000'000, 0}, Case{12'345, 0}, Case{0, 1}}) {
        SCOPED_TRACE(c.limit);
        terminal = std::make_unique<Terminal>(general, pages);
        TerminalOptions options;
        options.columns = 10;
        options.rows = 4;
        options.imageStorageLimit = c.limit;
        options.imageStorageWords = {7, 8, 9, 10};
        ASSERT_EQ(terminal->init(std::move(options)), Status::success());
        const ImageStorage& images = terminal->screen().images();
        EXPECT_EQ(images.byteLimit(), c.limit);
        EXPECT_EQ(images.changeCount(), c.changeCount);
        EXPECT_EQ(images.imageCount(), 0u);
        const ImageStorage::LoadingSettings& settings = images.loadingSettings();
        EXPECT_EQ(settings.words[0], 7u);
        EXPECT_EQ(settings.words[3], 10u);

        // The alternate screen takes the limit and settings of the screen it is entered from.
        ASSERT_EQ(terminal->enterAlternateScreen(), Status::success());
        EXPECT_EQ(terminal->screen().images().byteLimit(), c.limit);
        EXPECT_EQ(terminal->screen().images().loadingSettings().words[2], 9u);
    }
}

TEST_F(ScreenStateTest, ZeroLimitDropsEveryImageAndItsPins) {
    Terminal& t = make(10, 4);
    Screen& s = t.screen();
    store(s, general, 1);
    store(s, general, 2);
    place(s, general, 1, 0, 1, 1);
    EXPECT_EQ(s.pages().trackedPins().size(), 3u);
    s.setImageLimit(0);
    EXPECT_EQ(s.images().imageCount(), 0u);
    EXPECT_EQ(s.images().placementCount(), 0u);
    EXPECT_EQ(s.images().totalBytes(), 0u);
    EXPECT_EQ(s.images().changeCount(), 1u);
    EXPECT_EQ(s.pages().trackedPins().size(), 2u);  // viewport and cursor
}

TEST_F(ScreenStateTest, ReleasingAScreenReleasesItsImages) {
    // The fixture's teardown finds every block back: images, placement maps and pins.
    Terminal& t = make(10, 4);
    store(t.screen(), general, 1, 0);
    place(t.screen(), general, 1, 2, 2, 1);
    ASSERT_EQ(t.enterAlternateScreen(), Status::success());
    store(t.screen(), general, 5, 0);
    place(t.screen(), general, 5, 0, 0, 2);
}

TEST_F(ScreenStateTest, EraseDisplayDeletesPlacementsWhereItErases) {
    Terminal& t = make(10, 4);
    Screen& s = t.screen();
    store(s, general, 1);  // placed in the scrollback
    store(s, general, 2);  // placed in the active area
    store(s, general, 3);  // never placed
    const PlacementKey old = place(s, general, 1, 0, 0, 1);
    scrollOut(t, 2);
    ASSERT_EQ(where(s, old)->row, std::nullopt);  // now in the scrollback
    const PlacementKey active = place(s, general, 2, 3, 1, 1);
    const uint64_t before = s.images().changeCount();

    t.eraseDisplay(EraseDisplayMode::complete, false);
    EXPECT_EQ(where(s, active), std::nullopt);
    EXPECT_EQ(s.images().findImage(2), nullptr);
    EXPECT_EQ(s.images().findImage(3), nullptr);  // unplaced images go with the active area
    ASSERT_NE(s.images().findImage(1), nullptr);
    EXPECT_TRUE(where(s, old).has_value());
    EXPECT_GT(s.images().changeCount(), before);

    t.eraseDisplay(EraseDisplayMode::scrollback, false);
    EXPECT_EQ(where(s, old), std::nullopt);
    EXPECT_NE(s.images().findImage(1), nullptr);  // only its placement went
    EXPECT_EQ(s.pages().totalRows(), 4u);
    EXPECT_EQ(s.pages().trackedPins().size(), 2u);
}

TEST_F(ScreenStateTest, ScrollClearDropsUnplacedImagesAndKeepsTheScrolledPlacement) {
    Terminal& t = make(10, 4);
    Screen& s = t.screen();
    put(t, 0, 1, "text");
    store(s, general, 1);
    store(s, general, 2);
    const PlacementKey key = place(s, general, 1, 0, 1, 1);
    t.eraseDisplay(EraseDisplayMode::scrollClear, false);
    // The placed row went into the scrollback with its text; the placement follows it.
    ASSERT_TRUE(where(s, key).has_value());
    EXPECT_EQ(where(s, key)->row, std::nullopt);
    EXPECT_EQ(s.images().findImage(2), nullptr);
}

TEST_F(ScreenStateTest, RegionScrollMovesClipsAndDeletesPlacements) {
    Terminal& t = make(10, 8);
    Screen& s = t.screen();
    for (uint32_t id = 1; id <= 5; ++id) store(s, general, id);
    t.region = ScrollingRegion{2, 5, 0, 9};
    struct Expect {
        PlacementKey key;
        std::optional<Where> after;
    };
    const Expect expected[] = {
        {place(s, general, 1, 0, 3, 2), Where{2, 2}},  // inside: moves up with its rows
        {place(s, general, 2, 1, 2, 2), Where{2, 1}},  // crosses the top: one row clipped off
        {place(s, general, 3, 2, 2, 1), std::nullopt},  // scrolled wholly out: deleted
        {place(s, general, 4, 3, 6, 1), Where{6, 1}},  // below the region: stays
        {place(s, general, 5, 4, 0, 1), Where{0, 1}},  // above the region: stays
    };
    s.cursorAbsolute(0, 5);
    ASSERT_EQ(t.index(), Status::success());
    for (const Expect& e : expected) {
        SCOPED_TRACE(e.key.imageId);
        EXPECT_EQ(where(s, e.key), e.after);
    }
    EXPECT_EQ(s.pages().totalRows(), 8u);  // a region scroll feeds no scrollback
}

TEST_F(ScreenStateTest, ScrollUpAndDownCarryPlacementsInsideTheRegion) {
    struct Case {
        const char* name;
        bool up;
        uint16_t n;
        uint16_t row;  // the placement's row before
        std::optional<Where> after;
    };
    const Case cases[] = {
        {"up 1", true, 1, 4, Where{3, 1}},
        {"up 2 past the top", true, 2, 3, std::nullopt},
        {"down 1", false, 1, 3, Where{4, 1}},
        {"down 5 past the bottom", false, 5, 3, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Terminal& t = make(10, 8);
        Screen& s = t.screen();
        store(s, general, 1);
        const PlacementKey key = place(s, general, 1, 0, c.row, 1);
        t.region = ScrollingRegion{2, 5, 0, 9};
        s.cursorAbsolute(7, 1);
        if (c.up) {
            ASSERT_EQ(t.scrollUp(c.n), Status::success());
        } else {
            t.scrollDown(c.n);
        }
        EXPECT_EQ(where(s, key), c.after);
        EXPECT_EQ(s.cursor().x, 7);
        EXPECT_EQ(s.cursor().y, 1);
    }
}

TEST_F(ScreenStateTest, RegionScrollCarriesTrackedPinsWithTheirText) {
    Terminal& t = make(10, 8);
    Screen& s = t.screen();
    fillRows(t);
    t.region = ScrollingRegion{2, 5, 0, 9};
    struct Case {
        uint16_t x, y;
        Point after;
    };
    const Case cases[] = {
        {4, 4, Point{PointTag::active, 4, 3}},  // inside: follows its text up
        {6, 5, Point{PointTag::active, 6, 4}},  // the bottom row's text moved up too
        {5, 2, Point{PointTag::active, 5, 1}},  // the top row's text is gone: one row up
        {3, 6, Point{PointTag::active, 3, 6}},  // below the region
        {2, 1, Point{PointTag::active, 2, 1}},  // above the region
    };
    std::vector<Pin*> pins;
    for (const Case& c : cases) {
        Result<Pin*> pin = s.pages().trackPin(*s.pages().pin(Point{PointTag::active, c.x, c.y}));
        ASSERT_TRUE(pin);
        pins.push_back(*pin);
    }
    s.cursorAbsolute(0, 5);
    ASSERT_EQ(t.index(), Status::success());
    EXPECT_EQ(text(t, 3), "EEEEEEEEEE");
    for (size_t i = 0; i < pins.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(activePoint(s, pins[i]), cases[i].after);
    }
    // The cursor stays on the region's bottom row.
    EXPECT_EQ(s.cursor().y, 5);
    EXPECT_EQ(activePoint(s, s.cursor().pin), (Point{PointTag::active, 0, 5}));
    for (Pin* pin : pins) s.pages().untrackPin(pin);
}

TEST_F(ScreenStateTest, RowsBelowARegionScrolledIntoScrollbackKeepTheirPins) {
    Terminal& t = make(10, 8);
    Screen& s = t.screen();
    fillRows(t);
    t.region = ScrollingRegion{0, 3, 0, 9};
    struct Case {
        uint16_t y;
        uint32_t after;
    };
    const Case cases[] = {{2, 1}, {3, 2}, {4, 4}, {6, 6}, {7, 7}};
    std::vector<Pin*> pins;
    for (const Case& c : cases) {
        Result<Pin*> pin = s.pages().trackPin(*s.pages().pin(Point{PointTag::active, 5, c.y}));
        ASSERT_TRUE(pin);
        pins.push_back(*pin);
    }
    s.cursorAbsolute(0, 3);
    ASSERT_EQ(t.index(), Status::success());
    EXPECT_EQ(s.pages().totalRows(), 9u);  // the top row went into the scrollback
    EXPECT_EQ(screenText(t), (std::vector<std::string>{"BBBBBBBBBB", "CCCCCCCCCC", "DDDDDDDDDD",
                                                        "..........", "EEEEEEEEEE", "FFFFFFFFFF",
                                                        "GGGGGGGGGG", "HHHHHHHHHH"}));
    for (size_t i = 0; i < pins.size(); ++i) {
        SCOPED_TRACE(cases[i].y);
        EXPECT_EQ(activePoint(s, pins[i])->y, cases[i].after);
        EXPECT_EQ(pins[i]->node->access().cell(5, pins[i]->y).codepoint(),
                  static_cast<uint32_t>('A' + cases[i].y));
        s.pages().untrackPin(pins[i]);
    }
}

TEST_F(ScreenStateTest, ScrollWithoutScrollbackCarriesPinsUp) {
    Terminal& t = make(10, 4);
    ASSERT_EQ(t.enterAlternateScreen(), Status::success());
    Screen& s = t.screen();
    fillRows(t);
    Result<Pin*> middle = s.pages().trackPin(*s.pages().pin(Point{PointTag::active, 3, 2}));
    Result<Pin*> top = s.pages().trackPin(*s.pages().pin(Point{PointTag::active, 3, 0}));
    ASSERT_TRUE(middle && top);
    s.cursorAbsolute(0, 3);
    ASSERT_EQ(t.index(), Status::success());
    EXPECT_EQ(text(t, 1), "CCCCCCCCCC");
    EXPECT_EQ(activePoint(s, *middle), (Point{PointTag::active, 3, 1}));
    // The first row's text left the screen: its pin stays on the first row.
    EXPECT_EQ(activePoint(s, *top)->y, 0u);
    EXPECT_EQ(s.pages().totalRows(), 4u);
    s.pages().untrackPin(*middle);
    s.pages().untrackPin(*top);
}

TEST_F(ScreenStateTest, ScreenSwitchRaisesTheEnteredScreensChangeCount) {
    Terminal& t = make(10, 4);
    store(t.screen(), general, 1);
    store(t.screen(), general, 2);
    const uint64_t primary = t.primary().images().changeCount();
    ASSERT_EQ(t.enterAlternateScreen(), Status::success());
    EXPECT_EQ(t.screen().images().changeCount(), primary + 1);
    t.leaveAlternateScreen();
    EXPECT_EQ(t.screen().images().changeCount(), primary + 2);
}

TEST_F(ScreenStateTest, FullResetDropsImagesTitleAndWorkingDirectory) {
    Terminal& t = make(10, 4);
    Screen& s = t.screen();
    store(s, general, 1);
    store(s, general, 2);
    place(s, general, 1, 0, 0, 1);
    scrollOut(t, 2);
    place(s, general, 2, 0, 1, 1);
    ASSERT_EQ(t.title.assign("a title"), Status::success());
    ASSERT_EQ(t.pwd.assign("file:///tmp"), Status::success());
    t.fullReset();
    EXPECT_EQ(s.images().placementCount(), 0u);
    EXPECT_EQ(s.images().imageCount(), 0u);
    EXPECT_EQ(s.pages().trackedPins().size(), 2u);
    EXPECT_TRUE(t.title.empty());
    EXPECT_TRUE(t.pwd.empty());
    EXPECT_GT(t.title.capacity(), 0u);  // the storage is kept
}

TEST_F(ScreenStateTest, TitleAndWorkingDirectoryKeepTheirTextWithANul) {
    Terminal& t = make(10, 4);
    EXPECT_TRUE(t.title.empty());
    EXPECT_EQ(t.title.c_str(), nullptr);
    for (std::string_view text : {"short", "a much longer title than before", "", "x"}) {
        SCOPED_TRACE(text);
        const size_t capacity = t.title.capacity();
        ASSERT_EQ(t.title.assign(text), Status::success());
        EXPECT_EQ(t.title.view(), text);
        if (text.empty()) {
            // No bytes stored; the storage stays for the next title.
            EXPECT_TRUE(t.title.empty());
            EXPECT_EQ(t.title.capacity(), capacity);
        } else {
            EXPECT_EQ(t.title.c_str()[text.size()], '\0');
        }
    }
    // Growing without memory keeps the previous text.
    general.failAll(true);
    EXPECT_EQ(t.title.assign(std::string(200, 'y')), Status(CoreError::outOfMemory));
    general.failAll(false);
    EXPECT_EQ(t.title.view(), "x");
    t.title.clear();
    EXPECT_TRUE(t.title.empty());
    EXPECT_EQ(t.title.view(), "");
}

}  // namespace
}  // namespace zaririrovi::testing
