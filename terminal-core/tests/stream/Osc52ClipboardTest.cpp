// OSC 52 sessions against a recording host: writes decoded from base64, reads answered through
// the completion, refused or left unanswered, and the replies byte for byte.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/LogOnceSet.h"
#include "stream/TerminalVtStream.h"
#include "support/ReplyTestSupport.h"
#include "support/TerminalFixture.h"

namespace zaririrovi::testing {
namespace {

// The tests feed bytes to a stream over a 10 by 3 terminal, then check what the clipboard
// callbacks were asked and what was written back to the pty. The write callback is installed for
// each test, copies its request into writes and answers done at once; a read callback exists only
// after answerReads. feed empties the pty record first and returns what that call alone produced,
// while writes keeps growing until a test clears it. Log lines are captured where an operation is
// refused or fails.
struct WriteSeen {
    ClipboardKind kind;
    std::vector<std::pair<std::string, std::string>> items;  // {mime, data}
};

class Osc52 : public TerminalTest {
public:
    void SetUp() override {
        // The terminal has to exist before the stream, which is built on a reference to it.
        make(10, 3);
        vt = std::make_unique<TerminalVtStream>(*terminal);
        vt->handler().logOnce = &logOnce;
        host().writePty = sink.sink();
        host().clipboardWrite = [this](const ClipboardWriteRequest& request,
                                       const ClipboardWriteCompletion& complete) {
            WriteSeen seen{request.clipboard, {}};
            for (const ClipboardItem& item : request.items)
                seen.items.emplace_back(std::string(item.mimeType), std::string(item.data));
            // These sequences carry no name or password, so the checks sit in the callback and
            // cover each write the tests make.
            EXPECT_TRUE(request.name.empty());
            EXPECT_FALSE(request.granted || request.passwordGiven);
            writes.push_back(std::move(seen));
            complete(ClipboardWriteReply{ClipboardWriteStatus::done, false});
        };
    }
    void TearDown() override {
        // The stream refers to the terminal, so it goes first, before the base class tears down.
        vt.reset();
        TerminalTest::TearDown();
    }
    // Reaches into the stream, so it is valid only between SetUp and the reset in TearDown.
    StreamHost& host() { return vt->handler().host; }
    std::vector<std::string> feed(std::string_view bytes) {
        // Without this a test would see replies of earlier calls in the same test.
        sink.writes.clear();
        vt->write(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        return sink.writes;
    }
    // The host answers reads with `reply` (items kept alive here) `times` times.
    void answerReads(ClipboardReadStatus status, std::vector<ClipboardItem> items, int times = 1) {
        readItems = std::move(items);
        // Calling this again replaces the previous answer. With times at 0 the request is left
        // unanswered, and with 2 it is completed twice.
        host().clipboardRead = [this, status, times](const ClipboardReadRequest& request,
                                                    const ClipboardReadCompletion& complete) {
            // Guards the index on the next line. A failure here leaves only the callback, so the
            // request then stays unanswered.
            ASSERT_EQ(request.mimeTypes.size(), 1u);
            EXPECT_EQ(request.mimeTypes[0], "text/plain");
            EXPECT_FALSE(request.list || request.granted || request.passwordGiven);
            readKinds.push_back(request.clipboard);
            for (int i = 0; i < times; ++i)
                complete(ClipboardReadReply{status, readItems, {}, false});
        };
    }

    // Declared before the stream, as is the sink, so both outlive it when the members are
    // destroyed.
    LogOnceSet logOnce;
    RecordingSink sink;
    std::unique_ptr<TerminalVtStream> vt;
    std::vector<WriteSeen> writes;
    std::vector<ClipboardItem> readItems;
    std::vector<ClipboardKind> readKinds;
};

using Items = std::vector<std::pair<std::string, std::string>>;

TEST_F(Osc52, WritesDecodeIntoTheNamedClipboard) {
    struct Case {
        std::string input;
        ClipboardKind kind;
        Items items;
    };
    // An empty letter and 0 both mean the standard clipboard, and the padding may be left out. The
    // binary row gives its length of 4, since its leading zero byte would otherwise end the string
    // at once. An empty payload still reaches the host, as a write without items.
    const Case cases[] = {
        {"\x1b]52;c;aGVsbG8=\x07", ClipboardKind::standard, {{"text/plain", "hello"}}},
        {"\x1b]52;c;aGVsbG8\x07", ClipboardKind::standard, {{"text/plain", "hello"}}},
        {"\x1b]52;;aGk=\x1b\\", ClipboardKind::standard, {{"text/plain", "hi"}}},
        {"\x1b]52;s;aGk=\x07", ClipboardKind::selection, {{"text/plain", "hi"}}},
        {"\x1b]52;p;aGk=\x07", ClipboardKind::primary, {{"text/plain", "hi"}}},
        {"\x1b]52;0;aGk=\x07", ClipboardKind::standard, {{"text/plain", "hi"}}},
        {"\x1b]52;c;AAEC/w==\x07", ClipboardKind::standard,
         {{"text/plain", std::string("\x00\x01\x02\xff", 4)}}},
        {"\x1b]52;c;\x1b\\", ClipboardKind::standard, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        writes.clear();
        // A write that succeeds is not answered on the pty.
        EXPECT_TRUE(feed(c.input).empty());
        ASSERT_EQ(writes.size(), 1u);
        EXPECT_EQ(writes[0].kind, c.kind);
        EXPECT_EQ(writes[0].items, c.items);
    }
}

TEST_F(Osc52, HostileBase64IsRefusedAndLogged) {
    // The rows have one padding sign too many, a lone character that holds only six bits, line
    // feeds and spaces, data after padding, a foreign character, and padding alone or in the
    // middle.
    const std::string bad[] = {"aGVsbG8==", "a", "aGVs\nbG8=", "aGVs bG8=", "aGk=aGk=",
                               "aG!k", "=", "aGVsb=8="};
    for (const std::string& text : bad) {
        SCOPED_TRACE(text);
        writes.clear();
        // A new capture for each row makes the count of one line apply to that row only.
        CoreLogLines log;
        // Straight to the handler: the parser drops a line feed inside an OSC string.
        vt->handler().clipboardContents(osc::ClipboardContents{'c', text, true});
        EXPECT_TRUE(writes.empty());
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0], "stream_terminal: OSC 52 clipboard write is not valid base64, ignoring");
    }
}

TEST_F(Osc52, WriteBufferAllocationFailureDropsTheWrite) {
    CoreLogLines log;
    // Allocation fails only while the sequence is fed; it is restored before the checks and the
    // teardown.
    general.failAll(true);
    feed("\x1b]52;c;aGVsbG8=\x07");
    general.failAll(false);
    EXPECT_TRUE(writes.empty());
    bool logged = false;
    // Looks for the line among all captured ones, so other messages in between do not matter.
    for (const std::string& line : log.lines)
        logged |= line == "stream_terminal: error handling clipboard operation err=error.OutOfMemory";
    EXPECT_TRUE(logged);
}

TEST_F(Osc52, WithoutCallbacksNothingHappens) {
    // SetUp installs no read callback, so after this neither direction has one. That differs from
    // a callback that does not answer, which yields an empty reply.
    host().clipboardWrite = nullptr;
    EXPECT_TRUE(feed("\x1b]52;c;aGk=\x07").empty());
    EXPECT_TRUE(feed("\x1b]52;c;?\x07").empty());  // no read callback: no answer at all
}

TEST_F(Osc52, ReadsAreAnsweredByteForByte) {
    struct Case {
        const char* name;
        ClipboardReadStatus status;
        std::vector<ClipboardItem> items;
        int times;
        std::string input;
        std::string reply;
    };
    // The reply repeats the letter and terminator of the request, even the letter 5. The order of
    // the items decides, not the type: STRING comes before text/plain and wins, while the image is
    // passed over. Denied, unanswered and image-only reads all give an empty payload, so the
    // program is not left waiting.
    const Case cases[] = {
        {"utf-8 text", ClipboardReadStatus::data, {{"text/plain;charset=utf-8", "hi"}}, 1,
         "\x1b]52;p;?\x07", "\x1b]52;p;aGk=\x07"},
        {"ST kept", ClipboardReadStatus::data, {{"text/plain", "hello"}}, 1, "\x1b]52;c;?\x1b\\",
         "\x1b]52;c;aGVsbG8=\x1b\\"},
        {"first text item wins", ClipboardReadStatus::data,
         {{"image/png", "png"}, {"STRING", "a"}, {"text/plain", "b"}}, 1, "\x1b]52;s;?\x07",
         "\x1b]52;s;YQ==\x07"},
        {"denied", ClipboardReadStatus::denied, {{"text/plain", "hi"}}, 1, "\x1b]52;p;?\x07",
         "\x1b]52;p;\x07"},
        {"only an image", ClipboardReadStatus::data, {{"image/png", "x"}}, 1, "\x1b]52;p;?\x07",
         "\x1b]52;p;\x07"},
        {"unanswered", ClipboardReadStatus::data, {{"text/plain", "hi"}}, 0, "\x1b]52;p;?\x07",
         "\x1b]52;p;\x07"},
        {"the letter as sent", ClipboardReadStatus::data, {{"text/plain", "hi"}}, 1,
         "\x1b]52;5;?\x07", "\x1b]52;5;aGk=\x07"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answerReads(c.status, c.items, c.times);
        EXPECT_EQ(feed(c.input), std::vector<std::string>{c.reply});
    }
}

TEST_F(Osc52, ASecondAnswerIsLoggedAndNotWritten) {
    // The first answer is written in full, and the second only adds a log line.
    answerReads(ClipboardReadStatus::data, {{"text/plain", "hi"}}, 2);
    CoreLogLines log;
    EXPECT_EQ(feed("\x1b]52;c;?\x07"), std::vector<std::string>{"\x1b]52;c;aGk=\x07"});
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "stream_terminal: clipboard read replied more than once, ignoring");
}

TEST_F(Osc52, LargeReplyLeavesTheStackBufferAndRoundTrips) {
    std::string data(1000, '\0');
    // Since 7 and 256 share no factor, the first 256 steps already produce each byte value once.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
    answerReads(ClipboardReadStatus::data, {{"text/plain", data}}, 1);
    // This is a copy, so the reply survives the second feed, which clears the sink.
    const std::vector<std::string> replies = feed("\x1b]52;c;?\x07");
    ASSERT_EQ(replies.size(), 1u);
    const std::string& reply = replies[0];
    // The prefix up to the second semicolon takes 7 bytes, 1000 bytes make 334 groups of four
    // characters, which is 1336, and BEL adds 1.
    ASSERT_EQ(reply.size(), 7 + 1336 + 1u);
    // Fed back as a write, the reply's data decodes to the same bytes.
    feed("\x1b]52;c;" + reply.substr(7, 1336) + "\x07");
    ASSERT_EQ(writes.size(), 1u);
    ASSERT_EQ(writes[0].items.size(), 1u);
    EXPECT_EQ(writes[0].items[0].second, data);
}

}  // namespace
}  // namespace zaririrovi::testing
