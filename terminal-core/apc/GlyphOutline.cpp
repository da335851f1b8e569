/*
 * Decodes a simple TrueType glyf record into contour ends and points with absolute coordinates.
 * decodeGlyf() reads in the order of the data: header, contour ends, instruction length, flags,
 * all x deltas, then all y deltas. Every read goes through GlyfReader, so short input ends in an
 * error instead of a read past the end. DecodeArrays owns the arrays on the way and frees them on
 * each early return; on success the caller owns the outline and gives it back through release().
 */
#include "apc/GlyphOutline.h"

#include <limits>

namespace zaririrovi {

namespace {

constexpr uint8_t onCurveFlag = 0x01;
constexpr uint8_t xShortFlag = 0x02;
constexpr uint8_t yShortFlag = 0x04;
constexpr uint8_t repeatFlag = 0x08;
constexpr uint8_t xSameOrPositiveFlag = 0x10;
constexpr uint8_t ySameOrPositiveFlag = 0x20;

// Big-endian reads that fail instead of passing the end.
class GlyfReader {
public:
    explicit GlyfReader(std::span<const uint8_t> bytes) noexcept : bytes_(bytes) {}
    // Reads and skips advance at_ only after checking this, so it never passes the size and the
    // subtraction cannot wrap.
    size_t remaining() const noexcept { return bytes_.size() - at_; }
    bool u8(uint8_t& out) noexcept {
        if (remaining() < 1) return false;
        out = bytes_[at_++];
        return true;
    }
    bool u16(uint16_t& out) noexcept {
        if (remaining() < 2) return false;
        out = static_cast<uint16_t>(bytes_[at_] << 8 | bytes_[at_ + 1]);
        at_ += 2;
        return true;
    }
    bool i16(int16_t& out) noexcept {
        uint16_t raw = 0;
        if (!u16(raw)) return false;
        // Reinterprets the 16 bits as signed: 0xFFFE becomes -2.
        out = static_cast<int16_t>(raw);
        return true;
    }
    bool skip(size_t n) noexcept {
        if (remaining() < n) return false;
        at_ += n;
        return true;
    }

private:
    std::span<const uint8_t> bytes_;
    size_t at_ = 0;
};

// One axis of coordinates: short deltas of one byte with a sign flag, a repeat-the-previous
// flag, or a signed 16-bit delta. The running sum must stay in 32 bits.
bool readCoordinates(GlyfReader& reader, const uint8_t* flags, uint32_t count, uint8_t shortFlag,
                     uint8_t sameOrPositiveFlag, OutlinePoint* points, bool isX) noexcept {
    int64_t sum = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t flag = flags[i];
        int64_t delta = 0;
        // The second flag has two meanings. With a short delta it is the sign: byte 5 gives 5 if
        // set, -5 if not. Without one, set means a delta of 0 that takes no bytes, and clear means
        // a 16-bit delta follows.
        if ((flag & shortFlag) != 0) {
            uint8_t d = 0;
            if (!reader.u8(d)) return false;
            delta = (flag & sameOrPositiveFlag) != 0 ? d : -int64_t{d};
        } else if ((flag & sameOrPositiveFlag) == 0) {
            int16_t d = 0;
            if (!reader.i16(d)) return false;
            delta = d;
        }
        sum += delta;
        if (sum < std::numeric_limits<int32_t>::min() || sum > std::numeric_limits<int32_t>::max()) {
            return false;
        }
        if (isX) {
            points[i].x = static_cast<int32_t>(sum);
        } else {
            points[i].y = static_cast<int32_t>(sum);
            // Set in the y pass only, so a point is complete once both passes have run.
            points[i].onCurve = flag & onCurveFlag;
        }
    }
    return true;
}

// The arrays being built, freed unless the decode succeeds.
struct DecodeArrays {
    Allocator& allocator;
    GlyphOutline outline;
    uint8_t* heapFlags = nullptr;
    bool keep = false;

    ~DecodeArrays() {
        // Must come before outline.release(), which zeroes pointCount, the size the flags were
        // allocated with.
        allocator.deallocateArray(heapFlags, outline.pointCount);
        if (!keep) outline.release(allocator);
    }
};

}  // namespace

// Needs the allocator that made the arrays, as the counts are their allocation sizes. Clearing the
// fields leaves an empty outline.
void GlyphOutline::release(Allocator& allocator) noexcept {
    allocator.deallocateArray(points, pointCount);
    allocator.deallocateArray(contourEnds, contourCount);
    points = nullptr;
    pointCount = 0;
    contourEnds = nullptr;
    contourCount = 0;
}

Result<GlyphOutline> GlyphOutline::decodeGlyf(std::span<const uint8_t> bytes,
                                              Allocator& allocator) noexcept {
    GlyfReader reader(bytes);
    int16_t contours = 0;
    // The 8 skipped bytes are the bounding box, which the outline does not keep.
    if (!reader.i16(contours) || !reader.skip(8)) {
        return CoreError::malformedPayload;
    }
    // In the glyf format a negative contour count marks a composite glyph.
    if (contours < 0) {
        return CoreError::compositeUnsupported;
    }
    if (contours == 0) {
        uint16_t instructions = 0;
        // An empty glyph may end right after its header; a missing instruction length counts as
        // zero.
        if (reader.remaining() < 2 || !reader.u16(instructions) || instructions == 0) {
            return GlyphOutline{};
        }
        return CoreError::hintingUnsupported;
    }

    DecodeArrays arrays{allocator, {}};
    GlyphOutline& outline = arrays.outline;
    const auto count = static_cast<uint32_t>(contours);
    outline.contourEnds = allocator.allocateArray<uint16_t>(count);
    if (outline.contourEnds == nullptr) {
        return CoreError::outOfMemory;
    }
    // Set only once the array exists, so cleanup after a failed allocation sees a null pointer
    // with count 0.
    outline.contourCount = count;
    for (uint32_t i = 0; i < count; ++i) {
        uint16_t end = 0;
        // Ends must rise strictly, which gives each contour at least one point and makes the last
        // end the highest point index.
        if (!reader.u16(end) || (i > 0 && end <= outline.contourEnds[i - 1])) {
            return CoreError::malformedPayload;
        }
        outline.contourEnds[i] = end;
    }
    uint16_t instructions = 0;
    if (!reader.u16(instructions)) {
        return CoreError::malformedPayload;
    }
    if (instructions != 0) {
        return CoreError::hintingUnsupported;
    }
    const uint32_t last = outline.contourEnds[count - 1];
    if (last > maxLastContourEnd) {
        return CoreError::payloadTooLarge;
    }
    // Ends are indices, so a last end of 3 means 4 points. The sum is taken in 32 bits and cannot
    // wrap.
    const uint32_t pointCount = last + 1;
    outline.points = allocator.allocateArray<OutlinePoint>(pointCount);
    if (outline.points == nullptr) {
        return CoreError::outOfMemory;
    }
    // Has to be set before the flags are allocated, since the cleanup frees them with this count.
    outline.pointCount = pointCount;
    uint8_t inlineFlags[inlineFlagCapacity];
    uint8_t* flags = inlineFlags;
    if (pointCount > inlineFlagCapacity) {
        arrays.heapFlags = allocator.allocateArray<uint8_t>(pointCount);
        if (arrays.heapFlags == nullptr) {
            return CoreError::outOfMemory;
        }
        flags = arrays.heapFlags;
    }
    for (uint32_t i = 0; i < pointCount;) {
        uint8_t flag = 0;
        if (!reader.u8(flag)) {
            return CoreError::malformedPayload;
        }
        flags[i] = flag;
        uint32_t repeat = 0;
        if ((flag & repeatFlag) != 0) {
            uint8_t r = 0;
            // The whole repeat run must fit in the points left, which keeps the writes below
            // inside flags. A flag at 0 with r = 3 fills 0 to 3 and the next one read is for point
            // 4.
            if (!reader.u8(r) || i + 1 + r > pointCount) {
                return CoreError::malformedPayload;
            }
            repeat = r;
        }
        for (uint32_t k = 1; k <= repeat; ++k) {
            flags[i + k] = flag;
        }
        i += 1 + repeat;
    }
    // The x pass must run first: all x deltas precede the y deltas, and both passes advance the
    // same reader.
    if (!readCoordinates(reader, flags, pointCount, xShortFlag, xSameOrPositiveFlag,
                         outline.points, true) ||
        !readCoordinates(reader, flags, pointCount, yShortFlag, ySameOrPositiveFlag,
                         outline.points, false)) {
        return CoreError::malformedPayload;
    }
    // From here the cleanup frees only the heap flags; the returned copy carries the array
    // pointers to the caller.
    arrays.keep = true;
    return outline;
}

}  // namespace zaririrovi
