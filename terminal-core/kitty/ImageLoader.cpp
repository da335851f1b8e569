#include "kitty/ImageLoader.h"

#include <new>
#include <optional>
#include <span>

#include "base/CoreLog.h"
#include "kitty/ImageBytes.h"
#include "kitty/KittyLimits.h"
#include "kitty/PngDecode.h"
#include "kitty/TransmissionMedia.h"
#include "kitty/ZlibInflate.h"

namespace zaririrovi::ImageLoader {

namespace {

TransmissionFormat formatOf(const KittyImage& image) noexcept {
    return static_cast<TransmissionFormat>(image.format);
}

std::span<const std::byte> dataOf(const LoadingImage& loading) noexcept {
    return {loading.buffer, loading.bufferLength};
}

Status inflateData(LoadingImage& loading, Allocator& allocator) noexcept {
    const KittyImage& image = loading.image;
    std::optional<uint64_t> expected;
    const uint32_t bpp = bytesPerPixel(formatOf(image));
    if (bpp != 0 && image.width >= 1 && image.width <= KittyLimits::maxDimension &&
        image.height >= 1 && image.height <= KittyLimits::maxDimension) {
        expected = uint64_t{image.width} * image.height * bpp;
    }
    Result<InflatedBytes> inflated = inflateZlib(dataOf(loading), expected, allocator);
    if (!inflated) return inflated.error();
    ImageBytes::replace(loading, allocator, inflated->data, inflated->length, inflated->length);
    loading.image.compression = 0;
    return Status::success();
}

Status decodePngData(LoadingImage& loading, Allocator& allocator) noexcept {
    Result<DecodedPng> png = decodePng(dataOf(loading), allocator);
    if (!png) return png.error();
    ImageBytes::replace(loading, allocator, png->pixels, png->length, png->length);
    loading.image.width = png->width;
    loading.image.height = png->height;
    loading.image.format = static_cast<uint32_t>(TransmissionFormat::rgba);
    return Status::success();
}

}  // namespace

Status create(LoadingImage& loading, const Transmission& t, const Display* display,
              std::string_view payload, const ImageStorage::MediumSettings& media,
              uint64_t encodedByteBudget, Allocator& allocator) noexcept {
    if (t.unsupportedFormat) return CoreError::unsupportedFormat;
    KittyImage& image = loading.image;
    image.id = t.imageId;
    image.number = t.imageNumber;
    image.width = t.width;
    image.height = t.height;
    image.format = static_cast<uint32_t>(t.format);
    image.compression = t.compressed ? 1 : 0;
    image.packed = t.evictFirst ? KittyImage::evictFirstFlag : 0;
    loading.replyImageId = t.imageId;
    loading.replyImageNumber = t.imageNumber;
    loading.replyPlacementId = t.placementId;
    if (display != nullptr) {
        loading.displayRequested = true;
        loading.display = *display;
    }
    if (t.medium == TransmissionMedium::direct) {
        // A raw image of known size arrives into one block of exactly its size.
        const uint32_t bpp = bytesPerPixel(t.format);
        if (!t.compressed && bpp != 0 && t.width != 0 && t.height != 0 &&
            t.width <= KittyLimits::maxDimension && t.height <= KittyLimits::maxDimension) {
            const uint64_t expected = uint64_t{t.width} * t.height * bpp;
            if (expected >= payload.size()) {
                if (Status s = ImageBytes::reserve(loading, allocator, expected); !s) return s;
            }
        }
        return ImageBytes::append(loading, allocator, payload);
    }
    const bool allowed = (t.medium == TransmissionMedium::file && media.filesAllowed) ||
                         (t.medium == TransmissionMedium::temporaryFile &&
                          !media.temporaryDirectory.empty()) ||
                         (t.medium == TransmissionMedium::sharedMemory && media.sharedMemoryAllowed);
    if (!allowed) return CoreError::unsupportedMedium;
    if (payload.find('\0') != std::string_view::npos) {
        logMessage(LogLevel::warning, LogScope::kittyGraphics, "invalid image path: BadPathName");
        return CoreError::invalidData;
    }
    switch (t.medium) {
        case TransmissionMedium::file:
            return TransmissionMedia::readFile(loading, allocator, payload, t, encodedByteBudget);
        case TransmissionMedium::temporaryFile:
            return TransmissionMedia::readTemporaryFile(loading, allocator, payload,
                                                        media.temporaryDirectory, t, encodedByteBudget);
        case TransmissionMedium::sharedMemory:
            return TransmissionMedia::readSharedMemory(loading, allocator, payload, t);
        case TransmissionMedium::direct: break;
    }
    return Status::success();
}

Result<KittyImage> finish(LoadingImage& loading, Allocator& allocator) noexcept {
    if (loading.image.compression != 0) {
        if (Status s = inflateData(loading, allocator); !s) return s.error();
    }
    if (formatOf(loading.image) == TransmissionFormat::png) {
        if (Status s = decodePngData(loading, allocator); !s) return s.error();
    }
    KittyImage& image = loading.image;
    if (image.width == 0 || image.height == 0) return CoreError::dimensionsRequired;
    if (image.width > KittyLimits::maxDimension || image.height > KittyLimits::maxDimension) {
        return CoreError::dimensionsTooLarge;
    }
    const uint32_t bpp = bytesPerPixel(formatOf(image));
    const uint64_t expected = uint64_t{image.width} * image.height * bpp;
    const uint64_t actual = loading.bufferLength;
    if (loading.isFrame) {
        if (actual < expected) {
            logMessage(LogLevel::warning, LogScope::defaultScope, "insufficient frame data image id=",
                       image.id, " expected_len=", expected, " actual_len=", actual);
            return CoreError::insufficientData;
        }
        loading.bufferLength = expected;
    } else if (actual != expected) {
        logMessage(LogLevel::warning, LogScope::defaultScope, "unexpected length image id=", image.id,
                   " width=", image.width, " height=", image.height, " bpp=", bpp,
                   " expected_len=", expected, " actual_len=", actual);
        return CoreError::invalidData;
    }
    Result<std::byte*> pixels = ImageBytes::takeExact(loading, allocator);
    if (!pixels) return pixels.error();
    KittyImage done = image;
    done.data = *pixels;
    done.length = expected;
    done.borrowed = false;
    done.generation = 0;
    done.transmitTime = 0;
    done.frames = nullptr;
    return done;
}

LoadingImage* newLoading(Allocator& allocator) noexcept {
    auto* loading = allocator.allocateArray<LoadingImage>(1);
    if (loading != nullptr) new (loading) LoadingImage{};
    return loading;
}

void freeLoading(Allocator& allocator, LoadingImage* loading) noexcept {
    if (loading != nullptr) {
        loading->deinit(allocator);
        allocator.deallocateArray(loading, 1);
    }
}

std::string_view replyText(CoreError error) noexcept {
    switch (error) {
        case CoreError::unsupportedFormat: return "EINVAL: unsupported format";
        case CoreError::invalidData: return "EINVAL: invalid data";
        case CoreError::unsupportedMedium: return "EINVAL: unsupported medium";
        case CoreError::temporaryFileNotInTempDir: return "EINVAL: temporary file not in temp dir";
        case CoreError::temporaryFileNotNamedCorrectly:
            return "EINVAL: temporary file not named correctly";
        case CoreError::dimensionsTooLarge: return "EINVAL: dimensions too large";
        case CoreError::decompressionFailed: return "EINVAL: decompression failed";
        case CoreError::dimensionsRequired: return "EINVAL: dimensions required";
        case CoreError::insufficientData: return "ENODATA: insufficient data";
        case CoreError::filePathTooLong: return "EINVAL: file path too long";
        case CoreError::unsupportedDepth: return "EINVAL: unsupported pixel depth";
        default: return "ENOMEM: out of memory";
    }
}

}  // namespace zaririrovi::ImageLoader
