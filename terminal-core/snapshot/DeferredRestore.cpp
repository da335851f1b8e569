/*
 * Restores the deferred records of a snapshot, with step as the guarded entry point and run as the
 * dispatcher beneath it. run takes the next header and hands the record to imageData, historyPage
 * or openSection, depending on its tag and on how many pages the open section still owes. After a
 * page, afterPage reads one header ahead: placements are handled in the same step, while another
 * header waits in saved_ for the next one. A failure of that look-ahead waits in sticky_. The
 * terminal may change between steps, so liveScreen compares generations again before a screen is
 * used.
 */
#include "snapshot/DeferredRestore.h"

#include <algorithm>
#include <bit>

#include "snapshot/PageRecordReader.h"
#include "snapshot/PayloadFields.h"
#include "snapshot/PlacementEntry.h"
#include "snapshot/RecordPayloadReader.h"
#include "snapshot/ScreenRecordReader.h"

namespace zaririrovi {

namespace {

// Reads a record's payload through, checking its checksum.
Status skipRecord(SnapshotInput& input, const RecordHeader& header) {
    RecordPayloadReader in(input, header);
    if (Status s = in.skip(in.remaining()); !s) return s;
    return in.finish();
}

// Gives pixels to the image or frame that waited for them: the storage's stamps move on, and the
// image's too when the filled frame is the one it shows.
void install(ImageStorage& storage, uint32_t imageId, uint32_t frame, std::byte* pixels) {
    // The lookup is not checked here: hasPendingTarget must have accepted the same image and frame
    // just before.
    KittyImage& image = *storage.findImage(imageId);
    if (frame == 1) {
        image.data = pixels;
        // Clearing borrowed ends the wait, so a second record for the same image finds no target
        // and is dropped.
        image.borrowed = false;
        storage.bumpCounters();
        return;
    }
    // Frame 1 is the image itself and later frames sit in items from index 0, so frame 3 is
    // items[1].
    KittyImageFrame& target = image.frames->items[frame - 2];
    target.data = pixels;
    target.borrowed = false;
    storage.bumpCounters();
    // current counts from 0 with the image itself as 0, so current 2 means frame 3 is shown. The
    // stamp is read after bumpCounters so that the image gets the new value.
    if (image.frames->current + 1 == frame) image.generation = storage.changeStamp();
}

}  // namespace

// Assigning a fresh object first clears any saved header, pending error, open section and seen
// histories of an earlier run. The generations and the width recorded here are what later steps
// compare the terminal with.
void DeferredRestore::start(Terminal& terminal, uint8_t snapshotScreens,
                            bool compressHistory) noexcept {
    *this = DeferredRestore{};
    generations_[0] = terminal.generation(0);
    generations_[1] = terminal.generation(1);
    imageGenerations_[0] = terminal.primary().images().changeStamp();
    if (const Screen* alternate = terminal.alternate()) {
        imageGenerations_[1] = alternate->images().changeStamp();
    }
    snapshotScreens_ = snapshotScreens;
    // One history record is expected for each set bit: 0b11 gives 2, 0b01 gives 1.
    historiesExpected_ = static_cast<uint32_t>(std::popcount(snapshotScreens));
    columns_ = terminal.cols();
    compressHistory_ = compressHistory;
    state_ = State::running;
}

Result<bool> DeferredRestore::step(SnapshotInput& input, Allocator& allocator,
                                   Terminal& terminal) noexcept {
    switch (state_) {
        case State::notReady:
            return CoreError::decoderNotReady;
        case State::failed:
            return CoreError::decoderFailed;
        case State::done:
            return false;
        case State::running:
            break;
    }
    // The look-ahead after the previous page failed. That step had already restored its page and
    // reported success, so the error comes out here.
    if (!sticky_) {
        state_ = State::failed;
        tables_.reset();
        return sticky_.error();
    }
    Result<bool> more = run(input, allocator, terminal);
    if (!more) state_ = State::failed;
    // The tables go back while the allocator's owner surely lives.
    if (!more || !*more) tables_.reset();
    return more;
}

Result<bool> DeferredRestore::run(SnapshotInput& input, Allocator& allocator,
                                  Terminal& terminal) noexcept {
    for (;;) {
        RecordHeader header;
        // afterPage has already consumed this header from the input, so it must be used before
        // another one is read.
        if (saved_) {
            header = *saved_;
            saved_.reset();
        } else {
            Result<RecordHeader> next = RecordHeader::readNext(input);
            if (!next) return next.error();
            header = *next;
        }
        // Tested before the section's page count, so image data may also arrive between pages
        // without using up one of them.
        if (header.is(RecordTag::imageData)) {
            if (Status s = imageData(input, header, terminal); !s) return s.error();
            return true;
        }
        if (section_.open && section_.pagesLeft > 0) {
            if (Status s = historyPage(input, header, allocator, terminal); !s) return s.error();
            return true;
        }
        // No page is owed now, so the next record is either the end or another history. Opening a
        // section returns nothing to the caller: the loop goes on to the section's first page, or
        // past the section if it has none.
        section_.open = false;
        if (historiesExpected_ == 0) {
            if (!header.is(RecordTag::end)) return CoreError::unexpectedRecordTag;
            RecordPayloadReader in(input, header);
            if (Status s = in.finish(); !s) return s.error();
            state_ = State::done;
            return false;
        }
        historiesExpected_ -= 1;
        if (Status s = openSection(input, header); !s) return s.error();
    }
}

bool DeferredRestore::hasPendingTarget(Terminal& terminal, uint16_t key, uint32_t imageId,
                                       uint32_t frame, uint64_t length) const noexcept {
    // key indexes the two-entry arrays below, so the caller must have refused keys above 1
    // already.
    if ((snapshotScreens_ >> key & 1) == 0) return false;
    Screen* screen = liveScreen(terminal, key);
    if (screen == nullptr) return false;
    const KittyImage* image = screen->images().findImage(imageId);
    // An image transmitted after the eager part may have reused the id; its later stamp keeps
    // snapshot pixels out of it.
    if (image == nullptr || image->transmitTime > imageGenerations_[key]) return false;
    if (frame == 1) return image->borrowed && image->length == length;
    // Frame 0 is refused before the subtraction can wrap. With 3 stored frames, 2 to 4 are valid.
    if (frame < 2 || frame - 2 >= image->frameCount()) return false;
    const KittyImageFrame& target = image->frames->items[frame - 2];
    return target.borrowed && target.length == length;
}

Status DeferredRestore::imageData(SnapshotInput& input, const RecordHeader& header,
                                  Terminal& terminal) noexcept {
    RecordPayloadReader in(input, header);
    uint16_t key = 0;
    uint32_t imageId = 0, frame = 0;
    uint64_t length = 0;
    if (Status s = FieldReader(in)(key, imageId, frame, length).status(); !s) return s;
    if (key > 1) return CoreError::unexpectedKittyKey;
    if (!hasPendingTarget(terminal, key, imageId, frame, length)) {
        // Nothing waits for these bytes: read through (the checksum still counts) and dropped.
        if (Status s = in.skip(in.remaining()); !s) return s;
        if (Status s = in.finish(); !s) return s;
        // A record for a snapshot screen may lose its target and still succeed, but one for a
        // screen the snapshot never had is an error.
        return (snapshotScreens_ >> key & 1) != 0 ? Status::success()
                                                  : Status(CoreError::unexpectedKittyKey);
    }
    // Checked before allocating, so a length the record cannot hold costs no memory.
    if (length > in.remaining()) return CoreError::endOfStream;
    Screen& screen = *liveScreen(terminal, key);
    Allocator& allocator = terminal.allocator();
    auto* pixels = allocator.allocateArray<std::byte>(static_cast<size_t>(length));
    if (pixels == nullptr) return CoreError::outOfMemory;
    Status status = in.readExact({pixels, static_cast<size_t>(length)});
    // The pixels are installed only after finish accepts the record; until then this method owns
    // them and must free them on failure.
    if (status) status = in.finish();
    if (!status) {
        allocator.deallocateArray(pixels, static_cast<size_t>(length));
        return status;
    }
    install(screen.images(), imageId, frame, pixels);
    return Status::success();
}

Status DeferredRestore::openSection(SnapshotInput& input, const RecordHeader& header) noexcept {
    if (!header.is(RecordTag::history)) return CoreError::unexpectedRecordTag;
    RecordPayloadReader in(input, header);
    uint16_t key = 0;
    uint32_t pages = 0;
    if (Status s = readField(in, key); !s) return s;
    if (key > 1) return CoreError::invalidKey;
    if (Status s = readField(in, pages); !s) return s;
    if (Status s = in.finish(); !s) return s;
    // The key was limited to 0 or 1 above, so the shifts are in range. Seeing key 1 first turns
    // historiesSeen_ from 0b00 to 0b10, and a second history for key 1 is then a duplicate.
    if ((snapshotScreens_ >> key & 1) == 0) return CoreError::unexpectedHistoryKey;
    if ((historiesSeen_ >> key & 1) != 0) return CoreError::duplicateHistory;
    historiesSeen_ |= static_cast<uint8_t>(1u << key);
    section_ = Section{key, pages, true, true};
    return Status::success();
}

// A null result covers both a missing alternate screen and a screen whose generation has changed
// since start.
Screen* DeferredRestore::liveScreen(Terminal& terminal, uint32_t key) const noexcept {
    Screen* screen = key == 0 ? &terminal.primary() : terminal.alternate();
    if (screen == nullptr || terminal.generation(key) != generations_[key]) return nullptr;
    return screen;
}

Status DeferredRestore::historyPage(SnapshotInput& input, const RecordHeader& header,
                                    Allocator& allocator, Terminal& terminal) noexcept {
    section_.pagesLeft -= 1;
    Screen* screen = liveScreen(terminal, section_.key);
    PageNode* page = nullptr;
    // Once applies is false it stays false for the section. Pages arrive newest first, so linking
    // an older page after a dropped one would leave a gap in the scrollback.
    if (section_.applies && screen != nullptr && terminal.cols() == columns_) {
        Result<PageNode*> restored = restorePage(input, header, allocator, *screen);
        if (!restored) return restored.error();
        page = *restored;
        section_.applies = page != nullptr;
    } else {
        section_.applies = false;
        if (!header.is(RecordTag::page)) return CoreError::unexpectedRecordTag;
        if (Status s = skipRecord(input, header); !s) return s;
    }
    return afterPage(input, terminal, screen, page);
}

Result<PageNode*> DeferredRestore::restorePage(SnapshotInput& input, const RecordHeader& header,
                                               Allocator& allocator, Screen& screen) noexcept {
    // Created at the first restored page and shared by the later ones; step resets them on the
    // last step or on failure.
    if (!tables_) tables_.emplace(allocator);
    PageRecordReader reader(allocator, &*tables_);
    PageList& list = screen.pages();
    if (Status s = reader.open(input, header, list.cols()); !s) return s.error();
    // The node stays outside the list until every check has passed, so a failure only has to
    // destroy the node.
    Result<PageNode*> made = list.makeDetachedNode(reader.capacity());
    if (!made) return made.error();
    PageNode* node = *made;
    Status status = reader.decodeInto(node->access());
    if (status && (node->rows() == 0 || node->cols() != list.cols())) {
        status = CoreError::invalidPageDimensions;
    }
    // An unsigned sum smaller than one of its terms has wrapped around.
    if (status && list.totalRows() + node->rows() < list.totalRows()) {
        status = CoreError::rowCountOverflow;
    }
    if (!status) {
        list.destroyNode(node);
        return status.error();
    }
    const bool overBytes = list.pageBytes() > std::max(list.maxBytes(), list.minMaxBytes());
    // The node is not linked yet, so its rows are added by hand, and the screen's own rows do not
    // count as scrollback. With 1000 rows in total, a 24-row screen and a 50-row node, 1026 is
    // compared with the limit.
    const bool overRows = list.totalRows() + node->rows() - list.rows() >
                          std::max(list.maxScrollbackRows(), list.minScrollbackRows());
    if (overBytes || overRows) {
        list.destroyNode(node);
        // Null is not an error: historyPage takes it as the sign to drop the rest of the section.
        return nullptr;
    }
    const bool marked = reader.promptMarks();
    list.prependPage(node);
    // The page holding the top of the viewport is left uncompressed. A failed compression does not
    // fail the restore.
    if (compressHistory_ && list.getTopLeft(PointTag::viewport).node != node) {
        (void)list.compressNode(node);
    }
    // Set only for a page that was kept, and never cleared here.
    if (marked) screen.promptSeen = true;
    return node;
}

Status DeferredRestore::afterPage(SnapshotInput& input, Terminal& terminal, Screen* screen,
                                  PageNode* page) noexcept {
    Result<RecordHeader> next = RecordHeader::readNext(input);
    if (!next) {
        sticky_ = next.error();
        return Status::success();
    }
    if (next->is(RecordTag::historyPlacements)) return placements(input, *next, terminal, screen, page);
    saved_ = *next;
    return Status::success();
}

Status DeferredRestore::placements(SnapshotInput& input, const RecordHeader& header,
                                   Terminal& terminal, Screen* screen, PageNode* page) noexcept {
    RecordPayloadReader in(input, header);
    uint16_t key = 0;
    uint32_t count = 0;
    if (Status s = FieldReader(in)(key, count).status(); !s) return s;
    if (key > 1 || key != section_.key) return CoreError::unexpectedKittyKey;
    // The record covers a single page and its pins carry no page index, so the page list has one
    // entry.
    PageNode* const pages[1] = {page};
    for (uint32_t i = 0; i < count; ++i) {
        Result<PlacementEntry> entry = PlacementEntry::read(in, true);
        if (!entry) return entry.error();
        // Entries are still decoded for a dropped page so that finish finds the payload read to
        // its end. The test also guards the dereference of screen, which may be null only when
        // page is null.
        if (page == nullptr) continue;
        if (Status s = restorePlacement(*entry, *screen, terminal.allocator(), pages, imageGenerations_[key], true); !s) {
            return s;
        }
    }
    return in.finish();
}

}  // namespace zaririrovi
