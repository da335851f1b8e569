#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/Base64Encoder.h"
#include "reply/AgentStatusReply.h"
#include "support/FailingAllocator.h"
#include "support/ReplyTestSupport.h"
#include "terminal/DndMetadata.h"
#include "terminal/DndReply.h"

namespace zaririrovi {
namespace {

using testing::RecordingSink;

TEST(AgentStatusReply, CapabilityAnswer) {
    const std::string body =
        "\x1b]7501;?:states=idle,working,done,blocked,error:kinds=permission,question,auth";
    RecordingSink sink;
    writeAgentStatusCapability(sink.sink(), true, true);
    writeAgentStatusCapability(sink.sink(), true, false);
    writeAgentStatusCapability(sink.sink(), false, true);
    ASSERT_EQ(sink.writes, (std::vector<std::string>{body + "\x07", body + "\x1b\\"}));
    EXPECT_EQ(sink.writes[0].size(), 79u);
    EXPECT_EQ(sink.writes[1].size(), 80u);
}

std::string encode(std::string_view bytes) {
    std::string out(base64EncodedLength(bytes.size()), '?');
    base64Encode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), out.data());
    return out;
}

TEST(Base64Encoder, Rfc4648Vectors) {
    const std::pair<const char*, const char*> vectors[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, encoded] : vectors) EXPECT_EQ(encode(plain), encoded);
    EXPECT_EQ(encode(std::string_view("\xff\xfe\x00", 3)), "//4A");
}

struct MetadataCase {
    const char* text;
    std::optional<DndMetadata> expected;
};

DndMetadata meta(void (*edit)(DndMetadata&)) {
    DndMetadata m;
    edit(m);
    return m;
}

TEST(DndMetadata, Parsing) {
    const MetadataCase cases[] = {
        {"", DndMetadata{}},
        {"t=q:i=7", meta([](DndMetadata& m) { m.t = 'q', m.hasType = true, m.i = 7; })},
        {"t=q:", meta([](DndMetadata& m) { m.t = 'q', m.hasType = true; })},
        {"x=-5", meta([](DndMetadata& m) { m.x = -5; })},
        {"X=-2147483648:Y=3:y=-4",
         meta([](DndMetadata& m) { m.X = INT32_MIN, m.Y = 3, m.y = -4; })},
        {"x=4294967295", meta([](DndMetadata& m) { m.x = -1; })},
        {"i=0000000001:o=2", meta([](DndMetadata& m) { m.i = 1, m.o = 2; })},
        {"i=4294967295", meta([](DndMetadata& m) { m.i = UINT32_MAX; })},
        {"m=0", DndMetadata{}},
        {"m=2", meta([](DndMetadata& m) { m.more = true; })},
        {"i=1:i=2", meta([](DndMetadata& m) { m.i = 2; })},
        {"x=4294967296", std::nullopt},
        {"i=12345678901", std::nullopt},
        {"t=Z", std::nullopt},
        {"t=qa", std::nullopt},
        {"t=", std::nullopt},
        {"i", std::nullopt},
        {"i=", std::nullopt},
        {"i=-1", std::nullopt},
        {"x=-", std::nullopt},
        {"x=5;", std::nullopt},
        {"t=q::", std::nullopt},
        {":", std::nullopt},
        {"Q=1", std::nullopt},
        {"ii=1", std::nullopt},
    };
    for (const MetadataCase& c : cases) EXPECT_EQ(parseDndMetadata(c.text), c.expected) << c.text;
    for (char t : std::string_view("AEMPRaekmopqr")) {
        const std::string text = std::string("t=") + t;
        auto parsed = parseDndMetadata(text);
        ASSERT_TRUE(parsed) << text;
        EXPECT_EQ(parsed->t, t);
    }
}

std::string reply(bool bel, void (*build)(DndReply&)) {
    ReplyBuffer<DndReply::inlineSize> out(&heapAllocator());
    DndReply r(out, bel);
    build(r);
    EXPECT_TRUE(out.status().ok());
    return std::string(out.view());
}

TEST(DndReply, Messages) {
    EXPECT_EQ(reply(true, [](DndReply& r) { r.message("t=q", 7); }), "\x1b]72;t=q:i=7\x07");
    EXPECT_EQ(reply(true, [](DndReply& r) { r.message("t=q", 0); }), "\x1b]72;t=q\x07");
    EXPECT_EQ(reply(false, [](DndReply& r) { r.message("t=q", 0); }), "\x1b]72;t=q\x1b\\");
    EXPECT_EQ(reply(false,
                    [](DndReply& r) {
                        r.error('E', 0, 0, 0, 3, DndError::permission,
                                "drag out is not supported by this terminal");
                    }),
              "\x1b]72;t=E:i=3:m=0;EPERM:drag out is not supported by this terminal\x1b\\");
    EXPECT_EQ(reply(true,
                    [](DndReply& r) {
                        r.error('R', 1, 0, 0, 0, DndError::noEntry, "no drop data available");
                    }),
              "\x1b]72;t=R:x=1:m=0;ENOENT:no drop data available\x07");
    EXPECT_EQ(reply(true,
                    [](DndReply& r) {
                        r.error('R', -5, 7, -2, 9, DndError::invalid,
                                "remote drop data is not supported");
                    }),
              "\x1b]72;t=R:x=-5:y=7:Y=-2:i=9:m=0;EINVAL:remote drop data is not supported\x07");
    EXPECT_EQ(dndErrorName(DndError::io), "EIO");
}

TEST(DndReply, RawChunks) {
    const std::string payload(DndReply::rawChunkSize + 1, 'p');
    ReplyBuffer<DndReply::inlineSize> out(&heapAllocator());
    DndReply(out, true).chunks("t=m", 2, payload, false);
    EXPECT_EQ(out.view(), "\x1b]72;t=m:i=2:m=1;" + payload.substr(0, DndReply::rawChunkSize) +
                              "\x07\x1b]72;t=m:i=2:m=0;p\x07");
    ReplyBuffer<DndReply::inlineSize> empty(&heapAllocator());
    DndReply(empty, true).chunks("t=m", 2, "", false);
    EXPECT_EQ(empty.view(), "");
}

TEST(DndReply, DropDataInBase64Chunks) {
    std::string data(DndReply::base64ChunkSize + 1, 'A');
    ReplyBuffer<DndReply::inlineSize> out(&heapAllocator());
    DndReply(out, false).dropData(1, 4, data);
    const std::string st = "\x1b\\";
    EXPECT_EQ(out.view(), "\x1b]72;t=r:x=1:i=4:m=1;" +
                              encode(data.substr(0, DndReply::base64ChunkSize)) + st +
                              "\x1b]72;t=r:x=1:i=4:m=0;QQ==" + st + "\x1b]72;t=r:x=1:i=4" + st);
    EXPECT_EQ(encode(data.substr(0, DndReply::base64ChunkSize)).size(), 4096u);

    ReplyBuffer<DndReply::inlineSize> empty(&heapAllocator());
    DndReply(empty, true).dropData(2, 0, "");
    EXPECT_EQ(empty.view(), "\x1b]72;t=r:x=2\x07");
}

TEST(DndReply, AFailedGrowthLeavesNoAnswer) {
    testing::FailingAllocator allocator(heapAllocator());
    {
        ReplyBuffer<DndReply::inlineSize> out(&allocator);
        allocator.failAll(true);
        DndReply(out, true).chunks("t=m", 0, std::string(600, 'x'), false);
        EXPECT_EQ(out.status(), Status(CoreError::outOfMemory));
        allocator.failAll(false);
    }
    EXPECT_EQ(allocator.liveBlocks(), 0u);
}

}  // namespace
}  // namespace zaririrovi
