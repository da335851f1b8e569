/*
 * Joins the core terminal and its byte stream to the objects and callbacks of the host. Pins,
 * searches and gestures are kept in three sets, so the destructor can clear their back pointers
 * before the terminal goes and the host can free them afterwards. Screens are found by slot plus
 * generation, which lets an old pin notice that its screen is gone.
 */
#include "c-api/TerminalHandle.h"

#include "c-api/CoreResult.h"
#include "c-api/TerminalInputModes.h"
#include "c-api/SearchObject.h"
#include "c-api/SelectionGestureObjects.h"
#include "c-api/TrackedPinObject.h"

// Members are built in declaration order: the allocator comes first because the terminal and the
// sets take it, and the stream comes last because it is given the terminal.
TesseltTerminalObject::TesseltTerminalObject(const zaririrovi::HostAllocator& a) noexcept
    : allocator(a),
      terminal(allocator, zaririrovi::pageAllocator()),
      pins(allocator),
      searches(allocator),
      gestures(allocator),
      vt(terminal, &allocator) {}

TesseltTerminalObject::~TesseltTerminalObject() {
    detachPins();
    detachSearches();
    if (temporaryFileText != nullptr) {
        allocator.deallocate(temporaryFileText, temporaryFileTextLength, 1);
    }
}

zaririrovi::Screen* TesseltTerminalObject::liveScreen(uint32_t slot,
                                                      uint64_t generation) noexcept {
    // The slot test must stay first, as it keeps a slot above 1 from reaching generation(). A pin
    // made at generation 3 gets null once the slot reports 4.
    if (slot > 1 || terminal.generation(slot) != generation) {
        return nullptr;
    }
    return slot == 0 ? &terminal.primary() : terminal.alternate();
}

void TesseltTerminalObject::writeToProgram(const uint8_t* bytes, size_t length) noexcept {
    if (callbacks.write != nullptr && length != 0) {
        callbacks.write(this, callbacks.userdata, bytes, length);
    }
}

void TesseltTerminalObject::detachPins() noexcept {
    for (void* entry : pins.entries()) {
        // With a null terminal, freeing the pin later skips the set and the page list and just
        // destroys the handle.
        static_cast<TesseltTrackedPinObject*>(entry)->terminal = nullptr;
    }
    pins.clear();
}

void TesseltTerminalObject::detachSearches() noexcept {
    for (void* entry : searches.entries()) {
        auto* search = static_cast<TesseltSearchObject*>(entry);
        search->terminal = nullptr;
        search->search.detach();
    }
    searches.clear();
    for (void* entry : gestures.entries()) {
        auto* gesture = static_cast<TesseltSelectionGestureObject*>(entry);
        gesture->terminal = nullptr;
        gesture->gesture.detach();
    }
    gestures.clear();
}


namespace {

zaririrovi::TerminalText& textOf(zaririrovi::Terminal& terminal,
                                 TesseltTerminalObject::Text which) {
    return which == TesseltTerminalObject::Text::title ? terminal.title : terminal.pwd;
}

}  // namespace

TesseltResult TesseltTerminalObject::setText(Text which, const void* value) noexcept {
    TesseltString source{};
    if (value != nullptr) std::memcpy(&source, value, sizeof source);
    // A null value leaves source zeroed and so stores empty text, while a null pointer with a
    // length is refused.
    if (source.len != 0 && source.ptr == nullptr) return TESSELT_INVALID_VALUE;
    const std::string_view text(reinterpret_cast<const char*>(source.ptr), source.len);
    const zaririrovi::Status stored =
        which == Text::title ? terminal.setTitle(text) : terminal.setPwd(text);
    return zaririrovi::resultOf(stored);
}

TesseltString TesseltTerminalObject::text(Text which) noexcept {
    // Gives empty text a non-null pointer with length 0.
    static const uint8_t empty[1] = {0};
    const std::string_view view = textOf(terminal, which).view();
    if (view.empty()) return TesseltString{empty, 0};
    return TesseltString{reinterpret_cast<const uint8_t*>(view.data()), view.size()};
}

zaririrovi::TerminalInputModes zaririrovi::terminalInputModes(
    TesseltTerminalObject& handle) noexcept {
    Terminal& terminal = handle.terminal;
    const Screen& screen = terminal.screen();
    TerminalInputModes modes;
    modes.cursorKeyApplication = terminal.modes.get(Mode::applicationCursorKeys);
    modes.keypadApplication = terminal.modes.get(Mode::applicationKeypad);
    modes.backarrowSendsBackspace = terminal.modes.get(Mode::backarrowSendsBackspace);
    modes.altNumLockModifiers = terminal.modes.get(Mode::altNumLockModifiers);
    modes.metaSendsEscape = terminal.modes.get(Mode::metaSendsEscape);
    modes.modifyOtherKeys2 = terminal.inputReporting.modifyOtherKeysLevel2;
    // The mask keeps the index within eight entries (9 becomes 1), and 0x1F keeps the low five
    // flag bits.
    modes.kittyFlags = screen.kittyKeyboardStack[screen.kittyKeyboardIndex & 7] & 0x1F;
    modes.mouseTracking = static_cast<int32_t>(terminal.inputReporting.mouseTracking);
    modes.mouseFormat = static_cast<int32_t>(terminal.inputReporting.mouseFormat);
    return modes;
}
