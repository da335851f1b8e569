/*
 * Checks the framing that snapshot records share: a file header, then records of tag, length,
 * checksum and payload. readRecord shows the order of calls on the reading side:
 * RecordHeader::readNext, a RecordPayloadReader over that header, the whole payload, then finish.
 * The parameterized tests run on both an in-memory and a streamed input, and the RecordWriter
 * tests check the bytes that reach the sink and what is dropped on failure.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string_view>

#include "snapshot/RecordPayloadReader.h"
#include "support/SnapshotTestSupport.h"

namespace zaririrovi {
namespace {

using namespace testing;

Bytes text(std::string_view s) {
    return Bytes(reinterpret_cast<const std::byte*>(s.data()),
                 reinterpret_cast<const std::byte*>(s.data()) + s.size());
}

Bytes fileHeader() {
    const auto header = SnapshotFileHeader::bytes();
    return Bytes(header.begin(), header.end());
}

Status readHeader(const Bytes& bytes, bool streamed) {
    InputOver input(bytes, streamed);
    return SnapshotFileHeader::read(*input);
}

// The tag of the next known record and its whole payload read and finished.
struct ReadRecord {
    Status status;
    uint16_t tag = 0;
    Bytes payload;
};

// readNext passes over unknown tags by itself, so the header it returns has a known one. finish
// must come last, as it fails while payload bytes are unread. A failure before it gives tag 0 and
// an empty payload.
ReadRecord readRecord(SnapshotInput& input) {
    Result<RecordHeader> header = RecordHeader::readNext(input);
    if (!header) return {header.error(), 0, {}};
    RecordPayloadReader reader(input, *header);
    Bytes payload(header->length);
    if (Status read = reader.readExact(payload); !read) return {read, 0, {}};
    return {reader.finish(), header->tag, payload};
}

class Framing : public ::testing::TestWithParam<bool> {
protected:
    bool streamed() const { return GetParam(); }
};

// The short inputs show the order: 7 bytes end inside the magic, 9 bytes with a wrong magic fail
// on the magic although the version is cut too, and 9 with the right magic end inside the two-byte
// version.
TEST_P(Framing, FileHeaderIsCheckedInOrder) {
    EXPECT_TRUE(readHeader(fileHeader(), streamed()).ok());
    EXPECT_EQ(fileHeader(), (Bytes{std::byte{'T'}, std::byte{'E'}, std::byte{'S'},
                                   std::byte{'S'}, std::byte{'L'}, std::byte{'S'},
                                   std::byte{'N'}, std::byte{'P'}, std::byte{1}, std::byte{0}}));
    EXPECT_EQ(readHeader(text("TESSLSN"), streamed()), Status(CoreError::endOfStream));
    EXPECT_EQ(readHeader(text("TESSLSNQ\x01"), streamed()), Status(CoreError::invalidMagic));
    EXPECT_EQ(readHeader(text("TESSLSNP\x01"), streamed()), Status(CoreError::endOfStream));
    Bytes version2 = fileHeader();
    version2[8] = std::byte{2};
    EXPECT_EQ(readHeader(version2, streamed()), Status(CoreError::unsupportedVersion));
}

TEST_P(Framing, UnknownRecordsAreSkippedButChecked) {
    const Bytes payload = text("unknown payload");
    Bytes stream;
    // Three unknown records stand before the first known one, so a single readNext has to pass
    // them all.
    for (uint16_t unknownTag : {uint16_t{0}, uint16_t{11}, uint16_t{0xFFFF}}) {
        appendBytes(stream, frame(unknownTag, payload));
    }
    appendBytes(stream, frame(5, {}));
    appendBytes(stream, frame(3, text("page")));
    {
        InputOver input(stream, streamed());
        ReadRecord first = readRecord(*input);
        ASSERT_TRUE(first.status.ok()) << errorName(first.status.error());
        EXPECT_EQ(first.tag, 5);
        ReadRecord second = readRecord(*input);
        ASSERT_TRUE(second.status.ok());
        EXPECT_EQ(second.tag, 3);
        EXPECT_EQ(second.payload, text("page"));
        EXPECT_EQ(input->position(), stream.size());
        EXPECT_EQ(RecordHeader::readNext(*input).error(), CoreError::endOfStream);
    }
    // One payload byte of the unknown record changed.
    Bytes damaged = stream;
    // This payload is never handed to a caller, yet readNext still has to compare it with its
    // checksum.
    damaged[RecordHeader::size + 3] ^= std::byte{0x20};
    InputOver input(damaged, streamed());
    EXPECT_EQ(RecordHeader::readNext(*input).error(), CoreError::invalidChecksum);
}

TEST_P(Framing, DamagedFramesAreRefusedWithTheirError) {
    const Bytes record = frame(7, text("pending bytes"));
    struct Case {
        const char* what;
        size_t offset;
        std::byte xorWith;
        CoreError expected;
    };
    for (const Case& c : {
             // The tag is at offset 0, the length at 2, the checksum at 6 and the payload at 10.
             // Tag 7 becomes 11 or 6, so the checksum must cover the tag as well. Length 13
             // becomes 12, or grows by 0x100000 and runs past the input.
             Case{"payload byte", 12, std::byte{1}, CoreError::invalidChecksum},
             Case{"checksum byte", 6, std::byte{1}, CoreError::invalidChecksum},
             Case{"tag to an unknown one", 0, std::byte{0x0C}, CoreError::invalidChecksum},
             Case{"tag to another known one", 0, std::byte{0x01}, CoreError::invalidChecksum},
             Case{"length one less", 2, std::byte{0x01}, CoreError::invalidChecksum},
             Case{"length beyond the input", 4, std::byte{0x10}, CoreError::endOfStream},
         }) {
        Bytes damaged = record;
        damaged[c.offset] ^= c.xorWith;
        InputOver input(damaged, streamed());
        ReadRecord read = readRecord(*input);
        EXPECT_EQ(read.status, Status(c.expected)) << c.what;
    }
}

TEST_P(Framing, AConsumerThatStopsEarlyCannotFinish) {
    const Bytes record = frame(6, text("xy"));
    InputOver input(record, streamed());
    Result<RecordHeader> header = RecordHeader::readNext(*input);
    ASSERT_TRUE(header.ok());
    RecordPayloadReader reader(*input, *header);
    std::byte one{};
    ASSERT_TRUE(reader.readExact({&one, 1}).ok());
    EXPECT_EQ(reader.remaining(), 1u);
    // One of two bytes is unread, so finish refuses, and skip stays bounded by the single byte
    // left.
    EXPECT_EQ(reader.finish(), Status(CoreError::payloadNotExhausted));
    EXPECT_EQ(reader.skip(2), Status(CoreError::endOfStream));
}

TEST_P(Framing, ASliceLeavesTheInputAtThePayloadUntilFinished) {
    Bytes stream = frame(2, text("abc"));
    appendBytes(stream, frame(6, {}));
    InputOver input(stream, streamed());
    Result<RecordHeader> header = RecordHeader::readNext(*input);
    ASSERT_TRUE(header.ok());
    RecordPayloadReader reader(*input, *header);
    ASSERT_TRUE(reader.skip(3).ok());
    ASSERT_TRUE(reader.finish().ok());
    // finish must not consume anything past the payload, or the next readNext would start inside
    // the following header.
    EXPECT_EQ(input->position(), RecordHeader::size + 3);
    Result<RecordHeader> next = RecordHeader::readNext(*input);
    ASSERT_TRUE(next.ok());
    EXPECT_TRUE(next->is(RecordTag::end));
}

INSTANTIATE_TEST_SUITE_P(InMemoryAndStreamed, Framing, ::testing::Bool());

TEST(RecordWriter, FramesWhatReadersAccept) {
    VectorSink sink;
    RecordWriter writer(sink, heapAllocator());
    ASSERT_TRUE(writer.writeFileHeader().ok());
    writer.open(RecordTag::continuation);
    ASSERT_TRUE(writer.payload().append(text("\x1b[3")).ok());
    ASSERT_TRUE(writer.finishRecord().ok());
    EXPECT_FALSE(writer.isOpen());
    Bytes expected = fileHeader();
    // Tag 7 is the number behind RecordTag::continuation.
    appendBytes(expected, frame(7, text("\x1b[3")));
    EXPECT_EQ(sink.bytes_, expected);
}

// The limit of 4 bytes is enforced by finishRecord, not by append: five bytes are taken in, then
// dropped with nothing sent.
TEST(RecordWriter, APayloadAboveTheLimitIsDroppedWhole) {
    VectorSink sink;
    RecordWriter writer(sink, heapAllocator(), 4);
    writer.open(RecordTag::continuation);
    ASSERT_TRUE(writer.payload().append(text("12345")).ok());
    EXPECT_EQ(writer.finishRecord(), Status(CoreError::payloadTooLarge));
    EXPECT_FALSE(writer.isOpen());
    EXPECT_EQ(writer.payload().size(), 0u);
    EXPECT_TRUE(sink.bytes_.empty());

    // The same writer can be opened again after the drop. Exactly 4 bytes pass the limit, as the
    // error shows: it comes from the refusing sink and is not payloadTooLarge.
    writer.open(RecordTag::continuation);
    ASSERT_TRUE(writer.payload().append(text("1234")).ok());
    sink.refuse = true;
    EXPECT_EQ(writer.finishRecord(), Status(CoreError::writeFailed));
    EXPECT_FALSE(writer.isOpen());
}

}  // namespace
}  // namespace zaririrovi
