/*
 * Restores one screen from its record and the page records that follow it. The fields are first
 * read raw into StoredScreen, and the pages are decoded into a chain of detached nodes, so the
 * target screen keeps its pages while the input can still turn out damaged. Once all checks pass,
 * the chain is adopted and applyRecord sets the cursor and modes, bringing values out of range to
 * usable ones. Order matters: the cursor can be placed only when the new pages are in.
 */
#include "snapshot/ScreenRecordReader.h"

#include <algorithm>
#include <array>
#include <optional>

#include "page/StoredStyle.h"
#include "snapshot/OwnedBytes.h"
#include "snapshot/PageRecordReader.h"
#include "snapshot/PayloadFields.h"
#include "snapshot/RecordPayloadReader.h"
#include "snapshot/SnapshotCharsets.h"
#include "snapshot/SnapshotValues.h"

namespace zaririrovi {

namespace {

// The saved cursor as stored; its position is clamped to the terminal only in applyRecord.
struct StoredSaved {
    uint16_t x = 0, y = 0;
    std::optional<Style> pen;
    uint8_t flags = 0;
    uint16_t charsets = 0;
};

// The record's values before any clamping, held apart from the screen so that a record failing its
// checksum changes nothing there. Link bytes are copied into owned buffers because the payload's
// memory is gone by the time they are applied.
struct StoredScreen {
    explicit StoredScreen(Allocator& allocator) : linkId(allocator), linkUri(allocator) {}

    uint16_t key = 0, activePages = 0;
    uint64_t historyRows = 0;
    uint16_t x = 0, y = 0;
    uint8_t shape = 0, flags = 0;
    // Empty when the stored style gave no value; applyRecord then uses the default style.
    std::optional<Style> pen;
    uint32_t nextHyperlinkId = 0;
    uint16_t charsets = 0;
    uint8_t protection = 0, kittyIndex = 0;
    std::array<uint8_t, 8> kittyStack{};
    uint8_t clickKind = 0, clickValue = 0, savedPresent = 0;
    std::optional<StoredSaved> saved;
    // The cursor hyperlink: none, an implicit id, or an explicit one.
    uint8_t linkKind = 0;
    uint32_t linkImplicitId = 0;
    OwnedBytes linkId;
    OwnedBytes linkUri;
};

Status readStyle(RecordPayloadReader& in, std::optional<Style>& out) {
    Result<std::optional<Style>> style = StoredStyle::read(in);
    if (!style) return style.error();
    // Two outcomes differ here: an error ends the whole record, whereas an empty style is kept and
    // only the style is lost.
    out = *style;
    return Status::success();
}

// The cursor hyperlink, the last field; false when it is unusable.
bool readHyperlink(RecordPayloadReader& in, StoredScreen& s) {
    // Kind 0 ends the field at once. Otherwise the implicit id or the length and bytes of the
    // explicit one come first, then the length and bytes of the URI; an empty explicit id or URI
    // makes the link unusable.
    if (!readField(in, s.linkKind)) return false;
    if (s.linkKind == 0) return true;
    uint32_t length = 0;
    if (s.linkKind == SnapshotValues::implicitIdKind) {
        if (!readField(in, s.linkImplicitId)) return false;
    } else if (s.linkKind == SnapshotValues::explicitIdKind) {
        if (!readField(in, length) || length == 0 || !s.linkId.read(in, length)) return false;
    } else {
        return false;
    }
    return readField(in, length).ok() && length != 0 && s.linkUri.read(in, length);
}

Status readRecord(RecordPayloadReader& in, StoredScreen& s) {
    if (Status st = readField(in, s.key); !st) return st;
    // Key 0 is the primary screen and 1 the alternate one; the value later serves as a bit
    // position in keysRead.
    if (s.key > 1) return CoreError::invalidKey;
    FieldReader fields(in);
    if (Status st = fields(s.activePages, s.historyRows, s.x, s.y, s.shape, s.flags).status(); !st) {
        return st;
    }
    if (Status st = readStyle(in, s.pen); !st) return st;
    fields(s.nextHyperlinkId, s.charsets, s.protection, s.kittyIndex);
    for (uint8_t& entry : s.kittyStack) fields(entry);
    if (Status st = fields(s.clickKind, s.clickValue, s.savedPresent).status(); !st) return st;
    if (s.savedPresent != 0) {
        StoredSaved& saved = s.saved.emplace();
        if (Status st = fields(saved.x, saved.y).status(); !st) return st;
        if (Status st = readStyle(in, saved.pen); !st) return st;
        if (Status st = fields(saved.flags, saved.charsets).status(); !st) return st;
    }
    if (!readHyperlink(in, s)) {
        // A bad link costs only the link. Clearing the kind keeps applyRecord from starting it,
        // and skipping the rest lets finish find the payload consumed and still check its
        // checksum.
        s.linkKind = 0;
        if (Status st = in.skip(in.remaining()); !st) return st;
    }
    return in.finish();
}

// The section's active pages as a chain of detached nodes of list.
struct PageChain {
    // Makes and destroys the nodes. The chain owns them until adoptPages takes them and has no
    // destructor, so a path that fails before that must call discard.
    PageList& list;
    PageNode* first = nullptr;
    PageNode* last = nullptr;
    uint64_t rows = 0;
    // Some page has a row or cell with a prompt mark.
    bool promptMarks = false;

    void append(PageNode* node) {
        node->prev = last;
        node->next = nullptr;
        (last != nullptr ? last->next : first) = node;
        last = node;
        rows += node->rows();
    }
    void discard() {
        for (PageNode* node = first; node != nullptr;) {
            // Read before the node is destroyed, as the link lives inside it.
            PageNode* next = node->next;
            list.destroyNode(node);
            node = next;
        }
        first = last = nullptr;
    }
};

// On failure the pages appended so far stay in the chain for the caller to discard.
Status readPages(SnapshotInput& input, Allocator& allocator, uint16_t count, uint16_t cols,
                 PageChain& chain) {
    PageDecodeTables tables(allocator);
    for (uint16_t i = 0; i < count; ++i) {
        Result<RecordHeader> header = RecordHeader::readNext(input);
        if (!header) return header.error();
        PageRecordReader reader(allocator, &tables);
        if (Status s = reader.open(input, *header, cols); !s) return s;
        Result<PageNode*> node = chain.list.makeDetachedNode(reader.capacity());
        if (!node) return node.error();
        if (Status s = reader.decodeInto((*node)->access()); !s) {
            // This node is not in the chain yet, so discard would miss it.
            chain.list.destroyNode(*node);
            return s;
        }
        chain.append(*node);
        chain.promptMarks |= reader.promptMarks();
    }
    return Status::success();
}

Status checkPages(const PageChain& chain, const Terminal& terminal) {
    for (const PageNode* node = chain.first; node != nullptr; node = node->next) {
        if (node->rows() == 0 || node->cols() != terminal.cols()) {
            return CoreError::invalidPageDimensions;
        }
    }
    // The pages together must fill the active area: with 24 terminal rows, pages of 10 and 12 rows
    // are refused.
    if (chain.rows < terminal.rows()) return CoreError::insufficientRows;
    return Status::success();
}

// A kind or value outside the known ranges gives the default mode, not an error.
PromptClickMode clickMode(uint8_t kind, uint8_t value) {
    if (kind == 1 && value <= 1) return {PromptClickSource::clickEvents, value};
    if (kind == 2 && value <= 3) return {PromptClickSource::cl, value};
    return {};
}

Status applyRecord(Screen& screen, const StoredScreen& s, uint16_t cols, uint16_t rows,
                   bool pagePromptMarks) {
    // Assumes at least one column and one row, since both limits are formed by subtracting one.
    const uint16_t last = static_cast<uint16_t>(cols - 1);
    const uint16_t x = std::min(s.x, last);
    screen.cursorAbsolute(x, std::min<uint16_t>(s.y, static_cast<uint16_t>(rows - 1)));
    ScreenCursor& c = screen.cursor();
    // A pending wrap makes sense only in the last column. With 80 columns a stored x of 200
    // becomes 79 and may keep the flag; an x of 40 loses it.
    c.pendingWrap = (s.flags & 1) != 0 && x == last;
    c.protectedCells = (s.flags & 2) != 0;
    // Bits 2 and 3 hold the semantic content: flags 11 mean pending wrap, protected cells and
    // value 2. The unused value 3 is read as 0.
    const unsigned semantic = s.flags >> 2 & 3;
    c.semanticContent = static_cast<SemanticContent>(semantic == 3 ? 0 : semantic);
    c.semanticEndsAtLine = (s.flags & 16) != 0;
    c.shape = static_cast<CursorShape>(s.shape <= 3 ? s.shape : 1);
    c.nextImplicitHyperlinkId = s.nextHyperlinkId;
    screen.charsets = SnapshotCharsets::decode(s.charsets);
    screen.protection = static_cast<ProtectionMode>(s.protection <= 2 ? s.protection : 0);
    // The stack has eight entries, so an index above 7 falls back to 0 to stay inside it.
    screen.kittyKeyboardIndex = s.kittyIndex <= 7 ? s.kittyIndex : 0;
    for (size_t i = 0; i < s.kittyStack.size(); ++i) {
        screen.kittyKeyboardStack[i] = s.kittyStack[i] & 0x1F;
    }
    screen.promptClickMode = clickMode(s.clickKind, s.clickValue);
    screen.savedCursor.reset();
    if (s.saved) {
        SavedCursor& saved = screen.savedCursor.emplace();
        saved.x = std::min(s.saved->x, last);
        saved.y = std::min<uint16_t>(s.saved->y, static_cast<uint16_t>(rows - 1));
        saved.style = s.saved->pen.value_or(Style{});
        // The bits are laid out differently from the cursor's flags above: here bit 0 is
        // protection and bit 1 the pending wrap.
        saved.protectedCells = (s.saved->flags & 1) != 0;
        saved.pendingWrap = (s.saved->flags & 2) != 0 && s.saved->x >= last;
        saved.origin = (s.saved->flags & 4) != 0;
        saved.charsets = SnapshotCharsets::decode(s.saved->charsets);
    }
    if (Status st = screen.setCursorStyle(s.pen.value_or(Style{})); !st) return st;
    if (s.linkKind == SnapshotValues::implicitIdKind) {
        // A link started without an explicit id takes its number from this counter. For a stored
        // link id of 5 and a counter of 9, the counter is set to 5 for the call and put back to 9
        // afterwards, before the result is looked at, so a failure does not leave it changed.
        c.nextImplicitHyperlinkId = s.linkImplicitId;
        const Status started = screen.startHyperlink(s.linkUri.view(), std::nullopt);
        screen.cursor().nextImplicitHyperlinkId = s.nextHyperlinkId;
        if (!started) return started;
    } else if (s.linkKind == SnapshotValues::explicitIdKind) {
        if (Status st = screen.startHyperlink(s.linkUri.view(), s.linkId.view()); !st) return st;
    }
    // Either source is enough: a cursor standing in content 1 or 2, or a mark on one of the pages
    // just read.
    screen.promptSeen = semantic == 1 || semantic == 2 || pagePromptMarks;
    return Status::success();
}

}  // namespace

Result<ScreenRecordReader::Section> ScreenRecordReader::read(SnapshotInput& input,
                                                            const RecordHeader& header,
                                                            Allocator& allocator,
                                                            Terminal& terminal,
                                                            uint8_t& keysRead) noexcept {
    if (!header.is(RecordTag::screen)) return CoreError::unexpectedRecordTag;
    StoredScreen stored(allocator);
    {
        // finish, called within readRecord, leaves the input right after this payload, where the
        // first page record is expected.
        RecordPayloadReader in(input, header);
        if (Status s = readRecord(in, stored); !s) return s.error();
    }
    // Every active page holds at least one active row: more pages than rows is damage, refused
    // before any page memory is taken.
    if (stored.activePages == 0 || stored.activePages > terminal.rows()) {
        return CoreError::invalidPageCount;
    }
    Screen* target = stored.key == 0 ? &terminal.primary() : terminal.alternate();
    // Without an alternate screen the primary's list only lends its nodes. The pages are still
    // read and checked, so damage in them is reported ahead of the unexpected key, and the chain
    // is then discarded.
    PageChain chain{target != nullptr ? target->pages() : terminal.primary().pages()};
    Status status = readPages(input, allocator, stored.activePages, terminal.cols(), chain);
    if (status) status = checkPages(chain, terminal);
    if (status && target == nullptr) status = CoreError::unexpectedScreenKey;
    // Each key has one bit. With keysRead at 1, key 0 is refused as a duplicate, while key 1
    // passes and turns the value into 3.
    if (status && (keysRead >> stored.key & 1) != 0) status = CoreError::duplicateScreen;
    if (!status) {
        chain.discard();
        return status.error();
    }
    // A missing target has set an error above, so the pointer is valid here. From this call on the
    // nodes belong to the list and must not be discarded, not even when applyRecord fails.
    target->pages().adoptPages(chain.first, chain.last);
    keysRead |= static_cast<uint8_t>(1u << stored.key);
    if (Status s = applyRecord(*target, stored, terminal.cols(), terminal.rows(), chain.promptMarks);
        !s) {
        return s.error();
    }
    return Section{stored.key, stored.historyRows};
}

}  // namespace zaririrovi
