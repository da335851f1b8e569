// The terminal object behind a TesseltTerminal: the core terminal, the host's callbacks, the
// settings the options keep outside the core, and the tracked pins bound to it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "c-api/HandleSet.h"
#include "c-api/HostAllocator.h"
#include "c-api/HostCallbacks.h"
#include "stream/TerminalVtStream.h"
#include "terminal/Terminal.h"
#include "zaririrovi.h"

struct TesseltTerminalObject {
    static constexpr size_t terminalNameCapacity = 128;
    static constexpr size_t temporaryFileTextCapacity = 1024;
    static constexpr uint64_t defaultClipboardLimit = 0x4000000;

    explicit TesseltTerminalObject(const zaririrovi::HostAllocator& a) noexcept;
    ~TesseltTerminalObject();

    TesseltTerminalObject(const TesseltTerminalObject&) = delete;
    TesseltTerminalObject& operator=(const TesseltTerminalObject&) = delete;

    // The slot (0 primary, 1 alternate) of the active screen.
    uint32_t activeSlot() noexcept { return terminal.alternateActive() ? 1 : 0; }
    // The screen in slot when it exists and still has the given generation.
    zaririrovi::Screen* liveScreen(uint32_t slot, uint64_t generation) noexcept;

    // Writes bytes through the write callback, when one is set.
    void writeToProgram(const uint8_t* bytes, size_t length) noexcept;

    // Detaches every pin still bound here (the host frees them later).
    void detachPins() noexcept;
    // Detaches every search and gesture still bound here (the host frees them later).
    void detachSearches() noexcept;

    // The parser is in ground with no UTF-8 sequence pending.
    bool parserIdle() const noexcept { return vt.atRest(); }

    // Points the stream's host slots at the host's callbacks (the effects of clipboard access,
    // agent status and unrecognised sequences exist only while their callback is set).
    void installHostSlots() noexcept;
    zaririrovi::TerminalStreamHandler& handler() noexcept { return vt.handler(); }

    // Features of the host's latest device-attributes answer, kept for the reply.
    uint16_t deviceFeatures[64] = {};

    // Title and working directory: copies the host or the program set.
    enum class Text : uint8_t { title = 0, pwd = 1 };
    // value: a TesseltString (null: empty). -1 when the copy cannot be made.
    TesseltResult setText(Text which, const void* value) noexcept;
    TesseltString text(Text which) noexcept;

    // The pointer shape a program asked for (0 until one does).
    uint32_t pointerShape() const noexcept { return static_cast<uint32_t>(terminal.pointerShape); }

    zaririrovi::HostAllocator allocator;
    zaririrovi::Terminal terminal;
    zaririrovi::HostCallbacks callbacks;
    zaririrovi::HandleSet pins;
    zaririrovi::HandleSet searches;
    zaririrovi::HandleSet gestures;
    // The byte stream (handler, parser, pending-sequence record) over `terminal`.
    zaririrovi::TerminalVtStream vt;

    // Option 18: the handle's own copy, handed to the screens' image storage.
    uint8_t* temporaryFileText = nullptr;
    size_t temporaryFileTextLength = 0;
    bool imageFilesAllowed = false;
    bool sharedMemoryAllowed = false;

    bool glyphRegistrationAllowed = false;  // option 25
    uint64_t captureLimit = 0;                        // option 37
    uint64_t kittyPayloadLimit = 0;                   // options 20 and 21
    bool kittyPayloadLimitSet = false;
    uint64_t glyphPayloadLimit = 0;                   // option 20
    bool glyphPayloadLimitSet = false;

    // Counts viewport scroll requests per screen slot.
    uint64_t viewportScrolls[2] = {0, 0};
};
