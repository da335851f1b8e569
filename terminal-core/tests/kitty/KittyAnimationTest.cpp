// Animation frames, control, composition and frame deletion through the byte stream.
#include <gtest/gtest.h>

#include <cmath>

#include "kitty/FramePixels.h"
#include "support/KittyTestSupport.h"

namespace zaririrovi {
namespace {

using testing::ApcTerminal;
using testing::base64;
using testing::kittyReply;

// Drives kitty animation commands through a terminal, checking the reply to each command and then
// the stored image behind it. Frame numbers in commands start at 1 with the root image, while
// frames->items holds only the added frames, so frame 2 is items[0]. The steps within a test build
// on each other: later ones rely on frames, gaps and pixels left by earlier ones. The last test
// leaves the terminal out and checks the pixel blending alone.
std::string solid(uint32_t w, uint32_t h, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    std::string out;
    for (uint32_t i = 0; i < w * h; ++i) {
        out += static_cast<char>(r), out += static_cast<char>(g), out += static_cast<char>(b);
        out += static_cast<char>(a);
    }
    return out;
}

class KittyAnimationTest : public ::testing::Test {
protected:
    // The payload is base64-encoded after a semicolon, which is dropped when there is none. Taking
    // the replies on every call means the result belongs to this command alone.
    std::string send(std::string_view keys, std::string_view payload = {}) {
        t.apc("G" + std::string(keys) + (payload.empty() ? "" : ";" + base64(payload)));
        return t.takeReplies();
    }
    ImageStorage& storage() { return t.core().screen().images(); }
    // Dereferences the lookup directly, so the id must exist. Tests that expect an image to be
    // gone call findImage instead.
    KittyImage& image(uint32_t id) { return *storage().findImage(id); }
    // Pixel (x, y) of frame n of a 10-wide image.
    std::string pixel(uint32_t id, uint32_t n, uint32_t x, uint32_t y) {
        const std::byte* data = image(id).frameData(n);
        // Counts 4 bytes a pixel, so it fits only rgba data: pixel (9, 9) of a 10-wide image
        // starts at (90 + 9) * 4 = 396. The row length comes from the image, so wider images work
        // too.
        return std::string(reinterpret_cast<const char*>(data) + (y * image(id).width + x) * 4, 4);
    }

    ApcTerminal t;
};

TEST_F(KittyAnimationTest, FramesOfAnRgbImage) {
    // The root arrives as rgb, 10 x 10 x 3 = 300 bytes. Adding a frame converts it to rgba, which
    // makes 400 bytes each for root and frame.
    ASSERT_EQ(send("i=1,f=24,s=10,v=10", std::string(300, '\x10')), kittyReply("i=1", "OK"));
    EXPECT_EQ(storage().totalBytes(), 300u);
    EXPECT_EQ(send("a=f,i=1,s=2,v=2", solid(2, 2, 1, 2, 3, 255)), kittyReply("i=1,r=2", "OK"));
    EXPECT_EQ(image(1).format, static_cast<uint32_t>(TransmissionFormat::rgba));
    EXPECT_EQ(storage().totalBytes(), 800u);  // root as rgba and one frame
    // No z was sent, so this is the default gap.
    EXPECT_EQ(image(1).frames->items[0].gap, 40u);
    EXPECT_EQ(pixel(1, 2, 0, 0), solid(1, 1, 1, 2, 3, 255));
    EXPECT_EQ(pixel(1, 2, 2, 0), solid(1, 1, 0, 0, 0, 0));  // transparent canvas

    // r of 0 or beyond the last frame + 1 appends; gaps: z -1 gives 0.
    EXPECT_EQ(send("a=f,i=1,r=9,z=-1,s=1,v=1", solid(1, 1, 9, 9, 9, 255)), kittyReply("i=1,r=3", "OK"));
    EXPECT_EQ(image(1).frames->items[1].gap, 0u);
    // Background colour and clipping at (8, 8).
    EXPECT_EQ(send("a=f,i=1,x=8,y=8,Y=4278190335,s=5,v=5", solid(5, 5, 0, 0, 255, 255)),
              kittyReply("i=1,r=4", "OK"));
    EXPECT_EQ(pixel(1, 4, 0, 0), solid(1, 1, 255, 0, 0, 255));
    EXPECT_EQ(pixel(1, 4, 9, 9), solid(1, 1, 0, 0, 255, 255));
    // Editing frame 2 in place; z 0 keeps its gap.
    EXPECT_EQ(send("a=f,i=1,r=2,x=5,y=5,s=1,v=1", solid(1, 1, 7, 7, 7, 255)), kittyReply("i=1,r=2", "OK"));
    EXPECT_EQ(pixel(1, 2, 5, 5), solid(1, 1, 7, 7, 7, 255));
    EXPECT_EQ(image(1).frames->items[0].gap, 40u);
    // Base frame c=2 copied under a new frame.
    EXPECT_EQ(send("a=f,i=1,c=2,s=1,v=1", solid(1, 1, 0, 0, 0, 0)), kittyReply("i=1,r=5", "OK"));
    EXPECT_EQ(pixel(1, 5, 5, 5), solid(1, 1, 7, 7, 7, 255));

    // By now the image has five frames, so c=30 names none. A reply written without an escape
    // sequence stands for silence: with neither id nor number in the command, nothing is sent
    // back.
    const struct {
        std::string keys;
        std::string reply;
    } refusals[] = {
        {"a=f,s=1,v=1", "EINVAL: image ID or number required"},
        {"a=f,i=9,s=1,v=1", kittyReply("i=9", "ENOENT: image not found")},
        {"a=f,i=1,s=12,v=4", kittyReply("i=1", "EINVAL: frame dimensions exceed image")},
        {"a=f,i=1,c=30,s=1,v=1", kittyReply("i=1", "EINVAL: base frame not found")},
        {"a=f,i=1,s=2,v=2", kittyReply("i=1", "ENODATA: insufficient data")},
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.keys);
        // The 12 x 4 frame gets its full payload, so that its size is the only thing wrong. The
        // others get 4 bytes, which is too little for s=2,v=2 with its 16.
        const std::string payload = r.keys.find("s=12") != std::string::npos ? solid(12, 4, 0, 0, 0, 255)
                                                                             : solid(1, 1, 0, 0, 0, 255);
        EXPECT_EQ(send(r.keys, payload), r.reply.find("\x1b") == 0 ? r.reply : "");
    }
}

TEST_F(KittyAnimationTest, ChunkedFrameOfAReplacedImage) {
    ASSERT_EQ(send("i=1,s=2,v=2", solid(2, 2, 0, 0, 0, 255)), kittyReply("i=1", "OK"));
    // A 2 x 2 rgba frame has 16 bytes, sent as 6 and 10. Six bytes encode to 8 base64 characters
    // without padding, and a chunk with m=1 gets no reply.
    EXPECT_EQ(send("a=f,i=1,s=2,v=2,m=1", solid(2, 2, 1, 1, 1, 255).substr(0, 6)), "");
    ASSERT_NE(storage().loadingImage(), nullptr);
    // A transmit command continues the frame in transmission.
    EXPECT_EQ(send("m=0", solid(2, 2, 1, 1, 1, 255).substr(6)), kittyReply("i=1,r=2", "OK"));
    EXPECT_EQ(send("a=f,i=1,s=2,v=2,m=1", solid(2, 2, 1, 1, 1, 255).substr(0, 6)), "");
    // The image changes meanwhile (a composition renews it).
    EXPECT_EQ(send("a=c,i=1,r=2,c=1"), kittyReply("i=1", "OK"));
    // Image 1 still exists, yet the rest of the frame is refused: a transmission is bound to the
    // image as it was when it began, not just to its id.
    EXPECT_EQ(send("m=0", solid(2, 2, 1, 1, 1, 255).substr(6)), kittyReply("i=1", "ENOENT: image not found"));
}

TEST_F(KittyAnimationTest, ControlAndComposition) {
    ASSERT_EQ(send("i=5,s=20,v=10", solid(20, 10, 10, 20, 30, 255)), kittyReply("i=5", "OK"));
    EXPECT_EQ(send("a=f,i=5,s=20,v=10", solid(20, 10, 200, 100, 0, 255)), kittyReply("i=5,r=2", "OK"));
    EXPECT_EQ(send("a=a,i=5,r=2,z=-40"), "");
    EXPECT_EQ(image(5).frames->items[0].gap, 0u);
    // Only two frames exist, so c=9 is ignored without a reply and the current frame stays.
    // `current` counts from 0, so c=2 below gives 1.
    EXPECT_EQ(send("a=a,i=5,c=9"), "");
    EXPECT_EQ(image(5).frames->current, 0u);
    EXPECT_EQ(send("a=a,i=5,c=2"), "");
    EXPECT_EQ(image(5).frames->current, 1u);
    // Planted by hand so that a reset can be told from a value that was 0 all along.
    image(5).frames->timing[0] = 7;
    EXPECT_EQ(send("a=a,i=5,s=3,v=1"), "");
    EXPECT_EQ(image(5).frames->timing[0], 0u);  // stopped to running clears the timing
    EXPECT_EQ(image(5).frames->state, AnimationState::running);
    EXPECT_EQ(image(5).frames->loops, 0u);
    // The animation is already running, so the second s=3 must keep the timing but still reset the
    // loop count.
    image(5).frames->timing[0] = 7;
    image(5).frames->loopCount = 3;
    EXPECT_EQ(send("a=a,i=5,s=3"), "");
    EXPECT_EQ(image(5).frames->timing[0], 7u);
    EXPECT_EQ(image(5).frames->loopCount, 0u);
    EXPECT_EQ(send("a=a,i=6"), kittyReply("i=6", "ENOENT: image not found"));

    // r is the source frame and c the destination; X offsets the source rectangle, x the
    // destination. Within one frame 20 wide, columns 0 to 9 copied to x=10 just touch and pass,
    // while x=9 shares column 9 and is refused. With w=10, an offset of 11 ends at column 21, out
    // of bounds.
    const struct {
        std::string keys;
        std::string reply;
    } steps[] = {
        {"a=c,i=5,r=1,c=1,w=10,h=10,x=10", kittyReply("i=5", "OK")},
        {"a=c,i=5,r=1,c=1,w=10,h=10,x=9", kittyReply("i=5", "EINVAL: source and destination rectangles overlap")},
        {"a=c,i=5,r=0,c=1", kittyReply("i=5", "ENOENT: source frame not found")},
        {"a=c,i=5,r=1,c=3", kittyReply("i=5", "ENOENT: destination frame not found")},
        {"a=c,i=5,r=1,c=2,x=11,w=10", kittyReply("i=5", "EINVAL: destination rectangle out of bounds")},
        {"a=c,i=5,r=1,c=2,X=11,w=10", kittyReply("i=5", "EINVAL: source rectangle out of bounds")},
        {"a=c,i=5,r=2,c=1,C=1", kittyReply("i=5", "OK")},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.keys);
        EXPECT_EQ(send(s.keys), s.reply);
    }
    // The last step copied frame 2 over the root. Both frames were a single colour before, so one
    // pixel is enough to tell.
    EXPECT_EQ(pixel(5, 1, 0, 0), solid(1, 1, 200, 100, 0, 255));
}

TEST_F(KittyAnimationTest, DeletingFrames) {
    ASSERT_EQ(send("i=4,s=1,v=1", solid(1, 1, 1, 0, 0, 255)), kittyReply("i=4", "OK"));
    // The red value equals the frame's original number, which shows which frame survives once the
    // numbers shift.
    for (uint8_t n = 2; n <= 4; ++n) {
        ASSERT_EQ(send("a=f,i=4,s=1,v=1", solid(1, 1, n, 0, 0, 255)),
                  kittyReply("i=4,r=" + std::to_string(n), "OK"));
    }
    t.apc("Ga=d,d=f,i=4,r=2");
    // frameCount leaves out the root: of frames 2, 3 and 4 two remain, and the old frame 3 is now
    // frame 2.
    ASSERT_EQ(image(4).frameCount(), 2u);
    EXPECT_EQ(pixel(4, 2, 0, 0), solid(1, 1, 3, 0, 0, 255));
    t.apc("Ga=d,d=f,i=4,r=1");  // the first stored frame becomes the root
    ASSERT_EQ(image(4).frameCount(), 1u);
    EXPECT_EQ(pixel(4, 1, 0, 0), solid(1, 1, 3, 0, 0, 255));
    // Two 1 x 1 rgba pictures remain, the root and one frame, at 4 bytes each.
    EXPECT_EQ(storage().totalBytes(), 8u);
    t.apc("Ga=d,d=F,i=4");  // frames left: F removes one more, the image stays
    EXPECT_NE(storage().findImage(4), nullptr);
    t.apc("Ga=d,d=F,i=4");  // a still image goes
    EXPECT_EQ(storage().findImage(4), nullptr);
    EXPECT_EQ(storage().totalBytes(), 0u);
}

// Source-over against an independent floating-point reference.
TEST(FramePixelsTest, BlendingMatchesTheReference) {
    // Covers fully transparent and fully opaque on both sides as well as values between, where
    // rounding matters.
    for (int sa : {0, 1, 64, 128, 200, 254, 255}) {
        for (int da : {0, 1, 77, 128, 255}) {
            for (int sc : {0, 90, 255}) {
                for (int dc : {0, 33, 255}) {
                    // The three colour channels are equal, so checking the first is enough; the
                    // fourth byte is alpha.
                    std::byte destination[4] = {std::byte(dc), std::byte(dc), std::byte(dc), std::byte(da)};
                    const std::byte source[4] = {std::byte(sc), std::byte(sc), std::byte(sc), std::byte(sa)};
                    FramePixels::blendPixel(destination, source);
                    // With sa=64 and da=128, a = 0.251 + 0.502 * 0.749 = 0.627, an alpha of 160.
                    const double a = sa / 255.0 + da / 255.0 * (1 - sa / 255.0);
                    // Dividing by a returns the colour to unpremultiplied form. When both alphas
                    // are 0 there is nothing to divide by, so the destination colour stands in,
                    // and the check below skips the colour.
                    const double c = a == 0 ? dc : (sc * sa / 255.0 + dc * da / 255.0 * (1 - sa / 255.0)) / a;
                    const int expectedAlpha = static_cast<int>(std::lround(a * 255));
                    SCOPED_TRACE(::testing::Message() << sa << " " << da << " " << sc << " " << dc);
                    // A difference of 1 is accepted because the blended result is stored in whole
                    // bytes.
                    EXPECT_NEAR(static_cast<int>(destination[3]), expectedAlpha, 1);
                    if (a > 0) {
                        EXPECT_NEAR(static_cast<int>(destination[0]), c, 1.0);
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace zaririrovi
