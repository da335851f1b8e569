// Opening a pack, finding a command's specification and inflating it on first use.
#include "OmbryLibrary/completion/SpecIndex.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>
#include <system_error>

#include "OmbryLibrary/json/DepthLimitedJSON.h"
#include "OmbryLibrary/prediction/CanonicalKey.h"
#include "OmbryLibrary/prediction/CommandWord.h"
#include "common/InstalledData.h"

namespace OmbryLibrary {
namespace {

using nlohmann::json;
// The index is flat: anything nested deeper is refused while parsing.
constexpr int maximumIndexDepth = 8;
// Output grows by at most this much per inflate call, so a small specification does not reserve
// the full limit.
constexpr std::size_t inflateChunk = 64 * 1024;

// Reads four bytes at any alignment and on any host byte order: 01 02 00 00 gives 513. The casts
// come before the shifts because a byte promoted to int could overflow when shifted by 24.
std::uint32_t littleEndian32(const std::uint8_t* at) {
    return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
           static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

// Thrown by the decoding helpers and turned into PackError by the constructor, so it does not
// leave this file.
struct BadIndex {};

// The reference points into object and is valid only while that value lives.
const json& required(const json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end()) throw BadIndex{};
    return *found;
}

std::string requiredText(const json& object, const char* key) {
    const json& value = required(object, key);
    if (!value.is_string()) throw BadIndex{};
    return value.get<std::string>();
}

std::int64_t integer(const json& value) {
    // is_number_integer is also true for unsigned values, hence the second test. -5 passes here, 5
    // is normally parsed as unsigned and passes below, and 2^63 or 1.0 is refused.
    if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
    if (value.is_number_unsigned() &&
        value.get<std::uint64_t>() <= static_cast<std::uint64_t>(INT64_MAX))
        return static_cast<std::int64_t>(value.get<std::uint64_t>());
    throw BadIndex{};
}

SpecIndex::Index decodeIndex(std::string_view text) {
    // A text that does not parse may come back as a discarded value or as a json exception; the
    // constructor handles both.
    const json value = DepthLimitedJSON::parse(text, maximumIndexDepth);
    if (value.is_discarded() || !value.is_object()) throw BadIndex{};
    SpecIndex::Index index;
    index.v = integer(required(value, "v"));
    const json& source = required(value, "source");
    if (!source.is_object()) throw BadIndex{};
    index.source = {requiredText(source, "repo"), requiredText(source, "commit"),
                    requiredText(source, "license")};
    const json& excluded = required(value, "excluded");
    if (!excluded.is_array()) throw BadIndex{};
    for (const auto& each : excluded) {
        if (!each.is_string()) throw BadIndex{};
        index.excluded.push_back(each.get<std::string>());
    }
    const json& commands = required(value, "commands");
    if (!commands.is_object()) throw BadIndex{};
    for (const auto& [name, key] : commands.items()) {
        if (!key.is_string()) throw BadIndex{};
        index.commands.emplace(name, key.get<std::string>());
    }
    const json& specs = required(value, "specs");
    if (!specs.is_object()) throw BadIndex{};
    for (const auto& [key, range] : specs.items()) {
        if (!range.is_array()) throw BadIndex{};
        std::vector<std::int64_t> numbers;
        // Only the element type is checked here. The count and bounds are checked in nodeForKey,
        // so a bad range costs that one specification and not the whole pack.
        for (const auto& each : range) numbers.push_back(integer(each));
        index.specs.emplace(key, std::move(numbers));
    }
    return index;
}

// Raw DEFLATE, refused past the limit.
std::optional<std::string> inflateRaw(std::span<const std::uint8_t> input, std::size_t limit) {
    // avail_in is a uInt, and a larger size would be truncated by the cast below.
    if (input.size() > std::numeric_limits<uInt>::max()) return std::nullopt;
    z_stream stream{};
    // Negative window bits select raw data, without the zlib header and checksum.
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return std::nullopt;
    std::string out;
    stream.next_in = const_cast<Bytef*>(input.data());
    stream.avail_in = static_cast<uInt>(input.size());
    int status = Z_OK;
    while (status == Z_OK) {
        // One byte more than the limit is allowed in, to tell a full result from an excessive one.
        // With a limit of 100000 the rooms are 65536 and then 34465, and reaching 100001 bytes is
        // refused. The room is never zero, because a pass starts with at most limit bytes.
        const std::size_t room = std::min(inflateChunk, limit + 1 - out.size());
        const std::size_t before = out.size();
        out.resize(before + room);
        stream.next_out = reinterpret_cast<Bytef*>(out.data() + before);
        stream.avail_out = static_cast<uInt>(room);
        status = inflate(&stream, Z_NO_FLUSH);
        // Drops the part of the chunk that inflate did not fill.
        out.resize(before + room - stream.avail_out);
        // Replaces even Z_STREAM_END, so a stream that finishes one byte over the limit is refused
        // too.
        if (out.size() > limit) status = Z_BUF_ERROR;
        // All input used with output room to spare, and still no end: the data was cut short.
        if (status == Z_OK && stream.avail_in == 0 && stream.avail_out != 0) status = Z_BUF_ERROR;
    }
    // Runs before the status is judged, so both results below release zlib's state.
    inflateEnd(&stream);
    if (status != Z_STREAM_END) return std::nullopt;
    return out;
}

// Owns one mapping. base stays MAP_FAILED until mmap succeeds, so the destructor unmaps only what
// was mapped.
struct Mapping {
    void* base = MAP_FAILED;
    std::size_t size = 0;
    ~Mapping() {
        if (base != MAP_FAILED) ::munmap(base, size);
    }
};

}  // namespace

const char* SpecIndex::PackError::what() const noexcept {
    switch (failureCase()) {
        case SpecPackErrorCase::badMagic:
            return "The completion pack is not a pack.";
        case SpecPackErrorCase::badVersion:
            return "The completion pack has an unknown version.";
        case SpecPackErrorCase::badIndex:
            return "The completion pack's index cannot be read.";
    }
    return "The completion pack cannot be read.";
}

// Copies the bytes, so the caller's buffer may go away afterwards.
SpecIndex::SpecIndex(std::span<const std::uint8_t> pack)
    : SpecIndex(std::make_shared<const std::vector<std::uint8_t>>(pack.begin(), pack.end())) {}

// copy is not moved: the span reads through it in the same call, and the order in which arguments
// are evaluated is not fixed.
SpecIndex::SpecIndex(std::shared_ptr<const std::vector<std::uint8_t>> copy)
    : SpecIndex(copy, std::span<const std::uint8_t>(*copy)) {}

// The other constructors end here. owner keeps the memory under pack alive, since blobs_ is only a
// view into it.
SpecIndex::SpecIndex(std::shared_ptr<const void> owner, std::span<const std::uint8_t> pack)
    : owner_(std::move(owner)) {
    // Must come first, as the reads of the magic, version and length below rely on a whole header.
    if (pack.size() < headerBytes) throw PackError(PackError::Case::badMagic);
    if (std::memcmp(pack.data(), magic.data(), magic.size()) != 0)
        throw PackError(PackError::Case::badMagic);
    if (littleEndian32(pack.data() + 4) != version) throw PackError(PackError::Case::badVersion);
    // Held in 64 bits, so adding the header size cannot wrap even for a length near 2^32.
    const std::uint64_t indexLength = littleEndian32(pack.data() + 8);
    if (pack.size() < headerBytes + indexLength) throw PackError(PackError::Case::badIndex);
    try {
        index_ = decodeIndex(std::string_view(
            reinterpret_cast<const char*>(pack.data()) + headerBytes, indexLength));
    } catch (const BadIndex&) {
        throw PackError(PackError::Case::badIndex);
    } catch (const json::exception&) {
        throw PackError(PackError::Case::badIndex);
    }
    // Offsets in the index count from the end of the index, not from the start of the pack.
    blobs_ = pack.subspan(headerBytes + indexLength);
    for (const auto& [name, key] : index_.commands) commandKeys_.emplace(canonicalKey(name), key);
}

std::shared_ptr<SpecIndex> SpecIndex::mapped(const std::filesystem::path& file) {
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO, which is then
    // refused as not regular.
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0) throw std::system_error(errno, std::generic_category(), "open");
    struct stat facts {};
    const bool regular = ::fstat(descriptor, &facts) == 0 && S_ISREG(facts.st_mode);
    auto mapping = std::make_shared<Mapping>();
    if (regular && facts.st_size > 0) {
        mapping->size = static_cast<std::size_t>(facts.st_size);
        mapping->base = ::mmap(nullptr, mapping->size, PROT_READ, MAP_PRIVATE, descriptor, 0);
    }
    // Saved at once because close may change errno. The mapping itself stays valid after the
    // descriptor is closed.
    const int mapError = errno;
    ::close(descriptor);
    if (!regular) throw std::system_error(EINVAL, std::generic_category(), "not a file");
    // mmap refuses a length of zero, so an empty file was not mapped and is reported as having no
    // magic.
    if (facts.st_size == 0) throw PackError(PackError::Case::badMagic);
    if (mapping->base == MAP_FAILED)
        throw std::system_error(mapError, std::generic_category(), "mmap");
    const std::span<const std::uint8_t> bytes(static_cast<const std::uint8_t*>(mapping->base),
                                              mapping->size);
    // Moving mapping leaves the mapped bytes where they are, so the span stays valid. If the
    // constructor throws, the last reference goes away and the file is unmapped.
    return std::shared_ptr<SpecIndex>(new SpecIndex(std::move(mapping), bytes));
}

std::shared_ptr<SpecIndex> SpecIndex::shared() {
    // Initialised once, even when several threads call at the same time. A null result is kept
    // too, so a pack installed later is not seen by this process.
    static const std::shared_ptr<SpecIndex> loaded = []() -> std::shared_ptr<SpecIndex> {
        for (const auto& folder : OmbryCommon::installedDataFolders()) {
            const auto file = folder / packFolder / packName;
            std::error_code error;
            // An error while looking counts as absent, and the next folder is tried.
            if (!std::filesystem::exists(file, error)) continue;
            try {
                return mapped(file);
            } catch (const std::exception&) {
                // The first pack found decides: if it cannot be opened, later folders are not
                // tried.
                return nullptr;
            }
        }
        return nullptr;
    }();
    return loaded;
}

SpecNodeRef SpecIndex::nodeForKey(const std::string& key) {
    // The lock covers only the lookup, not the slow inflating. Two threads may therefore decode
    // the same key at once; both get a usable node and the later one stays in the cache.
    if (auto cached = cache_.withLock([&](auto& cache) -> SpecNodeRef {
            const auto found = cache.find(key);
            return found == cache.end() ? nullptr : found->second;
        }))
        return cached;
    const auto entry = index_.specs.find(key);
    // A usable entry is exactly an offset and a length.
    if (entry == index_.specs.end() || entry->second.size() != 2) return nullptr;
    const std::int64_t offset = entry->second[0];
    const std::int64_t length = entry->second[1];
    if (offset < 0 || length <= 0) return nullptr;
    // Both are at most INT64_MAX, so the sum fits in 64 unsigned bits.
    const std::uint64_t end =
        static_cast<std::uint64_t>(offset) + static_cast<std::uint64_t>(length);
    // With 1000 bytes of blobs, offset 900 and length 100 end at 1000 and pass; length 101 is
    // refused. This also makes the casts to size_t below lossless.
    if (end > blobs_.size()) return nullptr;
    const auto text = inflateRaw(
        blobs_.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(length)),
        maximumInflatedBytes);
    // Failures are not cached, so the same key is tried again on the next request.
    if (!text) return nullptr;
    SpecNodeRef node = SpecNode::decode(*text);
    if (!node) return nullptr;
    cache_.withLock([&](auto& cache) { cache[key] = node; });
    return node;
}

SpecNodeRef SpecIndex::node(std::string_view commandWord) {
    // Must build the key just as the constructor did for commandKeys_, or no command would be
    // found.
    const auto found = commandKeys_.find(canonicalKey(lastPathComponent(commandWord)));
    if (found == commandKeys_.end()) return nullptr;
    return nodeForKey(found->second);
}

std::vector<std::string> SpecIndex::commandNames() const {
    std::vector<std::string> names;
    // Returns the names as the index spells them, not their canonical keys.
    for (const auto& [name, key] : index_.commands) names.push_back(name);
    return names;  // the map keeps them in ascending order
}

}  // namespace OmbryLibrary
