// A multi-part clipboard write of the kitty clipboard protocol, from "write" to the closing
// "wdata": the data of every MIME type back to back in one buffer (bounded by the size limit),
// at most 64 MIME entries and 64 aliases, and the base64 carry between chunks that may be cut
// anywhere.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "base/Allocator.h"
#include "base/ByteList.h"
#include "stream/KittyClipboardFields.h"
#include "stream/KittyClipboardReply.h"
#include "stream/StreamHost.h"

namespace zaririrovi {

class PendingClipboardWrite final {
  public:
    static constexpr size_t maxEntries = 64;
    static constexpr size_t maxAliases = 64;
    static constexpr size_t maxItems = maxEntries + maxAliases;

    PendingClipboardWrite(Allocator& allocator, ClipboardKind kind, uint64_t sizeLimit) noexcept
        : id(allocator), password(allocator), name(allocator), allocator_(allocator), kind_(kind),
          sizeLimit_(sizeLimit) {}
    ~PendingClipboardWrite();
    PendingClipboardWrite(const PendingClipboardWrite&) = delete;
    PendingClipboardWrite& operator=(const PendingClipboardWrite&) = delete;

    ByteList id;
    ByteList password;
    ByteList name;
    ClipboardKind kind() const noexcept { return kind_; }

    enum class ChunkResult : uint8_t { ok, tooManyTypes, invalid, tooBig, outOfMemory };
    // A chunk of base64 data for the MIME type.
    ChunkResult addChunk(std::string_view mime, std::string_view payload) noexcept;
    // Adds or retargets an alias (over-long aliases skipped); false when 64 aliases exist.
    bool addAlias(std::string_view alias, std::string_view target) noexcept;
    // The end of the write: the items, one per MIME entry then the aliases whose target was
    // written. None when base64 text was left over.
    std::optional<std::span<const ClipboardItem>> finish() noexcept;

  private:
    struct Entry {
        std::array<char, kittyClipboardMimeLimit> mime;
        size_t mimeLength = 0;
        size_t start = 0;
        size_t length = 0;
        std::string_view view() const noexcept { return {mime.data(), mimeLength}; }
    };
    struct Alias {
        std::array<char, kittyClipboardMimeLimit> mime;
        size_t mimeLength = 0;
        std::array<char, kittyClipboardMimeLimit> target;
        size_t targetLength = 0;
    };
    void closeEntry() noexcept;
    ChunkResult decodeGroups(std::string_view groups, bool endsPayload) noexcept;
    bool grow(size_t extra) noexcept;

    Allocator& allocator_;
    ClipboardKind kind_;
    uint64_t sizeLimit_;
    uint8_t* data_ = nullptr;
    size_t length_ = 0;
    size_t capacity_ = 0;
    std::array<Entry, maxEntries> entries_;
    size_t entryCount_ = 0;
    std::array<Alias, maxAliases> aliases_;
    size_t aliasCount_ = 0;
    std::optional<size_t> current_;
    std::array<char, 4> carry_{};
    size_t carryLength_ = 0;
    std::array<ClipboardItem, maxItems> items_;
};

}  // namespace zaririrovi
