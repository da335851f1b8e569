/*
 * Drives the terminal's C interface from tests and takes the snapshot bytes apart independently. A
 * test feeds a terminal, gets its bytes from writeSnapshot, and then restores them with
 * restoreSnapshot or splits them with listRecords. withRecord rebuilds the bytes with one payload
 * exchanged and matching checksums, so that the payload itself is what gets tested. Both rely on a
 * 10-byte header followed by frames of tag, length and checksum, taking 2, 4 and 4 little-endian
 * bytes, each with its payload behind it.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "c-api/TerminalHandle.h"
#include "zaririrovi.h"

// Snapshots through the C interface: terminals fed with output, snapshots collected from the
// write callback, restores, and an independent lister of the records a snapshot holds.
namespace zaririrovi::testing {

using SnapshotBytes = std::vector<std::byte>;

// One record of a snapshot, framing and checksum already checked by the lister.
struct ListedRecord {
    uint16_t tag = 0;
    SnapshotBytes payload;
};

// CRC-32C bit by bit (Castagnoli, reflected), independent of the core's table-driven one.
inline uint32_t bitwiseCrc32c(uint32_t crc, std::span<const std::byte> bytes) {
    // Inverts nothing at the start or end, so calls can be chained: the caller seeds with
    // 0xFFFFFFFF, passes each result on, and inverts the last one.
    for (std::byte byte : bytes) {
        crc ^= static_cast<uint8_t>(byte);
        // 0u - 1 is all ones and 0u - 0 is zero, so the polynomial is applied just when the low
        // bit is set.
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0x82F63B78u & (0u - (crc & 1u)));
    }
    return crc;
}

inline uint32_t loadLe32(const std::byte* p) {
    uint32_t v = 0;
    // Goes from the highest byte down, whatever the host's byte order or the pointer's alignment:
    // 2C 01 00 00 gives 0x12C, or 300.
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(p[i]);
    return v;
}

// The records up to and including the end record. A failed check of the header, a frame or a
// checksum, bytes after the end record or no end record at all make `valid` false.
struct RecordList {
    bool valid = false;
    std::vector<ListedRecord> records;

    std::vector<uint16_t> tags() const {
        std::vector<uint16_t> out;
        for (const ListedRecord& r : records) out.push_back(r.tag);
        return out;
    }
};

inline RecordList listRecords(std::span<const std::byte> bytes) {
    RecordList list;
    static constexpr char magic[] = "TESSLSNP";
    if (bytes.size() < 10 || std::memcmp(bytes.data(), magic, 8) != 0 ||
        static_cast<uint8_t>(bytes[8]) != 1 || static_cast<uint8_t>(bytes[9]) != 0) {
        return list;
    }
    size_t at = 10;
    while (at + 10 <= bytes.size()) {
        const std::byte* frame = bytes.data() + at;
        const uint16_t tag = static_cast<uint16_t>(static_cast<uint8_t>(frame[0]) |
                                                   static_cast<uint8_t>(frame[1]) << 8);
        const uint32_t length = loadLe32(frame + 2);
        // The loop condition keeps the subtraction from going below zero, and comparing this way
        // round can't overflow on a huge length. Records read before a failure stay in the list,
        // with valid still false.
        if (bytes.size() - at - 10 < length) return list;
        // The checksum covers tag, length and payload but skips its own four bytes.
        uint32_t crc = bitwiseCrc32c(0xFFFFFFFF, bytes.subspan(at, 6));
        crc = bitwiseCrc32c(crc, bytes.subspan(at + 10, length));
        // The stored value is the inverted crc, so a match XORs to all ones.
        if ((crc ^ loadLe32(frame + 6)) != 0xFFFFFFFF) return list;
        list.records.push_back({tag, SnapshotBytes(frame + 10, frame + 10 + length)});
        at += 10 + length;
        if (tag == 6) {
            // Tag 6 ends the list, and the bytes have to end with it.
            list.valid = at == bytes.size();
            return list;
        }
    }
    return list;
}

// Re-frames a record payload in place of record index i (checksum recomputed).
inline SnapshotBytes withRecord(std::span<const std::byte> bytes, size_t index,
                                const SnapshotBytes& payload) {
    // Keeps the header as it is. Lengths are then taken from the frames as they stand, so bytes
    // has to be a well-formed snapshot. An index past the last record replaces nothing.
    SnapshotBytes out(bytes.begin(), bytes.begin() + 10);
    size_t at = 10;
    for (size_t i = 0; at + 10 <= bytes.size(); ++i) {
        const uint32_t length = loadLe32(bytes.data() + at + 2);
        SnapshotBytes body(bytes.begin() + at + 10, bytes.begin() + at + 10 + length);
        const uint16_t tag = static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) |
                                                   static_cast<uint8_t>(bytes[at + 1]) << 8);
        if (i == index) body = payload;
        SnapshotBytes head(10);
        head[0] = static_cast<std::byte>(tag & 0xFF);
        head[1] = static_cast<std::byte>(tag >> 8);
        const auto n = static_cast<uint32_t>(body.size());
        for (int k = 0; k < 4; ++k) head[2 + k] = static_cast<std::byte>(n >> (8 * k));
        // Needs the tag and the new length in place first. Each frame passes through here, so a
        // wrong checksum in another record is replaced too.
        uint32_t crc = bitwiseCrc32c(0xFFFFFFFF, std::span(head).first(6));
        crc = ~bitwiseCrc32c(crc, body);
        for (int k = 0; k < 4; ++k) head[6 + k] = static_cast<std::byte>(crc >> (8 * k));
        out.insert(out.end(), head.begin(), head.end());
        out.insert(out.end(), body.begin(), body.end());
        // Steps by the old length, since at walks the source and not the rebuilt bytes.
        at += 10 + length;
    }
    return out;
}

// Collects the chunks of a snapshot.
struct SnapshotCollector {
    SnapshotBytes bytes;
    std::vector<size_t> chunks;
    // The call on which the callback answers false (0: never).
    size_t refuseOnCall = 0;

    static bool take(void* userdata, const uint8_t* data, size_t length) {
        auto* self = static_cast<SnapshotCollector*>(userdata);
        // Recorded before the test, so calls are numbered from 1 and 0 can't match. The refused
        // chunk's length is listed, but its data isn't kept.
        self->chunks.push_back(length);
        if (self->refuseOnCall == self->chunks.size()) return false;
        const auto* p = reinterpret_cast<const std::byte*>(data);
        self->bytes.insert(self->bytes.end(), p, p + length);
        return true;
    }
};

inline SnapshotBytes writeSnapshot(TesseltTerminal terminal,
                                   TesseltResult expected = TESSELT_SUCCESS) {
    SnapshotCollector collector;
    // A non-fatal check, so the bytes collected so far come back even when the result isn't the
    // expected one.
    EXPECT_EQ(tesselt_terminal_write_snapshot(terminal, &SnapshotCollector::take, &collector),
              expected);
    return collector.bytes;
}

inline void feed(TesseltTerminal terminal, std::string_view bytes) {
    tesselt_terminal_vt_write(terminal, reinterpret_cast<const uint8_t*>(bytes.data()),
                              bytes.size());
}

// A scrollbackBytes of 0 leaves the terminal's own limit in place; it doesn't ask for a limit of
// zero. Freeing the terminal is up to the caller.
inline TesseltTerminal newTerminal(uint16_t cols, uint16_t rows, uint64_t scrollbackBytes = 0) {
    TesseltTerminal terminal = nullptr;
    EXPECT_EQ(tesselt_terminal_new(nullptr, &terminal, cols, rows), TESSELT_SUCCESS);
    if (scrollbackBytes != 0) {
        EXPECT_EQ(tesselt_terminal_set(terminal, TESSELT_OPT_MAX_SCROLLBACK_BYTES, &scrollbackBytes),
                  TESSELT_SUCCESS);
    }
    return terminal;
}

// An unset maxContinuation leaves the reader's own value alone, while the two flags are passed on
// whether true or false.
struct ReaderOptions {
    std::optional<uint64_t> maxContinuation;
    bool keepRecording = false;
    bool compressHistory = false;
};

// A restore through a fresh reader; the terminal (null on failure) belongs to the caller.
struct Restore {
    TesseltResult result = TESSELT_INVALID_VALUE;
    TesseltTerminal terminal = nullptr;
    uint64_t bytesRead = 0;
};

// The restore's result is handed back unchecked, so a test can expect failure. Options go in
// before the restore, and the byte count is fetched before the reader is freed.
inline Restore restoreSnapshot(std::span<const std::byte> bytes, const ReaderOptions& options = {},
                               const TesseltAllocator* allocator = nullptr) {
    Restore out;
    TesseltSnapshotReader reader = nullptr;
    EXPECT_EQ(tesselt_snapshot_reader_new(allocator, &reader,
                                          reinterpret_cast<const uint8_t*>(bytes.data()),
                                          bytes.size()),
              TESSELT_SUCCESS);
    if (options.maxContinuation) {
        EXPECT_EQ(tesselt_snapshot_reader_set(reader, TESSELT_SNAPSHOT_OPT_MAX_CONTINUATION,
                                              &*options.maxContinuation),
                  TESSELT_SUCCESS);
    }
    // Named copies, because the setter takes the address of a value.
    const bool keep = options.keepRecording, compress = options.compressHistory;
    EXPECT_EQ(tesselt_snapshot_reader_set(reader, TESSELT_SNAPSHOT_OPT_KEEP_RECORDING, &keep),
              TESSELT_SUCCESS);
    EXPECT_EQ(tesselt_snapshot_reader_set(reader, TESSELT_SNAPSHOT_OPT_COMPRESS_HISTORY, &compress),
              TESSELT_SUCCESS);
    out.result = tesselt_snapshot_reader_restore(reader, &out.terminal);
    (void)tesselt_snapshot_reader_get(reader, TESSELT_SNAPSHOT_DATA_BYTES_READ, &out.bytesRead);
    tesselt_snapshot_reader_free(reader);
    return out;
}

// Reaches past the C interface into the handle, and counts the pages of the primary screen alone.
inline size_t compressedPages(TesseltTerminal terminal) {
    size_t count = 0;
    for (PageNode* node = terminal->terminal.primary().pages().first(); node != nullptr;
         node = node->next) {
        count += node->isCompressed() ? 1 : 0;
    }
    return count;
}

}  // namespace zaririrovi::testing
