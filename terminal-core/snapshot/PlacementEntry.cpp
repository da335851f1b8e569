/*
 * Turns stored placement entries into placements on a screen in two steps: read decodes the bytes,
 * and restorePlacement checks the result against the live image storage and adds it. Unusable
 * values pass through read as an empty key or a false hasLocation, and restorePlacement answers
 * them with success and no change. Both calls need the same pageScoped value, since it decides
 * whether a page index is in the bytes and which page a pin refers to.
 */
#include "snapshot/PlacementEntry.h"

#include "snapshot/PayloadFields.h"

namespace zaririrovi {

namespace {

// The most placements one image can count (30 bits of its packed word).
constexpr uint32_t maxPlacementsPerImage = (1u << 30) - 1;

// All three fields are consumed before the kind is judged, so an unusable key still leaves the
// reader at the next field. Kind 1 with id 0 gives an empty optional, not an error.
Result<std::optional<PlacementKey>> readKey(RecordPayloadReader& in) noexcept {
    uint32_t image = 0, id = 0;
    uint8_t kind = 0;
    if (Status s = FieldReader(in)(image, kind, id).status(); !s) return s.error();
    if (kind == 0) return std::optional(PlacementKey::implicitId(id, image));
    if (kind == 1 && id != 0) return std::optional(PlacementKey::explicitId(id, image));
    return std::optional<PlacementKey>();
}

}  // namespace

Result<PlacementEntry> PlacementEntry::read(RecordPayloadReader& in, bool pageScoped) noexcept {
    PlacementEntry entry;
    Result<std::optional<PlacementKey>> key = readKey(in);
    if (!key) return key.error();
    entry.key = *key;
    uint8_t location = 0;
    if (Status s = readField(in, location); !s) return s.error();
    ImagePlacement& p = entry.placement;
    FieldReader fields(in);
    switch (location) {
        case 0:
            // The page-scoped form has no index in its bytes; reading one would shift every later
            // field.
            if (!pageScoped) fields(entry.pageIndex);
            fields(entry.row, entry.column);
            entry.hasLocation = true;
            entry.location = PlacementLocation::pin;
            break;
        case 1:
            entry.hasLocation = true;
            entry.location = PlacementLocation::virtualCells;
            break;
        case 2: {
            Result<std::optional<PlacementKey>> parent = readKey(in);
            if (!parent) return parent.error();
            fields(p.horizontalOffset, p.verticalOffset);
            // The offsets are read even when the parent key is absent, to stay aligned with the
            // fields that follow.
            entry.hasLocation = parent->has_value();
            entry.location = PlacementLocation::relative;
            if (*parent) p.parent = **parent;
            break;
        }
        default:
            break;
    }
    // These fields follow every location kind, including an unknown one. FieldReader keeps its
    // first error, so the single status check below also covers the location fields read above.
    fields(p.xOffset, p.yOffset, p.sourceX, p.sourceY, p.sourceWidth, p.sourceHeight, p.columns,
           p.rows, p.z);
    if (Status s = fields.status(); !s) return s.error();
    p.location = entry.location;
    return entry;
}

Status restorePlacement(const PlacementEntry& entry, Screen& screen, Allocator& allocator,
                        std::span<PageNode* const> pages, uint64_t storageGeneration,
                        bool pageScoped) noexcept {
    if (!entry.key || !entry.hasLocation) return Status::success();
    ImageStorage& storage = screen.images();
    const KittyImage* image = storage.findImage(entry.key->imageId);
    if (image == nullptr) return Status::success();
    // An image stored at exactly storageGeneration still qualifies: with 7, a transmitTime of 7
    // passes and 8 is ignored.
    if (pageScoped && image->transmitTime > storageGeneration) return Status::success();
    // A placement already in the storage wins, so of two entries with the same key the first one
    // stays.
    if (storage.getPlacement(entry.key->placement, entry.key->imageId)) return Status::success();
    if (image->placementCount() >= maxPlacementsPerImage) return Status::success();
    std::optional<Pin> at;
    switch (entry.location) {
        case PlacementLocation::pin: {
            const size_t index = pageScoped ? 0 : entry.pageIndex;
            if (index >= pages.size()) return Status::success();
            PageNode* node = pages[index];
            if (entry.row >= node->rows() || entry.column >= node->cols()) return Status::success();
            at = Pin{node, entry.row, entry.column};
            break;
        }
        case PlacementLocation::relative:
            // The parent must already be in the storage, so an entry restored ahead of its parent
            // is dropped.
            if (!storage.getPlacement(entry.placement.parent.placement,
                                      entry.placement.parent.imageId)) {
                return Status::success();
            }
            break;
        case PlacementLocation::virtualCells:
            break;
    }
    // at is set only for pins; relative and virtual placements pass it empty.
    const Status added =
        storage.addPlacement(allocator, screen.pages(), *entry.key, entry.placement, at);
    // The image and the key were checked: only memory can fail here.
    return added ? added : Status(CoreError::outOfMemory);
}

}  // namespace zaririrovi
