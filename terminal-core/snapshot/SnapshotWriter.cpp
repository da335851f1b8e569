/*
 * Writes a terminal as a stream of records, ordered so that a reader can rebuild the active
 * screens before history and pixel data arrive. Pending bytes are checked and an image plan is
 * built per screen before the first byte goes out. The eager part follows, up to the active-end
 * record, then the visible pixels, the histories and the remaining image data. The plans are
 * shared across these stages: the kitty record, the history loop and the final passes all draw on
 * them. An error stops the writing where it stands, without an end record.
 */
#include "snapshot/SnapshotWriter.h"

#include <cstdlib>

#include "base/CoreLog.h"
#include "snapshot/KittyRecordWriter.h"
#include "snapshot/PageRecordWriter.h"
#include "snapshot/ScreenImagePlan.h"
#include "snapshot/ScreenPageSpan.h"
#include "snapshot/TerminalRecordWriter.h"
#include "stream/PendingForm.h"

namespace zaririrovi {

namespace {

// The counts are narrowed to 16 bits for active pages and 32 bits for history pages, and these
// limits keep the casts from dropping high bits.
constexpr uint64_t maxActivePages = 0xFFFF;
constexpr uint64_t maxHistoryPages = 0xFFFFFFFF;

// Writes the page record of node, decoding a compressed page into a private copy first.
Status writePage(RecordWriter& writer, const PageList& list, const PageNode* node,
                 Allocator& allocator) {
    Result<PageView> view = list.cloneCompressed(node, allocator);
    if (!view) {
        if (view.error() == CoreError::outOfMemory) return CoreError::outOfMemory;
        // Only damaged core memory makes a compressed page undecodable.
        logMessage(LogLevel::error, LogScope::pageList, "failed to clone compressed terminal page");
        std::abort();
    }
    return PageRecordWriter::write(writer, view->page());
}

Status writeEmpty(RecordWriter& writer, RecordTag tag) {
    writer.open(tag);
    return writer.finishRecord();
}

Status writeScreen(RecordWriter& writer, const Screen& screen, uint16_t key,
                   const ScreenImagePlan& plan, Allocator& allocator) {
    const PageList& list = screen.pages();
    const ScreenPageSpan span = ScreenPageSpan::of(list);
    if (span.activePages > maxActivePages) return CoreError::pageCountOverflow;
    if (Status s = TerminalRecordWriter::writeScreen(writer, screen, key,
                                                     static_cast<uint16_t>(span.activePages));
        !s) {
        return s;
    }
    // Runs from the first active page to the end of the list. The screen record has already
    // declared span.activePages, so this walk must produce that same number of page records.
    for (const PageNode* node = span.firstActive; node != nullptr; node = node->next) {
        if (Status s = writePage(writer, list, node, allocator); !s) return s;
    }
    // No kitty record is written without a valid plan; the parser accepts a screen section that
    // lacks one.
    if (!plan.valid()) return Status::success();
    return KittyRecordWriter::writeKitty(writer, plan);
}

// The history pages, newest first, each followed by the placements and the pixel data that
// belong with it.
Status writeHistory(RecordWriter& writer, const Screen& screen, uint16_t key,
                    ScreenImagePlan& plan, Allocator& allocator) {
    const PageList& list = screen.pages();
    const ScreenPageSpan span = ScreenPageSpan::of(list);
    if (span.historyPages > maxHistoryPages) return CoreError::pageCountOverflow;
    writer.open(RecordTag::history);
    // The comma operator runs abandon() first and then returns s, so the record just opened is
    // given up before the error goes back.
    if (Status s = writer.payload().put(key); !s) return writer.abandon(), s;
    if (Status s = writer.payload().put(static_cast<uint32_t>(span.historyPages)); !s) {
        return writer.abandon(), s;
    }
    if (Status s = writer.finishRecord(); !s) return s;
    // Starts at the page just before the active area and follows prev. With no history pages the
    // loop does nothing, but the history record with its count of 0 has been written all the same.
    for (const PageNode* node = span.firstActive->prev; node != nullptr; node = node->prev) {
        if (Status s = writePage(writer, list, node, allocator); !s) return s;
        if (!plan.valid()) continue;
        if (Status s = KittyRecordWriter::writeHistoryPlacements(
                writer, key, plan.takeHistoryPlacements(node));
            !s) {
            return s;
        }
        if (Status s = KittyRecordWriter::writeImageData(writer, key, plan.takePageItems(node)); !s) {
            return s;
        }
    }
    return Status::success();
}

// Applies the same form check as the parser, so bytes it would refuse there are refused here.
// Empty pending bytes skip the check on both sides.
Status checkPending(std::string_view pending) {
    if (pending.empty()) return Status::success();
    if (pending.size() > RecordHeader::maxPayloadLength) return CoreError::overflow;
    return checkPendingForm(pending);
}

Status writeAll(RecordWriter& writer, Terminal& terminal, std::string_view pending,
                Allocator& allocator) {
    if (Status s = checkPending(pending); !s) return s;
    Screen* screens[2] = {&terminal.primary(), terminal.alternate()};
    // Indexed by screen key, 0 for the primary and 1 for the alternate. A plan whose screen does
    // not exist is constructed but never built.
    ScreenImagePlan plans[2] = {ScreenImagePlan(allocator), ScreenImagePlan(allocator)};
    for (uint16_t key = 0; key < 2; ++key) {
        if (screens[key] == nullptr) continue;
        // Done for both keys before the file header, so a plan that cannot be built fails the call
        // while nothing has been written.
        if (Status s = plans[key].build(*screens[key], key); !s) return s;
    }
    if (Status s = writer.writeFileHeader(); !s) return s;
    if (Status s = TerminalRecordWriter::writeTerminal(writer, terminal); !s) return s;
    for (uint16_t key = 0; key < 2; ++key) {
        if (screens[key] == nullptr) continue;
        if (Status s = writeScreen(writer, *screens[key], key, plans[key], allocator); !s) return s;
    }
    if (Status s = checkPending(pending); !s) return s;
    writer.open(RecordTag::continuation);
    if (Status s = writer.payload().append(std::as_bytes(std::span(pending.data(), pending.size())));
        !s) {
        return writer.abandon(), s;
    }
    if (Status s = writer.finishRecord(); !s) return s;
    if (Status s = writeEmpty(writer, RecordTag::activeEnd); !s) return s;
    // The pixels the active screen shows come first, so a deferred restore shows them early.
    ScreenImagePlan& active = plans[terminal.alternateActive() ? 1 : 0];
    // With the alternate screen active this is plans[0], otherwise plans[1].
    ScreenImagePlan& other = plans[terminal.alternateActive() ? 0 : 1];
    if (Status s = KittyRecordWriter::writeImageData(writer, active.key(), active.screenItems()); !s) {
        return s;
    }
    for (uint16_t key = 0; key < 2; ++key) {
        if (screens[key] == nullptr) continue;
        if (Status s = writeHistory(writer, *screens[key], key, plans[key], allocator); !s) return s;
    }
    // The item lists are fetched here, after the history loops have called takePageItems() for
    // their pages, so this must stay below them. The other screen's visible pixels go first, then
    // what remains for the active screen, then what remains for the other.
    for (auto [plan, items] : {std::pair{&other, other.screenItems()},
                               std::pair{&active, active.remainingItems()},
                               std::pair{&other, other.remainingItems()}}) {
        if (Status s = KittyRecordWriter::writeImageData(writer, plan->key(), items); !s) return s;
    }
    // Reached only when everything before it succeeded, so an end record marks a snapshot that was
    // written in full.
    return writeEmpty(writer, RecordTag::end);
}

}  // namespace

Status SnapshotWriter::write(Allocator& allocator, SnapshotSink& sink, Terminal& terminal,
                             std::string_view pending) noexcept {
    RecordWriter writer(sink, allocator);
    return writeAll(writer, terminal, pending, allocator);
}

}  // namespace zaririrovi
