#pragma once

#include <cstdint>
#include <optional>

#include "base/Allocator.h"
#include "base/CoreError.h"
#include "snapshot/PageRecordReader.h"
#include "snapshot/RecordHeader.h"
#include "snapshot/SnapshotInput.h"
#include "terminal/Terminal.h"

namespace zaririrovi {

// The part of a snapshot after the active-end record, restored one step at a time into the
// terminal the eager part built: image data records, then for each screen its history record
// and its scrollback pages (newest first, each linked in front of the oldest page so far), then
// the end record. Image data fills the images the eager part left waiting for their pixels, and
// each history page's placement record places images on that page. Every step checks that what it extends is still what the eager part left
// (the screen's generation, the terminal's width); records that no longer fit are read,
// checked and dropped. Pages beyond the scrollback's byte or row limit are dropped with the
// rest of their section, silently.
class DeferredRestore final {
public:
    enum class State : uint8_t { notReady = 0, running = 1, done = 2, failed = 3 };

    // Set up by the eager part, positioned after the active-end record.
    void start(Terminal& terminal, uint8_t snapshotScreens, bool compressHistory) noexcept;

    // One record (an image data record, a history page with its placement record, or the end
    // record). Returns whether more steps remain. DecoderNotReady, DecoderFailed (after a
    // failure), UnexpectedRecordTag, InvalidKey, UnexpectedHistoryKey, DuplicateHistory,
    // UnexpectedKittyKey, InvalidPageDimensions, RowCountOverflow, PageSizeOverflow,
    // OutOfMemory and the framing and page errors. A failed step leaves what it restored in
    // the terminal; the caller discards the terminal.
    Result<bool> step(SnapshotInput& input, Allocator& allocator, Terminal& terminal) noexcept;

    State state() const noexcept { return state_; }

private:
    struct Section {
        uint32_t key = 0;
        uint32_t pagesLeft = 0;
        bool applies = false;
        bool open = false;
    };

    Result<bool> run(SnapshotInput& input, Allocator& allocator, Terminal& terminal) noexcept;
    Status imageData(SnapshotInput& input, const RecordHeader& header, Terminal& terminal) noexcept;
    // The image or frame an image data record fills: still waiting for exactly length bytes,
    // stored before the eager part ended, on a screen the terminal still has.
    bool hasPendingTarget(Terminal& terminal, uint16_t key, uint32_t imageId, uint32_t frame,
                          uint64_t length) const noexcept;
    Status openSection(SnapshotInput& input, const RecordHeader& header) noexcept;
    Status historyPage(SnapshotInput& input, const RecordHeader& header, Allocator& allocator,
                       Terminal& terminal) noexcept;
    // Restores one page of the open section into screen; null when a limit dropped it.
    Result<PageNode*> restorePage(SnapshotInput& input, const RecordHeader& header,
                                  Allocator& allocator, Screen& screen) noexcept;
    // page: the page just restored into screen, or null when it was not.
    Status afterPage(SnapshotInput& input, Terminal& terminal, Screen* screen,
                     PageNode* page) noexcept;
    Status placements(SnapshotInput& input, const RecordHeader& header, Terminal& terminal,
                      Screen* screen, PageNode* page) noexcept;
    Screen* liveScreen(Terminal& terminal, uint32_t key) const noexcept;

    State state_ = State::notReady;
    uint64_t generations_[2] = {0, 0};
    // Each screen's image storage stamp when the eager part ended: images stored later are
    // never filled nor placed from the snapshot.
    uint64_t imageGenerations_[2] = {0, 0};
    uint8_t snapshotScreens_ = 0;
    uint8_t historiesSeen_ = 0;
    uint32_t historiesExpected_ = 0;
    uint16_t columns_ = 0;
    bool compressHistory_ = false;
    Section section_;
    // The history pages' remap tables, from the first page to the last step.
    std::optional<PageDecodeTables> tables_;
    std::optional<RecordHeader> saved_;
    Status sticky_;
};

}  // namespace zaririrovi
