/*
 * Walks a GGUF file front to back and throws at the first thing that does not fit. A Reader holds
 * the position, and each step relies on the one before having consumed exactly its bytes, so the
 * order of reads is the file format itself. Keys come first because they may change the alignment,
 * then the tensor table, whose extents are collected and compared with the file size only once the
 * end of the table is known.
 */
#include "platform/local_runtime/GgufFileCheck.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/local_runtime/GgufTensorTypes.h"
#include "platform/local_runtime/LocalLMFailure.h"

namespace OmbryLocalLM {

namespace {

// GGUF value types as the format numbers them.
enum class ValueType : std::uint32_t {
    // The later names count up from here, so their order is part of the format: array is 9 and
    // float64 is 12.
    uint8 = 0,
    int8,
    uint16,
    int16,
    uint32,
    int32,
    float32,
    boolean,
    string,
    array,
    uint64,
    int64,
    float64,
};
constexpr std::uint32_t valueTypeCount = 13;
// Indexed by ValueType. String and array have 0 because their size is stored in the file, so they
// must be sorted out before this is used as a divisor.
constexpr std::array<std::uint8_t, valueTypeCount> scalarSizes{1, 1, 2, 2, 4, 4, 4,
                                                               1, 0, 0, 8, 8, 8};

[[noreturn]] void refuse(const char* reason) {
    throw LocalLMFailure(LocalLMFailureCase::malformedModelFile, reason);
}

// Sequential reads that know how many bytes the file has left.
class Reader {
  public:
    // The position never passes the size, since both ways of advancing check first. That keeps
    // remaining() from wrapping around.
    Reader(std::FILE* file, std::uint64_t size) : file_(file), size_(size) {}

    std::uint64_t position() const { return position_; }
    std::uint64_t remaining() const { return size_ - position_; }

    void read(void* into, std::uint64_t count) {
        if (count > remaining()) refuse("truncated");
        if (count > 0 && std::fread(into, 1, count, file_) != count) refuse("read error");
        position_ += count;
    }
    void skip(std::uint64_t count) {
        if (count > remaining()) refuse("truncated");
        // fseek can move past the end of a file without failing, so the check above is what
        // detects truncation.
        if (count > 0 && std::fseek(file_, static_cast<long>(position_ + count), SEEK_SET) != 0) {
            refuse("read error");
        }
        position_ += count;
    }
    // Copies the bytes as they lie in the file, in the machine's own byte order.
    template <typename Value>
    Value value() {
        Value result{};
        read(&result, sizeof result);
        return result;
    }
    // Checks the length before the caller allocates or skips. A claimed length of 10 with 4 bytes
    // left is refused here.
    std::uint64_t stringLength() {
        const auto length = value<std::uint64_t>();
        if (length > GgufFileCheck::maximumStringBytes) refuse("string too long");
        if (length > remaining()) refuse("truncated");
        return length;
    }
    std::string string() {
        std::string text(stringLength(), '\0');
        read(text.data(), text.size());
        return text;
    }

  private:
    std::FILE* file_;
    std::uint64_t size_;
    std::uint64_t position_ = 0;
};

ValueType readType(Reader& reader) {
    const auto raw = reader.value<std::uint32_t>();
    // Keeps the cast within the enum and later lookups within scalarSizes: 12 passes, 13 does not.
    if (raw >= valueTypeCount) refuse("unknown value type");
    return static_cast<ValueType>(raw);
}

void skipValue(Reader& reader, ValueType type, std::uint32_t depth) {
    if (type == ValueType::string) {
        reader.skip(reader.stringLength());
        return;
    }
    if (type != ValueType::array) {
        reader.skip(scalarSizes[static_cast<std::uint32_t>(type)]);
        return;
    }
    // A key's own value has depth 0. With a maximum of 2, an array of arrays of numbers passes,
    // while a third level arrives at depth 2 and is refused.
    if (depth >= GgufFileCheck::maximumNesting) refuse("arrays nested too deeply");
    const auto elementType = readType(reader);
    const auto count = reader.value<std::uint64_t>();
    if (count > GgufFileCheck::maximumArrayLength) refuse("array too long");
    if (elementType != ValueType::string && elementType != ValueType::array) {
        const std::uint64_t size = scalarSizes[static_cast<std::uint32_t>(elementType)];
        // Dividing avoids an overflowing product. With 10 bytes left and 4-byte elements, 10 / 4
        // is 2, so a count of 3 is refused.
        if (count > reader.remaining() / size) refuse("truncated");
        reader.skip(count * size);
        return;
    }
    // Strings and inner arrays each carry their own length, so they have to be walked one by one.
    for (std::uint64_t index = 0; index < count; ++index) skipValue(reader, elementType, depth + 1);
}

// The bytes a tensor of this type and shape takes, or refusal when the type is unknown, the shape
// does not divide into blocks, or the product overflows.
std::uint64_t tensorBytes(std::uint32_t rawType, const std::array<std::uint64_t, 4>& shape,
                          std::uint32_t dimensions) {
    const auto layout = GgufTensorTypes::layout(rawType);
    if (!layout) refuse("unknown tensor type");
    // Never zero, because layout() gives none for entries without elements; the remainder and
    // division below depend on that.
    const std::uint64_t block = layout->elements;
    const std::uint64_t blockBytes = layout->bytes;
    if (shape[0] % block != 0) refuse("tensor row not in whole blocks");
    constexpr auto limit = std::numeric_limits<std::uint64_t>::max();
    // Only the first axis is divided into blocks. For q4_0 (32 elements in 18 bytes) and shape 64
    // x 3 this gives 2 blocks, then 36 bytes, then 108.
    std::uint64_t bytes = shape[0] / block;
    if (bytes != 0 && blockBytes > limit / bytes) refuse("tensor too large");
    bytes *= blockBytes;
    for (std::uint32_t axis = 1; axis < dimensions; ++axis) {
        // The limit is divided first, so the product cannot wrap to a small, acceptable number. An
        // axis of 0 skips the division and makes the size 0.
        if (shape[axis] != 0 && bytes > limit / shape[axis]) refuse("tensor too large");
        bytes *= shape[axis];
    }
    return bytes;
}

}  // namespace

GgufFileSummary GgufFileCheck::check(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) refuse("not a regular file");
    const auto size = std::filesystem::file_size(path, error);
    if (error) refuse("size unreadable");
    if (size < minimumFileSize) refuse("too small");
    // The pointer closes the file on every way out, including a refusal thrown halfway.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                         std::fclose);
    if (!file) refuse("cannot open");
    Reader reader(file.get(), size);

    std::array<char, 4> magic{};
    reader.read(magic.data(), magic.size());
    if (std::memcmp(magic.data(), "GGUF", 4) != 0) refuse("not GGUF");
    GgufFileSummary summary;
    summary.fileSize = size;
    summary.version = reader.value<std::uint32_t>();
    if (summary.version != 2 && summary.version != 3) refuse("unsupported version");
    summary.tensorCount = reader.value<std::uint64_t>();
    summary.keyValueCount = reader.value<std::uint64_t>();
    // Bounds the loops below before they start.
    if (summary.tensorCount > maximumTensors) refuse("too many tensors");
    if (summary.keyValueCount > maximumKeyValues) refuse("too many keys");

    std::uint64_t alignment = defaultAlignment;
    for (std::uint64_t index = 0; index < summary.keyValueCount; ++index) {
        const auto key = reader.string();
        const auto type = readType(reader);
        if (key == "general.alignment") {
            if (type != ValueType::uint32) refuse("alignment of the wrong type");
            alignment = reader.value<std::uint32_t>();
            // A power of two shares no bit with the number below it: 32 & 31 is 0, but 48 & 47 is
            // 32 and is refused. Zero is tested separately because offsets are later divided by
            // this value.
            if (alignment == 0 || (alignment & (alignment - 1)) != 0) refuse("bad alignment");
        } else if (key == "general.architecture" && type == ValueType::string) {
            summary.architecture = reader.string();
        } else {
            skipValue(reader, type, 0);
        }
    }

    struct TensorExtent {
        std::uint64_t offset;
        std::uint64_t bytes;
    };
    std::vector<TensorExtent> extents;
    for (std::uint64_t index = 0; index < summary.tensorCount; ++index) {
        reader.skip(reader.stringLength());
        const auto dimensions = reader.value<std::uint32_t>();
        if (dimensions == 0 || dimensions > maximumDimensions) refuse("bad tensor dimensions");
        // Axes the file does not give stay 1.
        std::array<std::uint64_t, 4> shape{1, 1, 1, 1};
        for (std::uint32_t axis = 0; axis < dimensions; ++axis) {
            shape[axis] = reader.value<std::uint64_t>();
            if (shape[axis] >
                static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
                refuse("tensor dimension too large");
            }
        }
        const auto type = reader.value<std::uint32_t>();
        const auto offset = reader.value<std::uint64_t>();
        if (offset % alignment != 0) refuse("misaligned tensor");
        extents.push_back({offset, tensorBytes(type, shape, dimensions)});
    }

    const auto tableEnd = reader.position();
    // Rounds up to the next multiple of the alignment: a table ending at 100 with alignment 32
    // puts the data at 128.
    const auto dataStart = (tableEnd + alignment - 1) / alignment * alignment;
    if (dataStart > size) refuse("truncated");
    const auto dataBytes = size - dataStart;
    for (const auto& extent : extents) {
        // Offsets count from the data start. Subtracting avoids an overflowing sum: with 100 data
        // bytes and offset 64, 36 bytes fit and 40 do not. The first test keeps the subtraction
        // from wrapping.
        if (extent.offset > dataBytes || extent.bytes > dataBytes - extent.offset) {
            refuse("tensor data past the end of the file");
        }
    }
    return summary;
}

}  // namespace OmbryLocalLM
