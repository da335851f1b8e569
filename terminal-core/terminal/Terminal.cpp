/*
 * Creates, resets and frees the state of a terminal. init builds the primary screen and the tab
 * stops and must succeed before the other operations, which dereference the primary or active
 * screen; the alternate screen is built only when asked for. Both screens come from makeScreen and
 * go through freeScreen, and active_ points at one of them without owning it. fullReset drops the
 * alternate screen and clears the primary in place, while softReset puts back selected modes and
 * cursor state and leaves the text alone.
 */
#include "terminal/Terminal.h"

#include <algorithm>
#include <iterator>
#include <new>
#include <utility>

#include "base/CoreLog.h"

namespace zaririrovi {

// title and pwd are declared before general_ and so are initialised first, which is why they take
// the parameter and not the member.
Terminal::Terminal(Allocator& general, Allocator& pages) noexcept
    : title(general), pwd(general), general_(general), pageMemory_(pages) {}

Terminal::~Terminal() {
    freeScreen(screens_[0]);
    freeScreen(screens_[1]);
}

Result<Screen*> Terminal::makeScreen(const ScreenOptions& options) noexcept {
    void* memory = general_.allocate(sizeof(Screen), alignof(Screen));
    if (memory == nullptr) {
        return CoreError::outOfMemory;
    }
    auto* screen = new (memory) Screen(general_, pageMemory_);
    // The screen is already constructed when init fails, so freeScreen must run its destructor as
    // well as return the memory.
    if (Status built = screen->init(options); !built) {
        freeScreen(screen);
        return built.error();
    }
    screen->cursor().shape = cursorDefaults.shape;
    return screen;
}

ScreenOptions Terminal::alternateScreenOptions(const Screen& from) const noexcept {
    ScreenOptions options;
    options.scrollbackByteLimit = 0;
    options.imageStorageLimit = from.images().byteLimit();
    const ImageStorage::LoadingSettings& settings = from.images().loadingSettings();
    std::copy(std::begin(settings.words), std::end(settings.words),
              options.imageStorageWords.begin());
    options.cols = cols_;
    options.rows = rows_;
    return options;
}

void Terminal::freeScreen(Screen* screen) noexcept {
    if (screen != nullptr) {
        // Placement new made the screen, so the destructor is called by hand; the size and
        // alignment repeat those makeScreen allocated with.
        screen->~Screen();
        general_.deallocate(screen, sizeof(Screen), alignof(Screen));
    }
}

Status Terminal::init(TerminalOptions options) noexcept {
    if (options.columns == 0 || options.rows == 0) {
        return CoreError::invalidValue;
    }
    // Set before the primary screen is built, because makeScreen copies cursorDefaults.shape into
    // the new cursor.
    cursorDefaults.styleIsDefault = true;
    cursorDefaults.shape = options.defaultCursorShape;
    cursorDefaults.blink = options.defaultCursorBlink;
    cursorDefaults.checksumSetting = options.defaultChecksumSetting;

    ScreenOptions screenOptions;
    screenOptions.scrollbackByteLimit = options.scrollbackByteLimit;
    screenOptions.scrollbackRowLimit = options.scrollbackRowLimit;
    screenOptions.imageStorageLimit = options.imageStorageLimit;
    screenOptions.imageStorageWords = options.imageStorageWords;
    screenOptions.cols = options.columns;
    screenOptions.rows = options.rows;
    Result<Screen*> primary = makeScreen(screenOptions);
    if (!primary) {
        return primary.error();
    }
    screens_[0] = *primary;
    active_ = screens_[0];
    activeKey_ = 0;

    Result<Tabstops> stops = Tabstops::create(general_, options.columns);
    if (!stops) {
        freeScreen(screens_[0]);
        // Cleared so that the destructor does not free the same screen again.
        screens_[0] = nullptr;
        active_ = nullptr;
        return CoreError::outOfMemory;
    }
    // Both steps that can fail are done by here; the rest only fills in members.
    tabstops = std::move(*stops);
    colors = std::move(options.colors);
    modes = ModeState::initial(options.defaultModes, options.defaultCursorBlink);
    rows_ = options.rows;
    cols_ = options.columns;
    region = ScrollingRegion::full(rows_, cols_);
    flags = TerminalFlags::initial(options.defaultChecksumSetting);
    inputReporting = {};
    return Status::success();
}

Status Terminal::createAlternateScreen() noexcept {
    // An alternate screen that exists is kept with its content, so repeated calls are harmless.
    if (screens_[1] != nullptr) {
        return Status::success();
    }
    Result<Screen*> made = makeScreen(alternateScreenOptions(*screens_[0]));
    if (!made) {
        return made.error();
    }
    screens_[1] = *made;
    return Status::success();
}

void Terminal::setActiveScreenKey(uint32_t key) noexcept {
    // The range test comes first, as it guards the index into screens_; a key without a screen
    // leaves the active one in place.
    if (key <= 1 && screens_[key] != nullptr) {
        activeKey_ = key;
        active_ = screens_[key];
    }
}

Status Terminal::enterAlternateScreen() noexcept {
    return switchScreen(ScreenSwitchKind::mode47, true);
}

void Terminal::leaveAlternateScreen() noexcept {
    (void)switchScreen(ScreenSwitchKind::mode47, false);
}

void Terminal::resetScreen(Screen& screen) noexcept {
    // Placements in the history are found through the page list, so they go before eraseHistory
    // removes those rows. The cursor holds pointers into the pages and is reloaded straight after.
    screen.images().deletePlacementsInHistory(screen.pages());
    screen.pages().eraseHistory();
    screen.cursorReload();
    screen.resetCursor();
    screen.eraseRows(0, std::nullopt, false);
    screen.savedCursor.reset();
    screen.selection.reset();
    screen.charsets = CharsetState{};
    screen.protection = ProtectionMode::off;
    screen.promptSeen = false;
    screen.promptClickMode = {};
    screen.kittyKeyboardStack = {};
    screen.kittyKeyboardIndex = 0;
    screen.images().eraseActive(general_, screen.pages(), imageGrid());
    screen.imagesMoved();
    screen.pages().scrollToActive();
}

void Terminal::fullReset() noexcept {
    if (screens_[1] != nullptr) {
        // A changed generation(1) tells holders of the old value that this alternate screen is
        // gone.
        ++generations_[1];
        freeScreen(screens_[1]);
        screens_[1] = nullptr;
    }
    // active_ may still point at the screen just freed, so it is redirected before resetScreen
    // uses it.
    active_ = screens_[0];
    activeKey_ = 0;
    resetScreen(*active_);
    inputReporting = {};
    flags.fullReset(cursorDefaults.checksumSetting);
    modes.fullReset(cursorDefaults.blink);
    tabstops.resetToDefault();
    colors.fullReset();
    title.clear();
    pwd.clear();
    pointerShape = MouseShape::default_;
    region = ScrollingRegion::full(rows_, cols_);
    previousChar.reset();
    activeStatusDisplay = 0;
    cursorDefaults.styleIsDefault = true;
    // The shape comes from the stored default, replacing one a program chose.
    active_->cursor().shape = cursorDefaults.shape;
    dnd_.cancelContinuation();
}

namespace {

// The modes a soft reset returns to their defaults; every other mode keeps its value.
constexpr Mode softResetModes[] = {
    Mode::keyboardLocked,   Mode::insert,           Mode::applicationCursorKeys,
    Mode::origin,           Mode::autowrap,         Mode::cursorVisible,
    Mode::reverseWraparound, Mode::applicationKeypad, Mode::leftRightMargins,
    Mode::extendedReverseWraparound,
};

}  // namespace

// The soft terminal reset (DECSTR).
void Terminal::softReset() noexcept {
    for (Mode mode : softResetModes) {
        modes.restoreDefault(mode);
    }
    region = ScrollingRegion::full(rows_, cols_);

    Screen& s = screen();
    (void)s.setCursorStyle(Style{});
    s.cursor().protectedCells = false;
    s.charsets = CharsetState{};
    s.protection = ProtectionMode::off;
    s.savedCursor.reset();
    activeStatusDisplay = 0;

    flags.setChecksumSetting(cursorDefaults.checksumSetting);
    inputReporting.modifyOtherKeysLevel2 = false;

    cursorDefaults.styleIsDefault = true;
    // Blinking is not in softResetModes because its value here is derived from
    // cursorDefaults.blink.
    modes.set(Mode::cursorBlinking, ModeState::cursorBlinkingFor(cursorDefaults.blink));
    s.cursor().shape = cursorDefaults.shape;

    // The colour-change flag is raised only if the palette had changes, so a reset with an
    // untouched palette does not signal one.
    if (colors.palette.hasChanges()) {
        colors.palette.restoreDefaults();
        flags.set(TerminalFlags::colorsChangedBit, true);
    }
}

}  // namespace zaririrovi
