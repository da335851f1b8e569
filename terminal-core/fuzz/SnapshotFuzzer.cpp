// Coverage-guided fuzzing of the snapshot reader: the input is a snapshot, restored through the
// C interface. A restored terminal must keep every page intact and, when it keeps recording,
// write a snapshot again; a damaged one is refused without a crash, a leak or memory out of
// proportion to its size. For most inputs the record checksums are made right first, so that
// mutations reach the record readers instead of stopping at the checksum.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "fuzz/PageChecks.h"
#include "snapshot/Crc32c.h"
#include "snapshot/RecordHeader.h"
#include "snapshot/SnapshotFormat.h"
#include "zaririrovi.h"

namespace {

bool discard(void*, const uint8_t*, size_t) { return true; }

uint32_t loadLe32(const std::byte* bytes) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[i]);
    return value;
}

// Rewrites the checksum of every whole record frame after the file header.
void fixChecksums(std::vector<std::byte>& bytes) {
    using zaririrovi::RecordHeader;
    size_t at = zaririrovi::SnapshotFileHeader::size;
    while (at + RecordHeader::size <= bytes.size()) {
        std::byte* frame = bytes.data() + at;
        const auto tag = static_cast<uint16_t>(static_cast<uint8_t>(frame[0]) |
                                               static_cast<uint8_t>(frame[1]) << 8);
        const uint32_t length = loadLe32(frame + 2);
        if (length > bytes.size() - at - RecordHeader::size) return;
        const uint32_t checksum = ~zaririrovi::Crc32c::update(
            RecordHeader::checksumSeed(tag, length), {frame + RecordHeader::size, length});
        for (int i = 0; i < 4; ++i) frame[6 + i] = static_cast<std::byte>(checksum >> (8 * i));
        at += RecordHeader::size + length;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto* first = reinterpret_cast<const std::byte*>(data);
    std::vector<std::byte> bytes(first, first + size);
    if (size % 8 != 0) fixChecksums(bytes);
    TesseltSnapshotReader reader = nullptr;
    if (tesselt_snapshot_reader_new(nullptr, &reader, reinterpret_cast<const uint8_t*>(bytes.data()),
                                    bytes.size()) != TESSELT_SUCCESS) {
        return 0;
    }
    // The reader's options follow from the input, so both ways of restoring are reached.
    const bool keepRecording = (size & 1) != 0;
    const bool compressHistory = (size & 2) != 0;
    tesselt_snapshot_reader_set(reader, TESSELT_SNAPSHOT_OPT_KEEP_RECORDING, &keepRecording);
    tesselt_snapshot_reader_set(reader, TESSELT_SNAPSHOT_OPT_COMPRESS_HISTORY, &compressHistory);
    TesseltTerminal term = nullptr;
    const TesseltResult restored = tesselt_snapshot_reader_restore(reader, &term);
    tesselt_snapshot_reader_free(reader);
    if (restored != TESSELT_SUCCESS) return 0;
    fuzz::checkPages(term);
    // Without recording, unfinished input cannot be captured, and the write is refused.
    const TesseltResult written = tesselt_terminal_write_snapshot(term, &discard, nullptr);
    if (keepRecording && written != TESSELT_SUCCESS) {
        std::fprintf(stderr, "a restored terminal could not write its snapshot\n");
        std::abort();
    }
    // The restored terminal goes on taking output.
    static const uint8_t output[] = "\x1b[2J\x1b[Hrestored\r\n\x1b[?1049h\x1b[?1049l";
    tesselt_terminal_vt_write(term, output, sizeof output - 1);
    fuzz::checkPages(term);
    tesselt_terminal_free(term);
    return 0;
}
