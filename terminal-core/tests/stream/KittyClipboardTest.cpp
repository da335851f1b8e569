// Scripted OSC 5522 sessions against a test host: reads with lists and types, multi-part writes
// with aliases, grants, and every refusal, with the replies compared byte for byte.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "stream/KittyClipboardReply.h"
#include "support/StreamCorpus.h"
#include "support/StreamTerminalSupport.h"

namespace zaririrovi::testing {
namespace {

// The tests feed hand-written escape sequences to a small terminal and then look at both ends: the
// bytes it answered, gathered in written, and the requests that reached the clipboard callbacks.
// The test host copies a request and answers it, or leaves it unanswered, before the callback
// returns, so the results are there once feed returns. Its answer comes from fields that a test
// must set before feeding. A write spans several sequences: one opens it, others add data or
// aliases, and a data command without a type hands it to the host.
constexpr std::string_view esc = "\x1b]5522;";

// With bel false the sequence ends in ST, the two bytes ESC and backslash, instead of the single
// BEL byte.
std::string osc(std::string_view body, bool bel = true) {
    return std::string(esc) + std::string(body) + (bel ? "\x07" : "\x1b\\");
}
// The semicolon is added only for a non-empty payload, so a status reply ends right after its
// fields. The flag must match the one given to osc, because the terminal answers with the
// request's own terminator.
std::string reply(std::string_view fields, std::string_view payload = "", bool bel = true) {
    std::string out = std::string(esc) + std::string(fields);
    if (!payload.empty()) out += ";" + std::string(payload);
    return out + (bel ? "\x07" : "\x1b\\");
}

// A host that records the requests and answers as told.
struct TestHost {
    // Holds owned strings, so a test can inspect the request after the callback has returned.
    struct ReadSeen {
        std::vector<std::string> types;
        bool list = false;
        std::string name;
        bool granted = false;
        bool passwordGiven = false;
        ClipboardKind clipboard = ClipboardKind::standard;
    };
    // The items are plain string pairs so that one comparison checks types, data and order
    // together.
    struct WriteSeen {
        std::vector<std::pair<std::string, std::string>> items;
        bool granted = false;
        bool passwordGiven = false;
        std::string name;
    };
    std::vector<ReadSeen> reads;
    std::vector<WriteSeen> writes;
    // Without a value the callback returns without completing the request, which the terminal
    // answers with EPERM.
    std::optional<ClipboardReadStatus> readStatus = ClipboardReadStatus::data;
    std::vector<ClipboardItem> items = {{"text/plain", "hi"}};
    // Goes into the answer whether or not the request asked for a list.
    std::vector<std::string_view> offered = {"text/plain"};
    // Sent with read and write answers alike; GrantsFollowPasswordAndName relies on it to turn a
    // first request into a grant for the next.
    bool remember = false;
    std::optional<ClipboardWriteStatus> writeStatus = ClipboardWriteStatus::done;

    void install(StreamTerminal& t) {
        // Both callbacks capture this, so the host must stay at its address for as long as the
        // terminal may call it. They read the answer fields when a request arrives, so a test can
        // still change them after the session is built.
        t.handler().host.clipboardRead = [this](const ClipboardReadRequest& r,
                                                const ClipboardReadCompletion& done) {
            ReadSeen seen{{}, r.list, std::string(r.name), r.granted, r.passwordGiven, r.clipboard};
            for (std::string_view type : r.mimeTypes) seen.types.emplace_back(type);
            // Recorded ahead of the early return, so an unanswered request is counted too.
            reads.push_back(seen);
            if (!readStatus) return;
            ClipboardReadReply answer;
            answer.status = *readStatus;
            answer.items = items;
            answer.offeredMimeTypes = offered;
            answer.remember = remember;
            done(answer);
        };
        t.handler().host.clipboardWrite = [this](const ClipboardWriteRequest& r,
                                                 const ClipboardWriteCompletion& done) {
            WriteSeen seen{{}, r.granted, r.passwordGiven, std::string(r.name)};
            for (const ClipboardItem& item : r.items) {
                seen.items.emplace_back(std::string(item.mimeType), std::string(item.data));
            }
            writes.push_back(seen);
            if (writeStatus) done(ClipboardWriteReply{*writeStatus, remember});
        };
    }
};

// The terminal base is built first and the host member next, so install runs in the constructor
// body, when both exist.
struct Session : StreamTerminal {
    Session() : StreamTerminal(20, 4) { host.install(*this); }
    TestHost host;
};

TEST(KittyClipboardTest, ReadWithListAndType) {
    Session s;
    s.feed(osc("type=read;LiB0ZXh0L3BsYWlu"));
    // The answer has a fixed order: OK, the list, the data of the asked type, DONE. The list's
    // payload is one byte longer than the bare type name, as its single padding sign against two
    // in the mime field shows.
    EXPECT_EQ(s.written, reply("type=read:status=OK") +
                             reply("type=read:status=DATA:mime=Lg==", "dGV4dC9wbGFpbgo=") +
                             reply("type=read:status=DATA:mime=dGV4dC9wbGFpbg==", "aGk=") +
                             reply("type=read:status=DONE"));
    ASSERT_EQ(s.host.reads.size(), 1u);
    EXPECT_TRUE(s.host.reads[0].list);
    EXPECT_EQ(s.host.reads[0].types, std::vector<std::string>{"text/plain"});
}

TEST(KittyClipboardTest, ReadRepliesCarryLocIdAndTerminator) {
    Session s;
    // loc=primary only on OK; the id filtered; ST as the request ended.
    s.feed(osc("type=read:loc=primary:id=a*b;dGV4dC9wbGFpbg==", false));
    // The id a*b comes back as ab, on OK and DONE but not on DATA.
    EXPECT_EQ(s.written, reply("type=read:status=OK:loc=primary:id=ab", "", false) +
                             reply("type=read:status=DATA:mime=dGV4dC9wbGFpbg==", "aGk=", false) +
                             reply("type=read:status=DONE:id=ab", "", false));
    EXPECT_EQ(s.host.reads[0].clipboard, ClipboardKind::primary);
}

TEST(KittyClipboardTest, OnlyFourTypesAreAskedFor) {
    Session s;
    s.feed(osc("type=read;YSBiIGMgZCBl"));  // "a b c d e"
    // The fifth type, e, is dropped while the request itself still goes to the host.
    ASSERT_EQ(s.host.reads.size(), 1u);
    EXPECT_EQ(s.host.reads[0].types, (std::vector<std::string>{"a", "b", "c", "d"}));
}

TEST(KittyClipboardTest, MalformedCommandsGetNoReply) {
    Session s;
    // The rows cover a wrong or unknown type, an empty body, empty fields, a key without a value,
    // and base64 that lacks padding or goes on after it. One session takes them all, so a rejected
    // command must not upset the next. The write stands last because it stays pending.
    for (std::string_view body :
         {"type=Read", "type=paste", "", "type=read:", "type=read::id=1", "type=read:idx",
          "type=read;dGV4dA", "type=read;dGV4dA=x", "type=read;//79", "type=read:mime=***",
          "type=read:pw=YQ", "type=write:name=" /* empty value is fine: a write, no reply */}) {
        s.feed(osc(body));
    }
    EXPECT_EQ(s.written, "");
    EXPECT_TRUE(s.host.reads.empty());
}

TEST(KittyClipboardTest, ReadRefusals) {
    struct Case {
        std::optional<ClipboardReadStatus> status;
        const char* word;
    };
    // A host that never answers and one that denies give the same word.
    const Case cases[] = {{std::nullopt, "EPERM"},
                          {ClipboardReadStatus::denied, "EPERM"},
                          {ClipboardReadStatus::unsupported, "ENOSYS"},
                          {ClipboardReadStatus::busy, "EBUSY"},
                          {ClipboardReadStatus::failed, "EIO"}};
    for (const Case& c : cases) {
        Session s;
        s.host.readStatus = c.status;
        s.feed(osc("type=read:loc=primary:id=7;dGV4dC9wbGFpbg=="));
        // A refusal is the whole answer: no OK comes before it, and it repeats the id but not the
        // loc.
        EXPECT_EQ(s.written, reply(std::string("type=read:status=") + c.word + ":id=7")) << c.word;
    }
    // A missing read callback gives EPERM, whereas a missing write callback gives ENOSYS.
    Session none;
    none.handler().host.clipboardRead = nullptr;
    none.feed(osc("type=read;dGV4dC9wbGFpbg=="));
    EXPECT_EQ(none.written, reply("type=read:status=EPERM"));
}

TEST(KittyClipboardTest, ChunkedWriteReachesTheHost) {
    // Base64 decodes in groups of four characters, and the chunks cut across them. In the last
    // split "a" waits, "GVsb" completes aGVs and leaves b, then G, 8 and = complete bG8=, giving
    // "hello". Decoding each chunk by itself would fail here.
    const std::vector<std::vector<std::string>> splits = {
        {"aGVsbG8="}, {"aGVs", "bG8="}, {"aGV", "sbG8="}, {"a", "GVsb", "G", "8", "="}};
    for (const auto& chunks : splits) {
        Session s;
        s.feed(osc("type=write"));
        for (const std::string& chunk : chunks) {
            s.feed(osc("type=wdata:mime=dGV4dC9wbGFpbg==;" + chunk));
        }
        // Neither the opening command nor the data chunks are acknowledged; only the closing wdata
        // brings a reply.
        EXPECT_EQ(s.written, "");
        s.feed(osc("type=wdata"));
        EXPECT_EQ(s.written, reply("type=write:status=DONE"));
        ASSERT_EQ(s.host.writes.size(), 1u);
        EXPECT_EQ(s.host.writes[0].items,
                  (std::vector<std::pair<std::string, std::string>>{{"text/plain", "hello"}}));
    }
}

TEST(KittyClipboardTest, WriteRefusalsEndThePendingWrite) {
    struct Case {
        const char* name;
        std::vector<std::string> commands;
        std::string expected;
    };
    // The closing wdata appears only in the carry case, where three characters still wait for a
    // fourth. The other rows are refused as soon as the bad command arrives.
    const Case cases[] = {
        {"padding inside a chunk", {"type=write:id=w", "type=wdata:mime=dGV4dA==;aGk=aGk="},
         reply("type=write:status=EINVAL:id=w")},
        {"carry left at the end", {"type=write", "type=wdata:mime=dGV4dA==;aGk", "type=wdata"},
         reply("type=write:status=EINVAL")},
        {"bad mime field", {"type=write", "type=wdata:mime=dGV4dA;aGk="},
         reply("type=write:status=EINVAL")},
        {"alias without mime", {"type=write", "type=walias;YQ=="},
         reply("type=write:status=EINVAL")},
        {"alias payload not base64", {"type=write", "type=walias:mime=YQ==;YQ"},
         reply("type=write:status=EINVAL")},
        {"over the size limit", {"type=write", "type=wdata:mime=dGV4dA==;aGVsbG8="},
         reply("type=write:status=EFBIG")},
    };
    for (const Case& c : cases) {
        Session s;
        // Four bytes let "hi" through, so the EINVAL rows do not trip over size, while the five
        // bytes of "hello" give EFBIG.
        s.handler().kittyClipboardLimit = 4;
        for (const std::string& command : c.commands) s.feed(osc(command));
        EXPECT_EQ(s.written, c.expected) << c.name;
        s.written.clear();
        // A write that survived its refusal would be completed here, and would show up as a second
        // reply or a host call.
        s.feed(osc("type=wdata"));  // nothing pending any more
        EXPECT_EQ(s.written, "") << c.name;
        EXPECT_TRUE(s.host.writes.empty()) << c.name;
    }
}

TEST(KittyClipboardTest, WriteStatusesAndMissingCallback) {
    struct Case {
        std::optional<ClipboardWriteStatus> status;
        const char* word;
    };
    // The host's status maps to one word each, and a callback that never completes counts as
    // denied.
    const Case cases[] = {{ClipboardWriteStatus::done, "DONE"},
                          {ClipboardWriteStatus::denied, "EPERM"},
                          {ClipboardWriteStatus::unsupported, "ENOSYS"},
                          {ClipboardWriteStatus::busy, "EBUSY"},
                          {ClipboardWriteStatus::invalid, "EINVAL"},
                          {ClipboardWriteStatus::failed, "EIO"},
                          {std::nullopt, "EPERM"}};
    for (const Case& c : cases) {
        Session s;
        s.host.writeStatus = c.status;
        s.feed(osc("type=write:id=q") + osc("type=wdata:mime=YQ==;eA==") + osc("type=wdata"));
        EXPECT_EQ(s.written, reply(std::string("type=write:status=") + c.word + ":id=q"));
    }
    Session none;
    none.handler().host.clipboardWrite = nullptr;
    // The refusal comes at the opening command, before any data is sent.
    none.feed(osc("type=write"));
    EXPECT_EQ(none.written, reply("type=write:status=ENOSYS"));
}

TEST(KittyClipboardTest, SecondWriteDropsTheFirstSilently) {
    Session s;
    // The second opening command discards type a together with its data, so one DONE is written
    // and the host sees only b.
    s.feed(osc("type=write") + osc("type=wdata:mime=YQ==;eA==") + osc("type=write") +
           osc("type=wdata:mime=Yg==;eQ==") + osc("type=wdata"));
    EXPECT_EQ(s.written, reply("type=write:status=DONE"));
    ASSERT_EQ(s.host.writes.size(), 1u);
    EXPECT_EQ(s.host.writes[0].items,
              (std::vector<std::pair<std::string, std::string>>{{"b", "y"}}));
}

TEST(KittyClipboardTest, AliasesAndRepeatedTypes) {
    Session s;
    // text/plain written twice (the second restarts it), an alias list for it, an alias of a
    // type never written, and an alias that names a written type takes the target's data.
    s.feed(osc("type=write") + osc("type=wdata:mime=dGV4dC9wbGFpbg==;b2xk") +
           osc("type=wdata:mime=YQ==;eA==") + osc("type=wdata:mime=dGV4dC9wbGFpbg==;bmV3") +
           osc("type=walias:mime=dGV4dC9wbGFpbg==;VVRGOF9TVFJJTkcgU1RSSU5HIGE=") +
           osc("type=walias:mime=bm9uZQ==;bG9zdA==") + osc("type=wdata"));
    EXPECT_EQ(s.written, reply("type=write:status=DONE"));
    ASSERT_EQ(s.host.writes.size(), 1u);
    // The second text/plain payload replaces the first but keeps its place at the front. Alias a
    // overrides the data written under that name without moving it; the two new aliases follow the
    // written types in list order. The alias of the unwritten type leaves no item.
    EXPECT_EQ(s.host.writes[0].items, (std::vector<std::pair<std::string, std::string>>{
                                          {"text/plain", "new"},
                                          {"a", "new"},
                                          {"UTF8_STRING", "new"},
                                          {"STRING", "new"}}));
}

// Encodes three bytes at a time into four characters, padding a short last group. For "t0" v is
// 0x743000, whose first three six-bit parts are 29, 3 and 0, giving dDA and one padding sign.
// Empty text gives an empty string.
std::string base64(std::string_view text) {
    static constexpr char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < text.size(); i += 3) {
        // The cast keeps a byte above 0x7f from being sign-extended into the upper bits; bytes
        // missing from the last group stay zero.
        uint32_t v = static_cast<uint8_t>(text[i]) << 16;
        if (i + 1 < text.size()) v |= static_cast<uint8_t>(text[i + 1]) << 8;
        if (i + 2 < text.size()) v |= static_cast<uint8_t>(text[i + 2]);
        out += alphabet[v >> 18 & 63];
        out += alphabet[v >> 12 & 63];
        out += i + 1 < text.size() ? alphabet[v >> 6 & 63] : '=';
        out += i + 2 < text.size() ? alphabet[v & 63] : '=';
    }
    return out;
}

TEST(KittyClipboardTest, TooManyTypesAndAliasesAreLoggedAndSkipped) {
    Session s;
    std::string commands = osc("type=write");
    // Names run from t0 to t64, one more than the 64 types kept.
    for (int i = 0; i < 65; ++i) {
        commands += osc("type=wdata:mime=" + base64("t" + std::to_string(i)) + ";eA==");
    }
    std::string aliases;
    for (int i = 0; i < 70; ++i) aliases += "x" + std::to_string(i) + " ";
    commands += osc("type=walias:mime=" + base64("t0") + ";" + base64(aliases));
    commands += osc("type=wdata");
    s.feed(commands);
    EXPECT_EQ(s.written, reply("type=write:status=DONE"));
    ASSERT_EQ(s.host.writes.size(), 1u);
    // Of 70 aliases 64 are kept as well, and they follow the types, so index 127 is 64 + 63 and
    // holds x63. Going over a limit does not fail the write.
    EXPECT_EQ(s.host.writes[0].items.size(), 64u + 64u);
    EXPECT_EQ(s.host.writes[0].items[63].first, "t63");
    EXPECT_EQ(s.host.writes[0].items[127].first, "x63");
}

TEST(KittyClipboardTest, GrantsFollowPasswordAndName) {
    Session s;
    s.host.remember = true;
    const std::string pw = base64("secret");
    const std::string name = base64("prog");
    // The same command is sent twice, so only the remembered answer to the first can make the
    // second granted.
    s.feed(osc("type=read:pw=" + pw + ":name=" + name + ";dGV4dC9wbGFpbg=="));
    s.feed(osc("type=read:pw=" + pw + ":name=" + name + ";dGV4dC9wbGFpbg=="));
    s.feed(osc("type=read:pw=" + pw + ";dGV4dC9wbGFpbg=="));  // no name: password ignored
    ASSERT_EQ(s.host.reads.size(), 3u);
    EXPECT_FALSE(s.host.reads[0].granted);
    EXPECT_TRUE(s.host.reads[0].passwordGiven);
    EXPECT_TRUE(s.host.reads[1].granted);
    EXPECT_EQ(s.host.reads[1].name, "prog");
    EXPECT_FALSE(s.host.reads[2].granted);
    EXPECT_FALSE(s.host.reads[2].passwordGiven);
    // The replies to a read with a password carry it.
    EXPECT_NE(s.written.find(":pw=" + pw), std::string::npos);

    // A remembered write grant.
    s.feed(osc("type=write:pw=" + pw + ":name=" + name) + osc("type=wdata:mime=YQ==;eA==") +
           osc("type=wdata"));
    s.feed(osc("type=write:pw=" + pw + ":name=" + name) + osc("type=wdata:mime=YQ==;eA==") +
           osc("type=wdata"));
    ASSERT_EQ(s.host.writes.size(), 2u);
    // The reads above already earned a grant for this password and name, yet the first write is
    // not granted: reading and writing are remembered separately.
    EXPECT_FALSE(s.host.writes[0].granted);
    EXPECT_TRUE(s.host.writes[1].granted);
}

TEST(KittyClipboardTest, LargeReadDataComesInPieces) {
    Session s;
    const std::string big(10'000, 'z');
    s.host.items = {{"text/plain", big}};
    s.feed(osc("type=read;dGV4dC9wbGFpbg=="));
    size_t pieces = 0;
    // Stepping one past each hit moves the search to the next DATA reply.
    for (size_t at = s.written.find("status=DATA"); at != std::string::npos;
         at = s.written.find("status=DATA", at + 1)) {
        ++pieces;
    }
    EXPECT_EQ(pieces, 3u);  // 4096 + 4096 + 1808 bytes
}

TEST(KittyClipboardTest, HostileCommandsStayBounded) {
    // The fixed seed repeats the same sequences on each run, so a failing round can be replayed.
    ombry::corpus::Random random(42);
    // Mixes whole keywords and valid base64 with stray bytes, so that some commands get beyond the
    // first checks.
    static constexpr std::string_view pieces[] = {
        "type=",  "read",  "write", "wdata", "walias", ":",    "mime=", "pw=",   "name=",
        "id=",    "loc=",  "primary", ";",   "=",      "YQ==", "aGk=",  "dGV4dC9wbGFpbg==",
        "\xff",   "====",  "a",     " ",     "\t"};
    for (int round = 0; round < 1500; ++round) {
        Session s;
        s.handler().kittyClipboardLimit = 64;
        std::string stream;
        // Six commands in one feed leave room for a write to be opened, filled and closed within a
        // round.
        for (int c = 0; c < 6; ++c) {
            std::string body;
            const uint32_t n = 1 + random.below(12);
            for (uint32_t i = 0; i < n; ++i) body += random.pick(pieces);
            stream += osc(body, random.below(2) == 0);
        }
        s.feed(stream);
        // Every reply is a whole OSC 5522 reply.
        for (size_t at = 0; at < s.written.size();) {
            ASSERT_EQ(s.written.compare(at, esc.size(), esc), 0) << stream;
            // The search starts behind the prefix, which itself begins with ESC and would
            // otherwise match at once.
            const size_t end = s.written.find_first_of("\x07\x1b", at + esc.size());
            ASSERT_NE(end, std::string::npos);
            // BEL is one byte and ST two. Anything left between two replies fails the prefix check
            // on the next turn.
            at = end + (s.written[end] == '\x07' ? 1 : 2);
        }
    }
}

}  // namespace
}  // namespace zaririrovi::testing
