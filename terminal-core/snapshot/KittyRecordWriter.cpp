/*
 * Writes the kitty, history placement and image data records. Each record is opened, filled
 * through a FieldWriter, then finished, or abandoned if a field could not be written. The order
 * and width of the fields are the format itself: the snapshot readers take them back in the same
 * sequence, so a change here needs the same change there. Pixels of stored images travel apart
 * from their descriptions, which carry only byte counts.
 */
#include "snapshot/KittyRecordWriter.h"

#include "snapshot/PayloadFields.h"

namespace zaririrovi {

namespace {

// The received data's length is stored as a u32, so this is the largest buffer a record can
// describe.
constexpr uint64_t maxReceivedBytes = 0xFFFFFFFF;

uint8_t flag(bool value) noexcept { return value ? 1 : 0; }

void writeKey(FieldWriter& out, const PlacementKey& key) noexcept {
    // The low bit goes out as its own byte and the remaining bits as a u32: a placement value of
    // 11 becomes 1 and 5.
    out(key.imageId, static_cast<uint8_t>(key.placement & 1), static_cast<uint32_t>(key.placement >> 1));
}

void writePlacement(FieldWriter& out, const SnapshotPlacement& entry, uint32_t firstActivePage,
                    bool pageScoped) noexcept {
    const ImagePlacement& p = *entry.placement;
    writeKey(out, entry.key);
    // The location precedes the fields that depend on it, so a reader knows which of them follow.
    out(static_cast<uint8_t>(p.location));
    switch (p.location) {
        case PlacementLocation::pin:
            // Pages are numbered from the first active one: index 7 with the first active page at
            // 5 is written as 2. A page-scoped record belongs to one page and leaves the index
            // out.
            if (!pageScoped) out(static_cast<uint16_t>(entry.pageIndex - firstActivePage));
            out(entry.row, entry.column);
            break;
        case PlacementLocation::virtualCells:
            break;
        case PlacementLocation::relative:
            writeKey(out, p.parent);
            out(p.horizontalOffset, p.verticalOffset);
            break;
    }
    out(p.xOffset, p.yOffset, p.sourceX, p.sourceY, p.sourceWidth, p.sourceHeight, p.columns,
        p.rows, p.z);
}

void writeImage(FieldWriter& out, const KittyImage& image) noexcept {
    out(image.id, image.number, image.width, image.height, static_cast<uint8_t>(image.format),
        static_cast<uint8_t>(image.packed & KittyImage::flagMask), image.length,
        flag(image.frames != nullptr));
    // The flag just written as 0 tells the reader that no animation fields follow.
    if (image.frames == nullptr) return;
    const FrameStore& f = *image.frames;
    out(static_cast<uint8_t>(f.state), f.loops, f.loopCount, f.current, f.rootGap, f.count);
    // Only the frames in use are written, each as gap and length, the 12 bytes by which the reader
    // bounds its allocation.
    for (uint32_t k = 0; k < f.count; ++k) out(f.items[k].gap, f.items[k].length);
}

void writeDisplay(FieldWriter& out, const Display& d) noexcept {
    out(d.imageId, d.imageNumber, d.placementId, d.x, d.y, d.width, d.height, d.xOffset, d.yOffset,
        d.columns, d.rows, static_cast<uint8_t>(d.cursorMovement), flag(d.virtualPlacement), d.z,
        d.parentId, d.parentPlacementId, d.horizontalOffset, d.verticalOffset);
}

void writeFrameLoad(FieldWriter& out, const AnimationFrameLoad& f) noexcept {
    const Transmission& t = f.transmission;
    out(static_cast<uint8_t>(t.format), static_cast<uint8_t>(t.medium), t.width, t.height, t.size,
        t.offset, t.imageId, t.imageNumber, t.placementId, flag(t.compressed), flag(t.moreChunks),
        uint32_t{t.evictFirst ? 1u : 0u}, f.x, f.y, f.baseFrame, f.editFrame, f.gap,
        flag(f.overwrite), f.background);
}

Status writeLoading(FieldWriter& out, const LoadingImage& loading) noexcept {
    // Checked before any field of the transmission is written and before the length is narrowed;
    // the error makes writeKitty abandon the whole record.
    if (loading.bufferLength > maxReceivedBytes) return CoreError::overflow;
    const KittyImage& image = loading.image;
    // The frame number a finished transmission answers with is not known yet: 0.
    out(image.id, image.number, image.width, image.height, static_cast<uint8_t>(image.format),
        flag(image.compression != 0), static_cast<uint8_t>(image.packed & KittyImage::flagMask),
        loading.quiet, loading.replyImageId, loading.replyImageNumber, loading.replyPlacementId,
        uint32_t{0}, flag(loading.displayRequested));
    // Display and frame fields are present only behind a flag of 1, which is how the reader knows
    // to expect them.
    if (loading.displayRequested) writeDisplay(out, loading.display);
    out(flag(loading.isFrame));
    if (loading.isFrame) writeFrameLoad(out, loading.frame);
    out(static_cast<uint32_t>(loading.bufferLength));
    out.bytes({loading.buffer, static_cast<size_t>(loading.bufferLength)});
    return out.status();
}

}  // namespace

Status KittyRecordWriter::writeKitty(RecordWriter& writer, const ScreenImagePlan& plan) noexcept {
    const ImageStorage& storage = plan.screen().images();
    const LoadingImage* loading = storage.loadingImage();
    writer.open(RecordTag::kitty);
    FieldWriter out(writer.payload());
    // The counts come before the entries, so they must be taken from the same plan lists the loops
    // below walk.
    out(plan.key(), storage.nextImageId(), storage.nextPlacementId(),
        static_cast<uint32_t>(plan.images().size()),
        static_cast<uint32_t>(plan.activePlacements().size()), flag(loading != nullptr));
    for (const KittyImage* image : plan.images()) writeImage(out, *image);
    for (const SnapshotPlacement& entry : plan.activePlacements()) {
        writePlacement(out, entry, plan.firstActivePage(), false);
    }
    Status status = out.status();
    if (status && loading != nullptr) status = writeLoading(out, *loading);
    // Abandoning keeps a half-written record from being finished; the comma expression then
    // returns the earlier error.
    if (!status) return writer.abandon(), status;
    return writer.finishRecord();
}

Status KittyRecordWriter::writeHistoryPlacements(
    RecordWriter& writer, uint16_t key, std::span<const SnapshotPlacement> placements) noexcept {
    // A page without placements gets no record at all. The restoring side looks one header ahead
    // and accepts the absence.
    if (placements.empty()) return Status::success();
    writer.open(RecordTag::historyPlacements);
    FieldWriter out(writer.payload());
    out(key, static_cast<uint32_t>(placements.size()));
    for (const SnapshotPlacement& entry : placements) writePlacement(out, entry, 0, true);
    if (Status s = out.status(); !s) return writer.abandon(), s;
    return writer.finishRecord();
}

// Every item becomes a record of its own, so an error stops the loop with the earlier items
// already finished.
Status KittyRecordWriter::writeImageData(RecordWriter& writer, uint16_t key,
                                         std::span<const SnapshotImageItem> items) noexcept {
    for (const SnapshotImageItem& item : items) {
        const KittyImage& image = *item.image;
        const std::byte* pixels = image.frameData(item.frame);
        // Frame 1 takes the image's own length, and frame 3 takes that of items[1]. Without pixels
        // the length is 0, which matches no target waiting for a nonzero count, so the reader
        // drops the record.
        const uint64_t length =
            pixels == nullptr ? 0
            : item.frame == 1 ? image.length
                              : image.frames->items[item.frame - 2].length;
        writer.open(RecordTag::imageData);
        FieldWriter out(writer.payload());
        out(key, image.id, item.frame, length);
        if (Status s = out.status(); !s) return writer.abandon(), s;
        // The pixels are handed over at the finish and follow the fields, where the reader expects
        // exactly length bytes.
        if (Status s = writer.finishRecord({pixels, static_cast<size_t>(length)}); !s) return s;
    }
    return Status::success();
}

}  // namespace zaririrovi
