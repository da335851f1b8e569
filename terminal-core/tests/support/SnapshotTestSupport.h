#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "base/Allocator.h"
#include "base/ByteReader.h"
#include "snapshot/Crc32c.h"
#include "snapshot/PageRecordReader.h"
#include "snapshot/PageRecordWriter.h"
#include "snapshot/RecordHeader.h"
#include "snapshot/RecordWriter.h"
#include "snapshot/SnapshotInput.h"
#include "support/TestPage.h"

// Building snapshot bytes by hand and reading them back, in memory or as a trickling stream.
namespace zaririrovi::testing {

using Bytes = std::vector<std::byte>;

inline void appendBytes(Bytes& out, std::span<const std::byte> bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}

template <typename T>
void appendLe(Bytes& out, T value) {
    for (size_t i = 0; i < sizeof(T); ++i) {
        out.push_back(static_cast<std::byte>(static_cast<uint64_t>(value) >> (8 * i)));
    }
}

// A framed record with a correct checksum.
inline Bytes frame(uint16_t tag, std::span<const std::byte> payload) {
    RecordHeader header;
    header.tag = tag;
    header.length = static_cast<uint32_t>(payload.size());
    header.checksum = ~Crc32c::update(RecordHeader::checksumSeed(tag, header.length), payload);
    Bytes out;
    appendBytes(out, header.bytes());
    appendBytes(out, payload);
    return out;
}

// Collects what a record writer sends; can refuse writes.
class VectorSink final : public SnapshotSink {
public:
    Status write(std::span<const std::byte> bytes) noexcept override {
        if (refuse) return CoreError::writeFailed;
        appendBytes(bytes_, bytes);
        return Status::success();
    }
    Bytes bytes_;
    bool refuse = false;
};

// Hands out at most `chunk` bytes per read.
class TricklingReader final : public ByteReader {
public:
    TricklingReader(std::span<const std::byte> bytes, size_t chunk) : bytes_(bytes), chunk_(chunk) {}
    Result<size_t> read(std::span<std::byte> out) noexcept override {
        const size_t n = std::min({out.size(), bytes_.size(), chunk_});
        std::copy_n(bytes_.begin(), n, out.begin());
        bytes_ = bytes_.subspan(n);
        return n;
    }

private:
    std::span<const std::byte> bytes_;
    size_t chunk_;
};

// The input over some bytes: in memory, or streamed through a small buffer in small reads.
class InputOver {
public:
    InputOver(std::span<const std::byte> bytes, bool streamed)
        : trickle_(bytes, 7), buffer_(64),
          input_(streamed ? SnapshotInput(trickle_, buffer_) : SnapshotInput(bytes)) {}
    SnapshotInput& operator*() { return input_; }
    SnapshotInput* operator->() { return &input_; }

private:
    TricklingReader trickle_;
    std::vector<std::byte> buffer_;
    SnapshotInput input_;
};

// The page record of a page, framed.
inline Bytes pageRecord(const Page& page) {
    VectorSink sink;
    RecordWriter writer(sink, heapAllocator());
    Status written = PageRecordWriter::write(writer, page);
    EXPECT_TRUE(written.ok()) << errorName(written.error());
    return sink.bytes_;
}

// A page decoded from the first record of `bytes` into a fresh page of the record's capacity,
// and whether the decoder found prompt marks in it.
struct DecodedPage {
    Status status;
    std::unique_ptr<TestPage> page;
    bool promptMarks = false;
};

inline DecodedPage decodePage(std::span<const std::byte> bytes, bool streamed = false,
                              Allocator& allocator = heapAllocator()) {
    InputOver input(bytes, streamed);
    Result<RecordHeader> header = RecordHeader::readNext(*input);
    if (!header) return {header.error(), nullptr};
    PageRecordReader reader(allocator);
    if (Status opened = reader.open(*input, *header); !opened) return {opened, nullptr};
    auto page = std::make_unique<TestPage>(reader.capacity());
    Status decoded = reader.decodeInto(**page);
    return {decoded, std::move(page), reader.promptMarks()};
}

}  // namespace zaririrovi::testing
