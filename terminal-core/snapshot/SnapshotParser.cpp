/*
 * Restores the eager part of a snapshot in one forward pass, where the first error ends the parse.
 * The main loop keeps one record header read ahead, which is how it tells an optional kitty record
 * from the next screen or the continuation record. The set of screen keys read builds up across
 * the sections, then goes into the summary and to the deferred restore, which is started only
 * after the active-end record has been accepted.
 */
#include "snapshot/SnapshotParser.h"

#include "snapshot/KittyRecordReader.h"
#include "snapshot/PayloadFields.h"
#include "snapshot/RecordPayloadReader.h"
#include "snapshot/ScreenRecordReader.h"
#include "snapshot/SnapshotFormat.h"
#include "snapshot/TerminalRecordReader.h"
#include "stream/PendingForm.h"

namespace zaririrovi {

namespace {

Status readPending(SnapshotInput& input, const RecordHeader& header, uint64_t limit,
                   OwnedBytes& pending) {
    if (!header.is(RecordTag::continuation)) return CoreError::unexpectedRecordTag;
    if (header.length > limit) return CoreError::continuationLimitExceeded;
    RecordPayloadReader in(input, header);
    // An empty record skips both this read and the form check, and leaves pending as the caller
    // passed it. The read reports plain failure, so outOfMemory() is asked to tell a failed
    // allocation from input that ended early.
    if (header.length != 0 && !pending.read(in, header.length)) {
        return pending.outOfMemory() ? CoreError::outOfMemory : CoreError::endOfStream;
    }
    if (Status s = in.finish(); !s) return s;
    if (header.length == 0) return Status::success();
    return checkPendingForm(pending.view());
}

Status readActiveEnd(SnapshotInput& input) {
    Result<RecordHeader> header = RecordHeader::readNext(input);
    if (!header) return header.error();
    if (!header->is(RecordTag::activeEnd)) return CoreError::unexpectedRecordTag;
    RecordPayloadReader in(input, *header);
    return in.finish();
}

}  // namespace

Status SnapshotParser::parse(SnapshotInput& input, Allocator& allocator, Terminal& terminal,
                             const SnapshotParseOptions& options, OwnedBytes& pending,
                             RestoreSummary& summary, DeferredRestore& deferred) noexcept {
    if (Status s = SnapshotFileHeader::read(input); !s) return s;
    Result<RecordHeader> header = RecordHeader::readNext(input);
    if (!header) return header.error();
    uint16_t screenCount = 0;
    if (Status s = TerminalRecordReader::read(input, *header, allocator, terminal, screenCount); !s) {
        return s;
    }
    // Only an unset option takes the default; an explicit limit of 0 stays 0.
    const uint64_t imageLimit = options.imageLimit.value_or(SnapshotParseOptions::defaultImageLimit);
    uint8_t keysRead = 0;
    header = RecordHeader::readNext(input);
    for (uint16_t pass = 0; pass < screenCount; ++pass) {
        if (!header) return header.error();
        Result<ScreenRecordReader::Section> section =
            ScreenRecordReader::read(input, *header, allocator, terminal, keysRead);
        if (!section) return section.error();
        // Indexing with the key and dereferencing alternate() below both depend on
        // ScreenRecordReader having refused keys of 2 or more and screens the terminal record did
        // not announce.
        summary.historyRows[section->key] = section->historyRows;
        Screen& screen = section->key == 0 ? terminal.primary() : *terminal.alternate();
        // Set before the kitty record is read, so the images are restored with the limit already
        // in place.
        screen.setImageLimit(imageLimit);
        header = RecordHeader::readNext(input);
        // A failed header read is not returned here: the next pass or the check after the loop
        // reports it.
        if (header && header->is(RecordTag::kitty)) {
            if (Status s = KittyRecordReader::restore(input, *header, section->key, screen,
                                                        terminal.allocator()); !s) {
                return s;
            }
            header = RecordHeader::readNext(input);
        }
    }
    if (!header) return header.error();
    if (Status s = readPending(input, *header, options.maxContinuation, pending); !s) return s;
    if (Status s = readActiveEnd(input); !s) return s;
    summary.screens = keysRead;
    Screen* screens[2] = {&terminal.primary(), terminal.alternate()};
    for (unsigned key = 0; key < 2; ++key) {
        if (screens[key] == nullptr) continue;
        summary.imageCount[key] = screens[key]->images().imageCount();
        summary.pendingImageBytes[key] = pendingImageBytes(screens[key]->images());
    }
    deferred.start(terminal, keysRead, options.compressHistory);
    return Status::success();
}

}  // namespace zaririrovi
