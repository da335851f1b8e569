// Transmission through the byte stream: replies, quiet levels, ids, chunks, compression, PNG.
#include <gtest/gtest.h>

#include "support/KittyTestSupport.h"
#include "support/LogCapture.h"

namespace zaririrovi {
namespace {

using testing::ApcTerminal;
using testing::base64;
using testing::kittyReply;
using testing::samplePixels;

// Sends image data inside the commands themselves and checks the replies, the stored result and
// the log. The send helper encodes the payload, feeds one command to the terminal and returns the
// answer; an empty string means that the terminal stayed silent. The file and shared-memory
// options are left untouched here, so those media answer "unsupported medium". State carries over
// between sends, and the tests use this for chunks, numbered images and re-transmission.
class KittyTransmitTest : public ::testing::Test {
protected:
    // Payloads are given as raw bytes and encoded here, so "AAA" is three bytes, one RGB pixel.
    // With an empty payload the semicolon is left out too.
    std::string send(std::string_view keys, std::string_view payload = {}) {
        t.apc("G" + std::string(keys) + (payload.empty() ? "" : ";" + base64(payload)));
        return t.takeReplies();
    }
    ImageStorage& storage() { return t.core().screen().images(); }

    ApcTerminal t;
};

TEST_F(KittyTransmitTest, RepliesOfTheProtocol) {
    const std::string rgb4 = samplePixels(2, 2, 3);
    struct Step {
        std::string keys;
        std::string payload;
        std::string reply;
    };
    // One terminal runs all rows in order. q=1 hides OK but still lets errors through, q=2 hides
    // both, and a command with neither id nor number gets no reply. Image 9 is first stored with
    // 12 bytes (2 x 2 x 3) and then sent again with 11; that failure removes it, which the checks
    // after the loop rely on.
    const Step steps[] = {
        {"a=q,i=5,s=1,v=1,f=24", "AAA", kittyReply("i=5", "OK")},
        {"a=q,i=5,s=1,v=1,f=24,q=1", "AAA", ""},
        {"a=q,i=5,s=2,v=1,f=24,q=1", "AAA", kittyReply("i=5", "EINVAL: invalid data")},
        {"a=q,i=5,s=2,v=1,f=24,q=2", "AAA", ""},
        {"a=q,s=1,v=1", "AAAA", ""},
        {"i=1,I=2,a=p", "", kittyReply("i=1,I=2", "EINVAL: image ID and number are mutually exclusive")},
        {"a=p,I=3", "", kittyReply("I=3", "ENOENT: image not found")},
        {"i=9,f=24,s=2,v=2", rgb4, kittyReply("i=9", "OK")},
        {"i=9,f=24,s=2,v=2", rgb4.substr(0, 11), kittyReply("i=9", "EINVAL: invalid data")},
        {"i=9,s=10001,v=1", "AAAA", kittyReply("i=9", "EINVAL: dimensions too large")},
        {"i=9,v=1", "AAAA", kittyReply("i=9", "EINVAL: dimensions required")},
        {"i=9,f=16,s=1,v=1", "AAAA", kittyReply("i=9", "EINVAL: unsupported format")},
        {"i=9,f=100", "not a png", kittyReply("i=9", "EINVAL: invalid data")},
        {"i=9,f=100,t=f", "/tmp/x.png", kittyReply("i=9", "EINVAL: unsupported medium")},
        {"i=9,t=s", "/name", kittyReply("i=9", "EINVAL: unsupported medium")},
        {"i=9,t=t", "/tmp/tty-graphics-protocol-x", kittyReply("i=9", "EINVAL: unsupported medium")},
        {"i=9,s=1,v=1,o=z", "not zlib", kittyReply("i=9", "EINVAL: decompression failed")},
        {"a=d,d=a", "", ""},
        {"i=4,s=1,v=1,p=7,a=T", "ABCD", kittyReply("i=4,p=7", "OK")},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.keys);
        EXPECT_EQ(send(step.keys, step.payload), step.reply);
    }
    ASSERT_NE(storage().findImage(4), nullptr);
    EXPECT_EQ(storage().findImage(5), nullptr);  // a query stores nothing
    EXPECT_EQ(storage().findImage(9), nullptr);  // gone with the failed re-transmission
}

TEST_F(KittyTransmitTest, UnexpectedLengthIsLogged) {
    testing::LogCapture log;
    send("i=9,f=24,s=2,v=2", samplePixels(2, 2, 3).substr(0, 11));
    EXPECT_TRUE(log.has("default",
                        "unexpected length image id=9 width=2 height=2 bpp=3 expected_len=12 actual_len=11"));
    EXPECT_TRUE(log.has("kitty_gfx", "erroneous kitty graphics response: EINVAL: invalid data"));
    log.clear();
    // Without an id there is no reply, so the log is the one place where this failure shows. The
    // id in the message is the one the terminal assigned itself.
    send("f=24,s=2,v=2", "x");
    EXPECT_TRUE(log.has("default",
                        "unexpected length image id=2147483647 width=2 height=2 bpp=3 expected_len=12 actual_len=1"));
}

TEST_F(KittyTransmitTest, StoredPixelsAndIds) {
    const std::string rgba = samplePixels(3, 2, 4);
    EXPECT_EQ(send("f=32,s=3,v=2", rgba), "");  // implicit id: no reply
    EXPECT_EQ(send("a=T,f=32,s=3,v=2", rgba), "");
    // Images sent without an id are numbered from 2147483647 upwards. The next value no longer
    // fits a signed 32-bit int, so ids have to be handled as unsigned.
    const KittyImage* first = storage().findImage(2147483647u);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(storage().findImage(2147483648u), nullptr);
    // Both commands stored an image, but a=T also displays it, which makes one placement.
    EXPECT_EQ(storage().placementCount(), 1u);
    EXPECT_EQ(testing::pixelsOf(*first), rgba);
    EXPECT_EQ(first->format, static_cast<uint32_t>(TransmissionFormat::rgba));

    // A number does not name one fixed image: each transmission with I=3 creates a new image with
    // a fresh low id, and the reply reports that id.
    EXPECT_EQ(send("I=3,f=32,s=3,v=2", rgba), kittyReply("i=1,I=3", "OK"));
    EXPECT_EQ(send("I=3,f=32,s=3,v=2", rgba), kittyReply("i=2,I=3", "OK"));
    EXPECT_EQ(send("a=p,I=3"), kittyReply("i=2,I=3", "OK"));  // the latest of that number
    // Four images of 3 x 2 x 4 = 24 bytes, 96 in all. Displaying one adds no bytes.
    EXPECT_EQ(storage().totalBytes(), 4u * rgba.size());
}

TEST_F(KittyTransmitTest, ChunkedTransmission) {
    const std::string rgba = samplePixels(4, 4, 4);
    // The 64 bytes are split into 30, 15 and 19, so pixels are cut in two at the chunk borders.
    // The parts must be joined before they are read as pixels. The reply comes with the last chunk
    // and uses the id from the first.
    EXPECT_EQ(send("i=5,s=4,v=4,m=1", rgba.substr(0, 30)), "");
    EXPECT_EQ(send("m=1,s=99,v=99,f=24", rgba.substr(30, 15)), "");  // later keys ignored
    EXPECT_EQ(send("m=0", rgba.substr(45)), kittyReply("i=5", "OK"));
    ASSERT_NE(storage().findImage(5), nullptr);
    EXPECT_EQ(testing::pixelsOf(*storage().findImage(5)), rgba);

    // A non-direct command in the middle discards the partial image; a delete does too.
    EXPECT_EQ(send("i=6,s=4,v=4,m=1", rgba.substr(0, 30)), "");
    EXPECT_EQ(send("i=7,t=f", "/nowhere"), kittyReply("i=7", "EINVAL: unsupported medium"));
    // No partial image may be left; otherwise the next chunk would be added to old data.
    EXPECT_EQ(storage().loadingImage(), nullptr);
    EXPECT_EQ(send("i=6,s=4,v=4,m=1", rgba.substr(0, 30)), "");
    EXPECT_EQ(send("a=d"), "");
    EXPECT_EQ(storage().loadingImage(), nullptr);

    // The quiet level of a later chunk holds for the rest.
    EXPECT_EQ(send("i=8,s=4,v=4,m=1", rgba.substr(0, 30)), "");
    // Sets q=1 in the middle chunk. The last one carries no q and its OK is still held back, so
    // the stored image is the sign of success.
    EXPECT_EQ(send("m=1,q=1", rgba.substr(30, 10)), "");
    EXPECT_EQ(send("m=0", rgba.substr(40)), "");
    EXPECT_NE(storage().findImage(8), nullptr);
}

TEST_F(KittyTransmitTest, ZlibCompressedPayloads) {
    testing::LogCapture log;
    const std::string rgba = samplePixels(16, 8, 4);
    const std::string packed = testing::zlibCompress(rgba);
    EXPECT_EQ(send("i=1,s=16,v=8,o=z", packed), kittyReply("i=1", "OK"));
    EXPECT_EQ(testing::pixelsOf(*storage().findImage(1)), rgba);
    // One byte after the end of the stream is an error, even though the pixels before it are
    // complete.
    EXPECT_EQ(send("i=2,s=16,v=8,o=z", packed + "x"), kittyReply("i=2", "EINVAL: decompression failed"));
    log.clear();
    // The last 4 bytes of a zlib stream are its checksum, so cutting 5 also takes a byte of the
    // compressed data. The decoder runs out of input, which the log reports as a short read.
    EXPECT_EQ(send("i=3,s=16,v=8,o=z", packed.substr(0, packed.size() - 5)),
              kittyReply("i=3", "EINVAL: decompression failed"));
    EXPECT_TRUE(log.has("wuffs_zlib", "decode err=base: short read")) << ::testing::PrintToString(log.lines);
    // A larger stream inflates in one block of the expected size.
    const std::string big = samplePixels(200, 100, 4);
    EXPECT_EQ(send("i=4,s=200,v=100,o=z,f=32", testing::zlibCompress(big)), kittyReply("i=4", "OK"));
}

TEST_F(KittyTransmitTest, PngImages) {
    const std::string rgba = samplePixels(9, 7, 4);
    const std::string png = testing::encodePng(rgba, 9, 7);
    // No s or v is sent: width and height come from the PNG itself.
    EXPECT_EQ(send("i=1,f=100", png), kittyReply("i=1", "OK"));
    const KittyImage* image = storage().findImage(1);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 9u);
    EXPECT_EQ(image->height, 7u);
    EXPECT_EQ(testing::pixelsOf(*image), rgba);
    // Two layers: the zlib stream is inflated first and the result is then decoded as a PNG.
    EXPECT_EQ(send("i=2,f=100,o=z", testing::zlibCompress(png)), kittyReply("i=2", "OK"));
    EXPECT_EQ(send("i=3,f=100", png.substr(0, png.size() / 2)), kittyReply("i=3", "EINVAL: invalid data"));
    // A header claiming 20,000 pixels a side is refused before any pixel memory is taken.
    std::string huge = png;
    // Bytes 16 to 19 hold the width, after 8 bytes of signature, 4 of chunk length and 4 of chunk
    // type. It is stored high byte first, and 0x4E20 is 20,000.
    huge[16] = 0, huge[17] = 0, huge[18] = 0x4E, huge[19] = 0x20;
    EXPECT_NE(send("i=4,f=100", huge).find("EINVAL"), std::string::npos);
}

TEST_F(KittyTransmitTest, OffCancelledAndRetransmitted) {
    const std::string rgba = samplePixels(1, 1, 4);
    // A limit of 0 turns images off: the command is neither answered nor stored.
    t.setU64(TESSELT_OPT_IMAGE_STORAGE_LIMIT, 0);
    EXPECT_EQ(send("i=1,s=1,v=1", rgba), "");
    EXPECT_EQ(storage().imageCount(), 0u);
    t.setU64(TESSELT_OPT_IMAGE_STORAGE_LIMIT, 10'000'000);
    // Byte 0x18 (CAN) comes where the terminator would be and cancels the sequence, so a complete
    // and valid command has no effect.
    t.write("\x1b_Gi=1,s=1,v=1;" + base64(rgba) + "\x18");
    EXPECT_EQ(t.takeReplies(), "");
    EXPECT_EQ(storage().imageCount(), 0u);

    EXPECT_EQ(send("i=7,s=1,v=1,a=T", rgba), kittyReply("i=7", "OK"));
    EXPECT_EQ(send("i=7,s=1,v=1,a=p,p=2"), kittyReply("i=7,p=2", "OK"));
    EXPECT_EQ(storage().placementCount(), 2u);
    // 2 x 1 pixels need 8 bytes and 4 are sent. The failure takes the old image 7 with it, along
    // with both placements and its share of the byte count, so no placement is left pointing at a
    // missing image.
    EXPECT_EQ(send("i=7,s=2,v=1", rgba), kittyReply("i=7", "EINVAL: invalid data"));
    EXPECT_EQ(storage().placementCount(), 0u);
    EXPECT_EQ(storage().imageCount(), 0u);
    EXPECT_EQ(storage().totalBytes(), 0u);
}

}  // namespace
}  // namespace zaririrovi
