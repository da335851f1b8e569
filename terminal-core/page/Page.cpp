/*
 * Lays out a page in a block of memory supplied by the caller and manages what its cells refer to:
 * styles, hyperlinks, extra grapheme codepoints and strings. init() places the rows, cells and
 * containers by offset; the other methods pass the memory base to the containers and translate
 * their errors. Hyperlinks and graphemes are found through maps keyed by a cell's offset, so a
 * cell's flag or tag has to change together with its map entry.
 */
#include "page/Page.h"

#include <cstring>
#include <limits>

namespace zaririrovi {

namespace {

// init() refuses a page larger than uint32_t can count before it makes any offset, so offsets
// inside the page survive the cast.
uint32_t offset32(uint64_t offset) { return static_cast<uint32_t>(offset); }

void copyInto(std::byte* target, std::string_view text) {
    // An empty view may hold a null pointer, which memcpy must not be given even for zero bytes.
    if (!text.empty()) {
        std::memcpy(target, text.data(), text.size());
    }
}

// Layout offsets count from the start of the container's own region. Adding regionOffset makes
// them count from the page's memory: a table at 64 in a region at 4096 lands at 4160.
template <typename Set>
Set makeSet(uint64_t regionOffset, const PageLayout::Set& layout) {
    Set set = Set::make(offset32(regionOffset + layout.tableOffset),
                        offset32(regionOffset + layout.itemsOffset),
                        offset32(regionOffset + layout.countsOffset), layout.tableSize,
                        layout.itemsCapacity);
    if (layout.paletteIndexSlots != 0) {
        set.directOffset = offset32(regionOffset + layout.paletteIndexOffset);
        set.directSlots = static_cast<uint32_t>(layout.paletteIndexSlots);
    }
    return set;
}

template <typename Storage>
Storage makeStorage(uint64_t regionOffset, const PageLayout::Storage& layout) {
    Storage storage;
    storage.wordCount = layout.bitmapWordCount;
    storage.hint = 0;
    storage.bitmapOffset = offset32(regionOffset + layout.bitmapOffset);
    storage.chunksOffset = offset32(regionOffset + layout.chunksOffset);
    return storage;
}

template <typename Map>
Map makeMap(uint64_t regionOffset, const PageLayout::Map& layout) {
    Map map;
    map.metadataOffset = offset32(regionOffset + layout.metadataOffset);
    map.keysOffset = offset32(regionOffset + layout.keysOffset);
    map.valuesOffset = offset32(regionOffset + layout.valuesOffset);
    map.capacity = static_cast<uint32_t>(layout.capacity);
    return map;
}

// Any error other than needsRehash is reported as the hyperlink set being out of memory.
CoreError hyperlinkError(CoreError error) {
    return error == CoreError::needsRehash ? CoreError::hyperlinkSetNeedsRehash
                                           : CoreError::hyperlinkSetOutOfMemory;
}

}  // namespace

Result<Page> Page::init(std::byte* memory, uint64_t memorySize,
                        const PageCapacity& capacity) noexcept {
    const uint64_t size = capacity.pageSize();
    if (size > std::numeric_limits<uint32_t>::max()) {
        return CoreError::outOfSpace;
    }
    if (memory == nullptr || memorySize < size) {
        return CoreError::invalidValue;
    }
    const PageLayout layout = PageLayout::of(capacity);
    const uint64_t data = PageLayout::dataOffset(capacity.rows, capacity.cols);

    // Only the row headers are written to the block. Cells, bitmaps and map metadata are used as
    // they are found, so the block has to arrive zeroed for the page to start blank with empty
    // containers.
    Page page;
    page.memory = memory;
    page.memorySize = memorySize;
    page.capacity = capacity;
    page.cols = capacity.cols;
    page.rows = capacity.rows;
    page.rowsOffset = 0;
    page.cellsOffset = offset32(PageLayout::rowsRegionSize(capacity.rows));
    page.styles = makeSet<StyleSet>(data + layout.styleSet.offset, layout.styleSet);
    page.graphemeAlloc =
        makeStorage<GraphemeAllocator>(data + layout.graphemeStorage.offset, layout.graphemeStorage);
    page.graphemeMap = makeMap<GraphemeMap>(data + layout.graphemeMap.offset, layout.graphemeMap);
    page.stringAlloc =
        makeStorage<StringAllocator>(data + layout.stringStorage.offset, layout.stringStorage);
    page.hyperlinkSet = makeSet<HyperlinkSet>(data + layout.hyperlinkSet.offset, layout.hyperlinkSet);
    page.hyperlinkMap =
        makeMap<HyperlinkMap>(data + layout.hyperlinkMap.offset, layout.hyperlinkMap);

    // A row stores where its cells begin. With 80 columns of 8 bytes the stride is 640, so row 3
    // starts 1920 bytes after cellsOffset.
    const uint64_t rowStride = static_cast<uint64_t>(capacity.cols) * sizeof(Cell);
    for (uint16_t y = 0; y < capacity.rows; ++y) {
        page.row(y) = Row{page.cellsOffset + y * rowStride};
    }
    return page;
}

// Zeroes the containers' memory but leaves the fields of the container structs, such as nextId and
// hint, as they are. It has to run while styles still describes the old content, since nextId
// limits how much is cleared.
void Page::clearContainers() noexcept {
    const uint64_t data = PageLayout::dataOffset(capacity.rows, capacity.cols);
    const uint64_t end = capacity.pageSize();
    // Without style items there are no spans to skip, so the whole container area is cleared at
    // once.
    if (styles.itemsCapacity == 0) {
        std::memset(memory + data, 0, end - data);
        return;
    }
    const uint64_t tableEnd = styles.tableOffset + styles.tableSize * StyleSet::bucketSize;
    const uint64_t countsEnd = styles.countsOffset + styles.itemsCapacity * sizeof(uint32_t);
    // The skipping relies on the layout: anything else placed between tableOffset and countsEnd
    // would keep its old bytes.
    std::memset(memory + data, 0, styles.tableOffset - data);
    if (styles.tableInUse()) {
        std::memset(memory + styles.tableOffset, 0, tableEnd - styles.tableOffset);
    }
    // Items and counts from nextId on are zero: trimmed items are cleared as they leave.
    std::memset(memory + styles.itemsOffset, 0, uint64_t{styles.nextId} * sizeof(StyleSet::Item));
    // With nextId at 5, five counts, or 20 bytes, are cleared, however large the set's capacity
    // is.
    std::memset(memory + styles.countsOffset, 0, uint64_t{styles.nextId} * sizeof(uint32_t));
    std::memset(memory + countsEnd, 0, end - countsEnd);
}

// --- styles

Result<uint16_t> Page::addStyle(const Style& style) noexcept {
    // The three ways to add a style differ only in the set method they call. A success passes on
    // the id, and a failure goes through styleSetError.
    StyleSetContext context;
    Result<uint16_t> id = styles.add(memory, context, style);
    return id ? id : Result<uint16_t>(styleSetError(id.error()));
}

Result<uint16_t> Page::addStyleWithHint(const Style& style, uint16_t hint) noexcept {
    StyleSetContext context;
    Result<uint16_t> id = styles.addWithHint(memory, context, style, hint);
    return id ? id : Result<uint16_t>(styleSetError(id.error()));
}

Result<uint16_t> Page::addStyleWithId(const Style& style, uint16_t preferredId) noexcept {
    StyleSetContext context;
    Result<uint16_t> id = styles.addWithId(memory, context, style, preferredId);
    return id ? id : Result<uint16_t>(styleSetError(id.error()));
}

std::optional<uint16_t> Page::lookupStyle(const Style& style) const noexcept {
    StyleSetContext context;
    return styles.lookup(memory, context, style);
}

// --- hyperlinks

Result<StoredHyperlink> Page::storeHyperlinkStrings(const HyperlinkSpec& spec) noexcept {
    StoredHyperlink link;
    link.idKind = spec.idKind;
    Result<uint32_t> uriOffset = allocateString(spec.uri.size());
    if (!uriOffset) {
        return uriOffset.error();
    }
    copyInto(memory + *uriOffset, spec.uri);
    link.uri = PageString{spec.uri.size(), *uriOffset};
    // An implicit link is identified by a number, so it needs no second string.
    if (spec.idKind == HyperlinkIdKind::implicit) {
        link.implicitId = spec.implicitId;
        return link;
    }
    Result<uint32_t> idOffset = allocateString(spec.explicitId.size());
    if (!idOffset) {
        // The URI is already stored; unless it is given back here, its chunks would stay used with
        // no link to reach them.
        freeString(link.uri.offset, link.uri.length);
        return idOffset.error();
    }
    copyInto(memory + *idOffset, spec.explicitId);
    link.explicitId = PageString{spec.explicitId.size(), *idOffset};
    return link;
}

Result<uint16_t> Page::addHyperlink(const StoredHyperlink& link) noexcept {
    HyperlinkSetContext context = hyperlinkContext();
    Result<uint16_t> id = hyperlinkSet.add(memory, context, link);
    return id ? id : Result<uint16_t>(hyperlinkError(id.error()));
}

Result<uint16_t> Page::addHyperlinkWithId(const StoredHyperlink& link,
                                          uint16_t preferredId) noexcept {
    HyperlinkSetContext context = hyperlinkContext();
    Result<uint16_t> id = hyperlinkSet.addWithId(memory, context, link, preferredId);
    return id ? id : Result<uint16_t>(hyperlinkError(id.error()));
}

Result<uint16_t> Page::internHyperlink(const HyperlinkSpec& spec) noexcept {
    Result<StoredHyperlink> link = storeHyperlinkStrings(spec);
    if (!link) {
        return link.error();
    }
    Result<uint16_t> id = addHyperlink(*link);
    if (!id) {
        // The strings were stored before the set refused the link, and no id leads to them now, so
        // the link goes to the context's deleted().
        HyperlinkSetContext context = hyperlinkContext();
        context.deleted(*link);
    }
    return id;
}

std::optional<uint16_t> Page::lookupHyperlink(const StoredHyperlink& link) const noexcept {
    // The cast is needed because this method is const while the context takes a mutable allocator.
    HyperlinkSetContext context{memory, const_cast<StringAllocator&>(stringAlloc)};
    return hyperlinkSet.lookup(memory, context, link);
}

Status Page::setHyperlink(Row& row, Cell& cell, uint16_t id) noexcept {
    // The caller hands over one reference to id, which the map entry then holds. On failure
    // nothing is released, so that reference stays with the caller.
    Result<HyperlinkMap::Entry> entry = hyperlinkMap.getOrPut(memory, offsetOf(cell));
    if (!entry) {
        return CoreError::hyperlinkMapOutOfMemory;
    }
    if (entry->foundExisting) {
        uint16_t previous = *entry->value;
        // The entry's old reference is dropped. If the cell already had this same id, that removes
        // the surplus one: the entry's and the caller's make two, and one remains.
        releaseHyperlink(previous);
        if (previous == id) {
            cell.set_has_hyperlink(true);
            return Status::success();
        }
    }
    *entry->value = id;
    cell.set_has_hyperlink(true);
    row.set_has_hyperlinks(true);
    return Status::success();
}

std::optional<uint16_t> Page::hyperlinkOf(const Cell& cell) const noexcept {
    // The key is the cell's place in the page, so a copy of the cell held elsewhere cannot be
    // looked up.
    const uint16_t* id = hyperlinkMap.get(static_cast<const std::byte*>(memory), offsetOf(cell));
    return id == nullptr ? std::nullopt : std::optional<uint16_t>(*id);
}

void Page::clearHyperlink(Cell& cell) noexcept {
    const uint32_t key = offsetOf(cell);
    if (const uint16_t* id = hyperlinkMap.get(memory, key)) {
        // The id is read before the removal, because remove() shifts later entries back and the
        // pointer could then show another cell's id.
        releaseHyperlink(*id);
        hyperlinkMap.remove(memory, key);
    }
    // The row's has_hyperlinks flag stays on, so it means that the row may have links, not that it
    // does.
    cell.set_has_hyperlink(false);
}

// --- graphemes

Status Page::appendGrapheme(Row& row, Cell& cell, uint32_t codepoint) noexcept {
    // Four codepoints fit in a 16-byte chunk.
    constexpr uint64_t perChunk = GraphemeAllocator::chunkSize / sizeof(uint32_t);
    const uint32_t key = offsetOf(cell);
    GraphemeEntry* entry = cell.content_tag() == ContentTag::textWithGrapheme
                               ? graphemeMap.get(memory, key)
                               : nullptr;
    if (entry == nullptr) {
        // Storage is taken before the map key. If the map is full, the chunk is simply returned;
        // the other order could leave an entry without storage.
        Result<uint32_t> chunk = graphemeAlloc.allocateChunks(memory, 1);
        if (!chunk) {
            return CoreError::graphemeAllocOutOfMemory;
        }
        Result<GraphemeMap::Entry> put = graphemeMap.getOrPut(memory, key);
        if (!put) {
            graphemeAlloc.free(memory, *chunk, GraphemeAllocator::chunkSize);
            return CoreError::graphemeMapOutOfMemory;
        }
        *reinterpret_cast<uint32_t*>(memory + *chunk) = codepoint;
        *put->value = GraphemeEntry{1, *chunk, 0};
        cell.set_content_tag(ContentTag::textWithGrapheme);
        row.set_has_graphemes(true);
        return Status::success();
    }

    const uint64_t count = entry->count;
    // At the limit the codepoint is dropped and the call still reports success.
    if (count >= maxGraphemeCodepoints) {
        return Status::success();
    }
    // A count that is not a multiple of four has room left in its last chunk: with 5 stored, the
    // sixth goes into the second chunk.
    if (count % perChunk != 0) {
        reinterpret_cast<uint32_t*>(memory + entry->offset)[count] = codepoint;
        entry->count = count + 1;
        return Status::success();
    }
    // The chunks are full, so the list moves to a run one chunk longer: 4 codepoints give (4 + 4)
    // / 4 = 2 chunks, 8 give 3. On failure the old list is untouched.
    Result<uint32_t> grown = graphemeAlloc.allocateChunks(memory, (count + perChunk) / perChunk);
    if (!grown) {
        return CoreError::graphemeAllocOutOfMemory;
    }
    auto* codepoints = reinterpret_cast<uint32_t*>(memory + *grown);
    std::memcpy(codepoints, memory + entry->offset, count * sizeof(uint32_t));
    codepoints[count] = codepoint;
    // Freed only after the copy. The old and new runs are both held until then, so they cannot
    // overlap, as memcpy requires.
    graphemeAlloc.free(memory, entry->offset, count * sizeof(uint32_t));
    entry->offset = *grown;
    entry->count = count + 1;
    return Status::success();
}

std::span<const uint32_t> Page::grapheme(const Cell& cell) const noexcept {
    if (cell.content_tag() != ContentTag::textWithGrapheme) {
        return {};
    }
    const GraphemeEntry* entry =
        graphemeMap.get(static_cast<const std::byte*>(memory), offsetOf(cell));
    if (entry == nullptr) {
        return {};
    }
    // The span points into page memory, so a later appendGrapheme() or clearGrapheme() on this
    // cell can leave it stale.
    return {reinterpret_cast<const uint32_t*>(memory + entry->offset),
            static_cast<size_t>(entry->count)};
}

void Page::clearGrapheme(Cell& cell) noexcept {
    const uint32_t key = offsetOf(cell);
    if (const GraphemeEntry* entry = graphemeMap.get(memory, key)) {
        // The byte count rounds up to the chunks held: 5 codepoints are 20 bytes, which frees two.
        // The entry has to be read before remove() takes it away.
        graphemeAlloc.free(memory, entry->offset, entry->count * sizeof(uint32_t));
        graphemeMap.remove(memory, key);
    }
    // The tag becomes text whatever it was before. On a background cell the colour bits would then
    // read as a codepoint.
    cell.set_content_tag(ContentTag::text);
}

// --- strings

Result<uint32_t> Page::allocateString(uint64_t length) noexcept {
    // 70 bytes take three 32-byte chunks. Freeing needs the same length again, as the allocator
    // does not record it.
    Result<uint32_t> offset = stringAlloc.allocate(memory, length);
    return offset ? offset : Result<uint32_t>(CoreError::stringAllocOutOfMemory);
}

Result<PageString> Page::readString(ByteReader& reader, uint64_t length) noexcept {
    Result<uint32_t> offset = stringAlloc.allocate(memory, length);
    if (!offset) {
        return CoreError::stringsOutOfMemory;
    }
    std::span<std::byte> target(memory + *offset, static_cast<size_t>(length));
    if (Status read = reader.readExact(target); !read) {
        // The bytes are read straight into the page, so a failed read has to return the chunks,
        // and whatever was partly written is abandoned.
        stringAlloc.free(memory, *offset, length);
        return read.error();
    }
    return PageString{length, *offset};
}

}  // namespace zaririrovi
