#include "TerminalHandle.h"

#include "TerminalInputModes.h"
#include "TrackedPinObject.h"

TesseltTerminalObject::TesseltTerminalObject(const zaririrovi::HostAllocator& a) noexcept
    : allocator(a),
      terminal(allocator, zaririrovi::pageAllocator()),
      pins(allocator),
      pendingTail(allocator) {}

TesseltTerminalObject::~TesseltTerminalObject() {
    detachPins();
    for (int i = 0; i < 2; ++i) {
        if (texts_[i] != nullptr) allocator.deallocate(texts_[i], textLengths_[i], 1);
    }
    if (temporaryFileText != nullptr) {
        allocator.deallocate(temporaryFileText, temporaryFileTextLength, 1);
    }
}

zaririrovi::Screen* TesseltTerminalObject::liveScreen(uint32_t slot,
                                                      uint64_t generation) noexcept {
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
        static_cast<TesseltTrackedPinObject*>(entry)->terminal = nullptr;
    }
    pins.clear();
}

bool TesseltTerminalObject::parserIdle() const noexcept { return true; }

TesseltResult TesseltTerminalObject::setText(Text which, const void* value) noexcept {
    TesseltString source{};
    if (value != nullptr) std::memcpy(&source, value, sizeof source);
    if (source.len != 0 && source.ptr == nullptr) return TESSELT_INVALID_VALUE;
    uint8_t* copy = nullptr;
    if (source.len != 0) {
        copy = static_cast<uint8_t*>(allocator.allocate(source.len, 1));
        if (copy == nullptr) return TESSELT_OUT_OF_MEMORY;
        std::memcpy(copy, source.ptr, source.len);
    }
    const auto index = static_cast<size_t>(which);
    if (texts_[index] != nullptr) allocator.deallocate(texts_[index], textLengths_[index], 1);
    texts_[index] = copy;
    textLengths_[index] = source.len;
    return TESSELT_SUCCESS;
}

TesseltString TesseltTerminalObject::text(Text which) const noexcept {
    static const uint8_t empty[1] = {0};
    const auto index = static_cast<size_t>(which);
    if (texts_[index] == nullptr) return TesseltString{empty, 0};
    return TesseltString{texts_[index], textLengths_[index]};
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
    modes.kittyFlags = screen.kittyKeyboardStack[screen.kittyKeyboardIndex & 7] & 0x1F;
    modes.mouseTracking = static_cast<int32_t>(terminal.inputReporting.mouseTracking);
    modes.mouseFormat = static_cast<int32_t>(terminal.inputReporting.mouseFormat);
    return modes;
}
