// Random and mutated APC strings through the byte stream: whatever arrives, the terminal neither
// crashes nor reads out of bounds (the sanitizer build runs this too), and stays usable.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/GlyphTestSupport.h"
#include "support/KittyTestSupport.h"

namespace zaririrovi {
namespace {

using testing::ApcTerminal;
using testing::base64;

// Each round picks a seed command, damages it in up to four places and writes it with one of three
// endings. The seeds cover image uploads (raw, compressed and PNG), frames, animation, placement,
// deletion, an upload left open with m=1, three glyph commands and one unknown prefix, so edits
// start from text that gets past the first checks.
TEST(ApcHostileInputTest, MutatedCommandsNeverBreakTheTerminal) {
    ApcTerminal t(40, 10);
    t.setBool(TESSELT_OPT_GLYPH_REGISTRATION, true);
    t.setU64(TESSELT_OPT_CAPTURE_LIMIT, 64);
    t.core().widthPx = 400;
    t.core().heightPx = 200;
    const std::string pixels = testing::samplePixels(4, 4, 4);
    const std::vector<std::string> seeds = {
        "Gi=1,s=4,v=4,a=T;" + base64(pixels),
        "Gi=2,s=4,v=4,o=z;" + base64(testing::zlibCompress(pixels)),
        "Gi=3,f=100;" + base64(testing::encodePng(pixels, 4, 4)),
        "Ga=f,i=1,s=2,v=2,x=3,y=3;" + base64(pixels.substr(0, 16)),
        "Ga=c,i=1,r=2,c=1,w=2,h=2,X=1,Y=1",
        "Ga=a,i=1,s=3,c=2,r=1,z=-5,v=2",
        "Ga=p,i=1,p=5,P=1,Q=0,H=-2,V=3,X=9,Y=9,c=2,r=2",
        "Ga=d,d=Q,x=1,y=1,z=0",
        "Gi=4,s=4,v=4,m=1;" + base64(pixels.substr(0, 30)),
        "25a1;r;cp=e000;upm=2048;pad=0.1,0.2,0.3,0.4;" + base64(testing::GlyfBytes::square(100).bytes),
        "25a1;q;cp=e000",
        "25a1;c;cp=e000",
        "foreign;x",
    };
    // The fixed seed and the plain remainders, in place of library distributions, repeat the same
    // rounds on every run, so a failing round can be reproduced.
    std::mt19937 random(4242);
    for (int round = 0; round < 4000; ++round) {
        std::string body = seeds[random() % seeds.size()];
        const int edits = static_cast<int>(random() % 5);
        // The loop stops once an edit has emptied the body, because the remainder by a size of
        // zero below would be undefined.
        for (int e = 0; e < edits && !body.empty(); ++e) {
            const size_t at = random() % body.size();
            switch (random() % 4) {
                case 0: body[at] = static_cast<char>(random() % 128); break;
                case 1: body.erase(at, 1 + random() % 8); break;
                // The literal holds 18 characters, so indexes 0 to 17 never reach its terminating
                // NUL.
                case 2: body.insert(at, 1, "=,;_-+0123456789zZ"[random() % 18]); break;
                case 3: body = body.substr(0, at); break;
            }
        }
        // Mostly proper endings, some cut by CAN or by a split write.
        if (round % 7 == 0) {
            t.write("\x1b_" + body + "\x18");
        } else if (round % 5 == 0) {
            const std::string whole = "\x1b_" + body + "\x1b\\";
            // The cut can fall between the ESC and the backslash of the terminator; a cut of 0
            // makes the first write empty.
            const size_t cut = random() % whole.size();
            t.write(whole.substr(0, cut));
            t.write(whole.substr(cut));
        } else {
            t.apc(body);
        }
        // Draining after each round leaves the last check with nothing but the answer to its own
        // command.
        t.takeReplies();
    }
    // Still working afterwards.
    t.apc("Gi=77,s=4,v=4;" + base64(pixels));
    EXPECT_EQ(t.takeReplies(), testing::kittyReply("i=77", "OK"));
}

}  // namespace
}  // namespace zaririrovi
