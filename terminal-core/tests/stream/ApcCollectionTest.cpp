// APC strings sorted by their first bytes: kitty graphics, glyph registration, foreign APCs for
// the host (with the capture limit and truncation) and nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ApcTestSupport.h"
#include "support/LogCapture.h"

namespace zaririrovi {
namespace {

using testing::ApcTerminal;

struct Captured {
    std::string data;
    bool truncated;
    uint32_t kind;
};

class ApcCollectionTest : public ::testing::Test {
protected:
    ApcCollectionTest() {
        EXPECT_EQ(tesselt_terminal_set(t.term, TESSELT_OPT_UNRECOGNIZED,
                                       reinterpret_cast<const void*>(&ApcCollectionTest::onCapture)),
                  TESSELT_SUCCESS);
        current = this;
    }
    ~ApcCollectionTest() override { current = nullptr; }

    static void onCapture(TesseltTerminal, void*, const TesseltUnrecognizedSequence* sequence) {
        current->captured.push_back({std::string(reinterpret_cast<const char*>(sequence->capture.data.ptr),
                                                 sequence->capture.data.len),
                                     sequence->capture.truncated != 0, sequence->kind});
    }

    static inline ApcCollectionTest* current = nullptr;
    ApcTerminal t;
    std::vector<Captured> captured;
};

TEST_F(ApcCollectionTest, ForeignApcsReachTheHostWithinTheLimit) {
    t.apc("25a2;x");
    EXPECT_TRUE(captured.empty());  // capture limit 0: dropped
    t.setU64(TESSELT_OPT_CAPTURE_LIMIT, 8);
    t.apc("25a2;x");
    t.apc("25a1;s");  // glyph protocol off: ignored, not forwarded
    t.apc("hello, world");
    t.apc("25");      // still identifying at the end: nothing
    t.write("\x1b_abc;x\x18");  // cancelled
    t.apc("");
    ASSERT_EQ(captured.size(), 2u);
    EXPECT_EQ(captured[0].data, "25a2;x");
    EXPECT_FALSE(captured[0].truncated);
    EXPECT_EQ(captured[0].kind, TESSELT_UNRECOGNIZED_APC);
    EXPECT_EQ(captured[1].data, "hello, w");
    EXPECT_TRUE(captured[1].truncated);
    EXPECT_EQ(t.takeReplies(), "");

    // Runs split over several writes and bytes fed one at a time give the same capture.
    captured.clear();
    t.setU64(TESSELT_OPT_CAPTURE_LIMIT, 1000);
    const std::string body = "xyz;" + std::string(300, 'q');
    t.write("\x1b_");
    for (char c : body) t.write(std::string(1, c));
    t.write("\x1b\\");
    t.write("\x1b_" + body.substr(0, 100));
    t.write(body.substr(100) + "\x1b\\");
    ASSERT_EQ(captured.size(), 2u);
    EXPECT_EQ(captured[0].data, body);
    EXPECT_EQ(captured[1].data, body);
    // 8-bit ST ends the string too.
    captured.clear();
    t.write("\x1b_zz\x9c");
    ASSERT_EQ(captured.size(), 1u);
    EXPECT_EQ(captured[0].data, "zz");
}

TEST_F(ApcCollectionTest, KittyParseFailuresAreLoggedNotAnswered) {
    testing::LogCapture log;
    struct Case {
        std::string body;
        std::string line;
    };
    const Case cases[] = {
        {"G", "kitty graphics protocol error: error.InvalidFormat"},
        {"Gi=1,p", "kitty graphics protocol error: error.InvalidFormat"},
        {"Gi=4294967296;AAAA", "kitty graphics protocol error: error.Overflow"},
        {"Ga=q,i=1,x=1_;AAAA", "kitty graphics protocol error: error.InvalidCharacter"},
        {"Gi=1;A*AA", "kitty graphics protocol error: error.InvalidData"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        log.clear();
        t.apc(c.body);
        EXPECT_TRUE(log.has("terminal_apc", c.line)) << ::testing::PrintToString(log.lines);
        EXPECT_EQ(t.takeReplies(), "");
    }
    EXPECT_TRUE(log.has("kitty_gfx", "failed to decode base64 payload data: error.Base64Invalid"));

    // Over the kitty payload limit (option 21).
    t.setU64(TESSELT_OPT_KITTY_PAYLOAD_LIMIT, 8);
    log.clear();
    t.apc("Ga=q,i=1;AAAAAAAAAAAA");
    EXPECT_TRUE(log.has("terminal_apc", "kitty graphics protocol error: error.OutOfMemory"));
    EXPECT_EQ(t.takeReplies(), "");
}

}  // namespace
}  // namespace zaririrovi
