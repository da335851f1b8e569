/*
 * Collects base64 text that may be cut anywhere and decodes it into one growing buffer, where an
 * entry owns a start and a length. addChunk picks the entry for the MIME type, joins carried
 * characters with new text and hands whole groups to decodeGroups, which validates them, makes
 * room through grow and only then advances length_. At most one entry is open, and closeEntry
 * fixes its length when the type changes or the write ends. finish builds views into the buffer,
 * so it has to follow the last chunk: a later grow would move the bytes.
 */
#include "stream/PendingClipboardWrite.h"

#include <cstring>

#include "base/Base64.h"

namespace zaririrovi {
namespace {

bool isBase64Letter(char c) noexcept {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           c == '+' || c == '/';
}

// Whether c may stand at position (0-3) of a group whose earlier characters are `before`:
// '=' only in the last two places, and after a '=' only another '='.
bool fitsGroup(char c, size_t position, const char* before) noexcept {
    if (position > 0 && before[position - 1] == '=') return c == '=';
    if (c == '=') return position >= 2;
    return isBase64Letter(c);
}

}  // namespace

PendingClipboardWrite::~PendingClipboardWrite() { allocator_.deallocateArray(data_, capacity_); }

bool PendingClipboardWrite::grow(size_t extra) noexcept {
    if (extra <= capacity_ - length_) return true;
    size_t capacity = capacity_ < 4096 ? 4096 : capacity_;
    while (capacity < length_ + extra) capacity *= 2;
    // Doubling is cut back to the size limit when the request itself fits under it. With a limit
    // of 5000, 4000 bytes held and 200 more wanted, 4096 doubles to 8192 and is then reduced to
    // 5000.
    if (capacity > sizeLimit_ && length_ + extra <= sizeLimit_) {
        capacity = static_cast<size_t>(sizeLimit_);
    }
    uint8_t* grown = allocator_.allocateArray<uint8_t>(capacity);
    if (grown == nullptr) return false;
    if (length_ != 0) std::memcpy(grown, data_, length_);
    allocator_.deallocateArray(data_, capacity_);
    data_ = grown;
    capacity_ = capacity;
    return true;
}

void PendingClipboardWrite::closeEntry() noexcept {
    if (!current_) return;
    entries_[*current_].length = length_ - entries_[*current_].start;
    current_.reset();
}

PendingClipboardWrite::ChunkResult PendingClipboardWrite::decodeGroups(std::string_view groups,
                                                                       bool endsPayload) noexcept {
    if (groups.empty()) return ChunkResult::ok;
    size_t pads = 0;
    // Callers pass a multiple of four characters, so a non-empty view has at least four and the
    // look at the second last is in range.
    if (groups.back() == '=') pads = groups[groups.size() - 2] == '=' ? 2 : 1;
    if (pads != 0 && !endsPayload) return ChunkResult::invalid;
    for (size_t i = 0; i < groups.size(); ++i) {
        // The last `pads` places must be '=' and the others letters. "TQ==" has two pads, so
        // places 2 and 3 are pad places, and the group yields 3 - 2 = 1 byte.
        const bool padPlace = i + pads >= groups.size();
        if (padPlace ? groups[i] != '=' : !isBase64Letter(groups[i])) return ChunkResult::invalid;
    }
    const size_t bytes = groups.size() / 4 * 3 - pads;
    // length_ never passes sizeLimit_, so this subtraction cannot wrap.
    if (bytes > sizeLimit_ - length_) return ChunkResult::tooBig;
    // Room is made for the padded places too, up to two bytes more than are kept.
    if (!grow(groups.size() / 4 * 3)) return ChunkResult::outOfMemory;
    const ptrdiff_t decoded = simd_base64_decode(groups.data(), groups.size(), data_ + length_,
                                                 Base64Whitespace::refuse);
    if (decoded < 0 || static_cast<size_t>(decoded) != bytes) return ChunkResult::invalid;
    length_ += bytes;
    return ChunkResult::ok;
}

PendingClipboardWrite::ChunkResult PendingClipboardWrite::addChunk(
    std::string_view mime, std::string_view payload) noexcept {
    if (current_ && entries_[*current_].view() != mime) {
        // A group cannot span two types, so a change of type is refused while characters are
        // carried.
        if (carryLength_ != 0) return ChunkResult::invalid;
        closeEntry();
    }
    if (!current_) {
        size_t index = 0;
        while (index < entryCount_ && entries_[index].view() != mime) ++index;
        if (index == entryCount_) {
            if (entryCount_ == maxEntries) return ChunkResult::tooManyTypes;
            mime.copy(entries_[index].mime.data(), mime.size());
            entries_[index].mimeLength = mime.size();
            ++entryCount_;
        }
        // The abandoned bytes stay in the buffer and still count toward the size limit.
        entries_[index].start = length_;  // earlier bytes of a repeated type are abandoned
        current_ = index;
    }
    size_t i = 0;
    // Completes the group begun by an earlier chunk. With "TW" carried and "FuTWFuT" arriving,
    // "Fu" fills the carry, the next four characters decode directly and the last "T" is carried
    // on.
    while (carryLength_ != 0 && carryLength_ < 4 && i < payload.size()) {
        if (!fitsGroup(payload[i], carryLength_, carry_.data())) return ChunkResult::invalid;
        carry_[carryLength_++] = payload[i++];
    }
    if (carryLength_ == 4) {
        carryLength_ = 0;
        const ChunkResult r =
            decodeGroups(std::string_view(carry_.data(), 4), i == payload.size());
        if (r != ChunkResult::ok) return r;
    }
    const size_t whole = (payload.size() - i) / 4 * 4;
    // A carry that is still open here means the payload ran out while filling it, so i is at the
    // end and the loop below has nothing to do.
    if (carryLength_ == 0) {
        const ChunkResult r =
            decodeGroups(payload.substr(i, whole), i + whole == payload.size());
        if (r != ChunkResult::ok) return r;
        i += whole;
    }
    for (; i < payload.size(); ++i) {
        if (!fitsGroup(payload[i], carryLength_, carry_.data())) {
            return ChunkResult::invalid;
        }
        carry_[carryLength_++] = payload[i];
    }
    return ChunkResult::ok;
}

bool PendingClipboardWrite::addAlias(std::string_view alias, std::string_view target) noexcept {
    if (alias.size() > kittyClipboardMimeLimit) return true;
    size_t index = 0;
    while (index < aliasCount_ &&
           std::string_view(aliases_[index].mime.data(), aliases_[index].mimeLength) != alias) {
        ++index;
    }
    if (index == aliasCount_) {
        if (aliasCount_ == maxAliases) return false;
        alias.copy(aliases_[index].mime.data(), alias.size());
        aliases_[index].mimeLength = alias.size();
        ++aliasCount_;
    }
    // The target is stored by name and looked up in finish, so an alias may arrive before the data
    // it points to.
    target.copy(aliases_[index].target.data(), target.size());
    aliases_[index].targetLength = target.size();
    return true;
}

std::optional<std::span<const ClipboardItem>> PendingClipboardWrite::finish() noexcept {
    if (carryLength_ != 0) return std::nullopt;
    closeEntry();
    size_t count = 0;
    auto dataOf = [&](const Entry& e) {
        return std::string_view(reinterpret_cast<const char*>(data_) + e.start, e.length);
    };
    for (size_t i = 0; i < entryCount_; ++i) {
        items_[count++] = ClipboardItem{entries_[i].view(), dataOf(entries_[i])};
    }
    for (size_t a = 0; a < aliasCount_; ++a) {
        const std::string_view alias(aliases_[a].mime.data(), aliases_[a].mimeLength);
        const std::string_view target(aliases_[a].target.data(), aliases_[a].targetLength);
        const Entry* entry = nullptr;
        // Targets are sought among the written entries, not the items, so aliases do not chain.
        // With a and b written, alias a to b and then c to a, c still gets the data written for a.
        for (size_t i = 0; i < entryCount_ && entry == nullptr; ++i) {
            if (entries_[i].view() == target) entry = &entries_[i];
        }
        if (entry == nullptr) continue;
        size_t item = 0;
        while (item < count && items_[item].mimeType != alias) ++item;
        // An alias named like an existing item takes over that item's data. Otherwise the new slot
        // is the old count, which is what `item` holds.
        if (item == count) items_[count++].mimeType = alias;
        items_[item].data = dataOf(*entry);
    }
    return std::span<const ClipboardItem>(items_.data(), count);
}

}  // namespace zaririrovi
