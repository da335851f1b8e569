// Window title, working directory and pointer shape: OSC 0, 1, 2, 7, 9;9, 1337 and 22 through
// the C interface, with the limits, the log lines and allocation failure.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <random>

#include "osc/OscUtf8.h"
#include "support/LogCapture.h"
#include "support/OscSessionSupport.h"

namespace zaririrovi::testing {
namespace {

// Drives terminal sessions with OSC byte strings and compares stored texts, callback events,
// pointer shape, log lines and allocation counts with expected values. A session keeps its state
// between feeds, so later sequences in a test act on what earlier ones stored. CountingHeap stands
// in as the host's allocator through table() and must outlive the session that uses it. LogCapture
// has to exist before the feed whose lines a test looks for. The last test uses encodeUtf8 and a
// random generator to build payloads instead of a table.
size_t encodeUtf8(uint32_t cp, char* out) {
    if (cp < 0x80) {
        out[0] = static_cast<char>(cp);
        return 1;
    }
    // U+00E9 takes this branch: 0xE9 >> 6 is 3, giving 0xC3, and the low six bits 0x29 give 0xA9.
    if (cp < 0x800) {
        out[0] = static_cast<char>(0xC0 | cp >> 6);
        out[1] = static_cast<char>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = static_cast<char>(0xE0 | cp >> 12);
        out[1] = static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out[2] = static_cast<char>(0x80 | (cp & 0x3F));
        return 3;
    }
    // Expects cp to be at most 0x10FFFF and out to have room for four bytes; neither is checked.
    // U+1F600 gives F0 9F 98 80.
    out[0] = static_cast<char>(0xF0 | cp >> 18);
    out[1] = static_cast<char>(0x80 | (cp >> 12 & 0x3F));
    out[2] = static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out[3] = static_cast<char>(0x80 | (cp & 0x3F));
    return 4;
}

// Matches on the message alone, whatever scope logged it, while the has() checks name a scope as
// well.
size_t count(const CapturedLog& log, std::string_view prefix) {
    size_t n = 0;
    for (const LogEntry& entry : log.entries) n += entry.message.starts_with(prefix) ? 1 : 0;
    return n;
}

// One byte stream with the callbacks it should cause, in order, and the state left at its end. A
// pointerShape of 0 is what a session shows when no shape was set.
struct StreamCase {
    const char* name;
    std::string stream;
    std::vector<std::string> events;
    std::string title;
    std::string pwd;
    uint32_t pointerShape;
};

TEST(OscTitlePwdShape, RecordedStreamsGiveTheHostTheirEffects) {
    const std::string cafe = "caf\xc3\xa9 \xe2\x9c\x93";
    // Texts and shape are final values, so the last accepted request wins: "wait" then "hand" ends
    // at 3, the same as "pointer". A refused request leaves the earlier value and adds no event,
    // but an empty title is accepted and reported as "title ". An empty shape is accepted too and
    // replaces crosshair with 8.
    const StreamCase cases[] = {
        {"title with BEL", osc("2;hello"), {"title hello"}, "hello", "", 0},
        {"OSC 0 with ST, UTF-8", osc("0;" + cafe, ST), {"title " + cafe}, cafe, "", 0},
        {"an empty title still notifies",
         osc("2;first") + osc("2;"),
         {"title first", "title "},
         "",
         "",
         0},
        {"a lone 0xC0 keeps the old title", osc("2;good") + osc("2;bad\xc0"), {"title good"},
         "good", "", 0},
        {"surrogates and overlong forms are refused",
         osc("2;\xed\xa0\x80") + osc("2;\xc1\xbf") + osc("2;\xf4\x90\x80\x80"),
         {},
         "",
         "",
         0},
        {"no ';' is no title", osc("2") + "text", {}, "", "", 0},
        {"a cancelled OSC sets nothing", ESC + "]2;abc\x18" + ESC + "]2;def\x1a", {}, "", "", 0},
        {"the icon name changes nothing", osc("1;icon"), {}, "", "", 0},
        {"the three working-directory forms",
         osc("7;file://host/tmp") + osc("9;9;/var/log", ST) + osc("1337;currentdir=/srv"),
         {"pwd file://host/tmp", "pwd /var/log", "pwd /srv"},
         "",
         "/srv",
         0},
        {"an empty CurrentDir is nothing", osc("1337;CurrentDir=") + osc("7"), {}, "", "", 0},
        {"pointer by its name", osc("22;pointer"), {}, "", "", 3},
        {"pointer by its other name", osc("22;wait") + osc("22;hand"), {}, "", "", 3},
        {"names are case-sensitive", osc("22;pointer") + osc("22;Pointer"), {}, "", "", 3},
        {"the longest names", osc("22;bottom_right_corner") + osc("22;zoom-out"), {}, "", "", 33},
        {"an empty shape is text", osc("22;crosshair") + osc("22;"), {}, "", "", 8},
        {"text around the sequences",
         "ab" + osc("2;t1") + "cd" + osc("7;/p") + "ef",
         {"title t1", "pwd /p"},
         "t1",
         "/p",
         0},
    };
    for (const StreamCase& c : cases) {
        SCOPED_TRACE(c.name);
        const OscOutcome outcome = feedAtEverySplit(c.stream);
        EXPECT_EQ(outcome.events, c.events);
        EXPECT_EQ(outcome.title, c.title);
        EXPECT_EQ(outcome.pwd, c.pwd);
        EXPECT_EQ(outcome.pointerShape, c.pointerShape);
        // Refused input must not raise the error flag, and none of these requests may send a
        // reply.
        EXPECT_FALSE(outcome.handlerError);
        EXPECT_EQ(outcome.written, "");
    }
}

TEST(OscTitlePwdShape, LogLinesOfRefusedRequests) {
    LogCapture log;
    OscSession session;
    // "hand" is a known name and must add no line, so the count of 1 belongs to "Pointer" alone.
    session.feed(osc("2;bad\xc0") + osc("22;Pointer") + osc("22;hand"));
    EXPECT_TRUE(log.has("stream", "change title request: invalid utf-8, ignoring request"));
    EXPECT_TRUE(log.has("stream", "unknown cursor shape: Pointer"));
    EXPECT_EQ(count(log, "unknown cursor shape"), 1u);
}

TEST(OscTitlePwdShape, IconRequestsLogOnceInTheProcess) {
    LogCapture log;
    // Two sessions show that the single line is shared between them and not kept for each
    // terminal.
    OscSession first;
    OscSession second;
    first.feed(osc("1;one"));
    second.feed(osc("1;two"));
    first.feed(osc("1;three"));
    // An earlier test may already have used up the one line.
    const size_t lines = count(log, "OSC 1 (change icon) received and ignored");
    EXPECT_LE(lines, 1u);
    // If the line was still available, the first request here must have taken it, hence "icon=one"
    // and not "two" or "three".
    if (lines == 1) {
        EXPECT_TRUE(log.has("stream", "OSC 1 (change icon) received and ignored icon=one"));
    }
    EXPECT_TRUE(first.events.empty());
}

// A payload, the text that should remain after the cut, and whether a truncation line is expected.
// The title and working-directory tests share it.
struct LimitCase {
    const char* name;
    std::string payload;
    std::string stored;
    bool logged;
};

// A title over 1024 bytes is cut back to the last whole character within 1024 bytes.
TEST(OscTitlePwdShape, TitleLimitCutsBackToAWholeCharacter) {
    const std::string a1024(1024, 'a');
    // The character cases come to 1,025 bytes before the cut. With 1,022 letters and a three-byte
    // character, a plain cut at 1,024 would keep two of its three bytes, so the cut goes back to
    // 1,022. In the case ending at the limit, 1,022 + 2 is exactly 1,024, so the character stays
    // and only "zz" goes.
    const LimitCase cases[] = {
        {"exactly the limit", a1024, a1024, false},
        {"one byte over", a1024 + "b", a1024, true},
        {"two-byte character across the limit", std::string(1023, 'a') + "\xc3\xa9",
         std::string(1023, 'a'), true},
        {"three-byte character across the limit", std::string(1022, 'a') + "\xe2\x82\xac",
         std::string(1022, 'a'), true},
        {"four-byte character across the limit", std::string(1021, 'a') + "\xf0\x9f\x98\x80",
         std::string(1021, 'a'), true},
        {"character ending at the limit", std::string(1022, 'a') + "\xc3\xa9" + "zz",
         std::string(1022, 'a') + "\xc3\xa9", true},
        {"the longest payload the parser keeps", std::string(2047, 'x'), std::string(1024, 'x'),
         true},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new log and session for each case, so the counts below start from zero.
        LogCapture log;
        OscSession session;
        session.feed(osc("2;" + c.payload));
        EXPECT_EQ(session.text(TESSELT_DATA_TITLE), c.stored);
        ASSERT_EQ(session.events.size(), 1u);
        // The host's callback gets the shortened title, not the payload that was sent.
        EXPECT_EQ(session.events[0], "title " + c.stored);
        EXPECT_TRUE(validateUtf8(c.stored));
        // The log line gives the size before the cut, for example 1025 for "one byte over".
        const std::string line = "title length " + std::to_string(c.payload.size()) +
                                 " exceeds max length 1024, truncating";
        EXPECT_EQ(log.has("stream_terminal", line), c.logged);
        // Also catches a truncation line that reports some other length, which the exact match
        // above would miss.
        EXPECT_EQ(count(log, "title length"), c.logged ? 1u : 0u);
    }
    // 2048 bytes leave no room for the parser's NUL: no title at all.
    OscSession session;
    session.feed(osc("2;" + std::string(2048, 'x')));
    EXPECT_TRUE(session.events.empty());
}

// OSC 7 carries at most 2047 bytes, so the working-directory limit is met through the handler.
TEST(OscTitlePwdShape, PwdLimitCutsBackToAWholeCharacter) {
    const std::string d4096 = "/" + std::string(4095, 'd');
    // In the last case 1 + 4,094 + 4 is 4,099 bytes. A cut at 4,096 would leave one byte of the
    // character, so 4,095 bytes are stored.
    const LimitCase cases[] = {
        {"exactly the limit", d4096, d4096, false},
        {"5000 bytes", std::string(5000, 'd'), std::string(4096, 'd'), true},
        {"four-byte character across the limit", "/" + std::string(4094, 'd') + "\xf0\x9f\x98\x80",
         "/" + std::string(4094, 'd'), true},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        OscSession session;
        // Calls the handler directly and so bypasses the parser, whose buffer could never deliver
        // a payload this long.
        session.term->handler().reportPwd(osc::ReportPwd{c.payload});
        EXPECT_EQ(session.text(TESSELT_DATA_PWD), c.stored);
        EXPECT_EQ(session.events, std::vector<std::string>{"pwd " + c.stored});
        const std::string line = "pwd url length " + std::to_string(c.payload.size()) +
                                 " exceeds max length 4096, truncating";
        EXPECT_EQ(log.has("stream_terminal", line), c.logged);
    }
    OscSession session;
    session.feed(osc("7;" + std::string(2047, 'p')));
    EXPECT_EQ(session.text(TESSELT_DATA_PWD), std::string(2047, 'p'));
}

// A host allocator table that counts live bytes, fails chosen allocations and can resize blocks
// in place up to the size it really reserved.
struct CountingHeap {
    static constexpr uint64_t reserved = 4096;  // with resizing: every block's real size
    // Maps a block to the length its owner asked for, not to the larger size really reserved;
    // resize and release compare against it.
    std::map<void*, uint64_t> live;
    uint64_t liveBytes = 0;
    uint64_t peakBytes = 0;
    // Counts attempts, including those that are made to fail.
    uint64_t allocations = 0;
    uint64_t resizes = 0;
    // Zero-based number of the attempt to fail; the default is never reached in practice.
    uint64_t failAt = UINT64_MAX;
    bool failAll = false;

    static CountingHeap& of(void* context) { return *static_cast<CountingHeap*>(context); }
    static void* alloc(void* context, uint64_t length, uint8_t alignment, uint64_t) {
        CountingHeap& heap = of(context);
        // Compares the count before the increment: with allocations and failAt both 7, this call
        // fails and leaves the count at 8.
        if (heap.allocations++ == heap.failAt || heap.failAll) return nullptr;
        void* memory = nullptr;
        // alignment is an exponent, so 3 means 8 bytes. posix_memalign refuses anything smaller
        // than a pointer, so low values are raised to that size.
        const size_t align = std::max<size_t>(size_t{1} << alignment, sizeof(void*));
        const uint64_t size = std::max<uint64_t>(length, reserved);
        if (posix_memalign(&memory, align, size) != 0) return nullptr;
        heap.live[memory] = length;
        heap.liveBytes += length;
        heap.peakBytes = std::max(heap.peakBytes, heap.liveBytes);
        return memory;
    }
    static bool resize(void* context, void* memory, uint64_t length, uint8_t, uint64_t newLength,
                       uint64_t) {
        CountingHeap& heap = of(context);
        // Refuses growth past what the block really has, and also a caller whose idea of the old
        // length differs from the recorded one.
        if (newLength > std::max(length, reserved) || heap.live[memory] != length) return false;
        heap.resizes += 1;
        heap.live[memory] = newLength;
        // When a block shrinks, the unsigned difference wraps around, and the addition wraps back
        // to the right total.
        heap.liveBytes += newLength - length;
        heap.peakBytes = std::max(heap.peakBytes, heap.liveBytes);
        return true;
    }
    static void release(void* context, void* memory, uint64_t length, uint8_t, uint64_t) {
        CountingHeap& heap = of(context);
        // The owner must give back the same length it allocated or last resized to, so a wrong
        // capacity in a setter fails the test here.
        EXPECT_EQ(heap.live[memory], length);
        heap.liveBytes -= length;
        heap.live.erase(memory);
        std::free(memory);
    }
    // Without a resize entry, growth has to go through alloc, which lets tests count it or make it
    // fail.
    static constexpr TesseltAllocatorVtable plain = {&alloc, nullptr, nullptr, &release};
    static constexpr TesseltAllocatorVtable resizing = {&alloc, &resize, nullptr, &release};
    // The table points back at this heap, so the heap must stay in place while a session uses it.
    TesseltAllocator table(bool withResize = false) {
        return TesseltAllocator{this, withResize ? &resizing : &plain};
    }
};

TEST(OscTitlePwdShape, SettersGrowByHalfAndKeepTheirStorageWhenEmptied) {
    CountingHeap heap;
    const TesseltAllocator table = heap.table();
    OscSession session(&table);
    // A reference into the live terminal, so capacity() shows the state after the latest feed.
    const TerminalText& title = session.term->terminal.title;
    session.feed(osc("2;ab"));
    EXPECT_EQ(title.capacity(), 3u + 1 + 128);  // (2 + 1) + (2 + 1) / 2 + 128
    const uint64_t before = heap.allocations;
    // 131 bytes and the NUL need exactly 132, which is the capacity, so no allocation may happen.
    session.feed(osc("2;" + std::string(131, 't')));  // fills the capacity with its NUL
    EXPECT_EQ(heap.allocations, before);
    session.feed(osc("2;"));
    EXPECT_EQ(title.capacity(), 132u);
    EXPECT_EQ(session.text(TESSELT_DATA_TITLE), "");
    // One byte more needs 133, so the text grows once, to 133 + 66 + 128 = 327.
    session.feed(osc("2;" + std::string(132, 'u')));
    EXPECT_EQ(heap.allocations, before + 1);
    EXPECT_EQ(title.capacity(), 133u + 66 + 128);
    EXPECT_EQ(session.text(TESSELT_DATA_TITLE), std::string(132, 'u'));
}

TEST(OscTitlePwdShape, SettersResizeInPlaceWhenTheHostCan) {
    CountingHeap heap;
    const TesseltAllocator table = heap.table(true);
    OscSession session(&table);
    session.feed(osc("7;/a"));
    const char* first = session.term->terminal.pwd.view().data();
    const uint64_t before = heap.allocations;
    // 501 bytes and the NUL are far more than "/a" needed, but well inside the 4,096 the heap
    // reserved, so the block can grow where it is.
    session.feed(osc("7;/" + std::string(500, 'b')));
    EXPECT_EQ(heap.allocations, before);
    EXPECT_EQ(heap.resizes, 1u);
    // The same address as before shows that the text was not moved.
    EXPECT_EQ(session.term->terminal.pwd.view().data(), first);
    EXPECT_EQ(session.text(TESSELT_DATA_PWD), "/" + std::string(500, 'b'));
}

TEST(OscTitlePwdShape, AllocationFailureKeepsTheOldValueAndSetsTheErrorFlag) {
    struct FailureCase {
        // number is the start of the sequence up to its payload, and action is the name expected
        // in the error line.
        const char* name;
        std::string number;
        TesseltTerminalData data;
        std::string action;
    };
    const FailureCase cases[] = {
        {"title", "2;", TESSELT_DATA_TITLE, "window_title"},
        {"working directory", "7;", TESSELT_DATA_PWD, "report_pwd"},
    };
    // Long enough that the storage made for "old" cannot hold it, which forces the setter to
    // allocate.
    const std::string value(300, 'n');
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        CountingHeap heap;
        const TesseltAllocator table = heap.table();
        OscSession session(&table);
        session.feed(osc("2;old") + osc("7;old"));
        // Drops the events of the two "old" values, so the empty list below speaks only for the
        // failed request.
        session.events.clear();
        LogCapture log;
        heap.failAt = heap.allocations;  // the next allocation: the setter's
        session.feed(osc(c.number + value));
        // Exactly one attempt was made, so the failure hit the setter and was not followed by a
        // retry.
        EXPECT_EQ(heap.allocations, heap.failAt + 1);
        const OscOutcome outcome = session.outcome();
        EXPECT_EQ(session.text(c.data), "old");
        EXPECT_TRUE(outcome.handlerError);
        EXPECT_TRUE(outcome.events.empty());
        EXPECT_TRUE(log.has("stream_terminal", "error handling VT action action=." + c.action +
                                                   " err=error.OutOfMemory"));
        // The stream goes on, and the flag stays set after a later success.
        session.feed(osc(c.number + value));
        EXPECT_EQ(session.text(c.data), value);
        EXPECT_TRUE(session.outcome().handlerError);
    }
}

TEST(OscTitlePwdShape, HostOptionsUseTheSameSetters) {
    CountingHeap heap;
    const TesseltAllocator table = heap.table();
    OscSession session(&table);
    const std::string text = "host title";
    const TesseltString value{reinterpret_cast<const uint8_t*>(text.data()), text.size()};
    session.set(TESSELT_OPT_TITLE, &value);
    // Ten bytes and the NUL need 11, and 11 / 2 is 5, the same growth rule as for a title from the
    // stream.
    EXPECT_EQ(session.term->terminal.title.capacity(), 11u + 5 + 128);
    session.set(TESSELT_OPT_PWD, &value);
    EXPECT_EQ(session.text(TESSELT_DATA_PWD), text);
    // Not a program's change: no callback.
    EXPECT_TRUE(session.events.empty());

    const std::string longer(400, 'L');
    const TesseltString longValue{reinterpret_cast<const uint8_t*>(longer.data()), longer.size()};
    // 401 bytes do not fit the 144 in use, so both setters must allocate. Unlike the stream, which
    // sets a flag, the C call returns the failure to its caller.
    heap.failAll = true;
    EXPECT_EQ(tesselt_terminal_set(session.term, TESSELT_OPT_TITLE, &longValue),
              TESSELT_OUT_OF_MEMORY);
    EXPECT_EQ(tesselt_terminal_set(session.term, TESSELT_OPT_PWD, &longValue),
              TESSELT_OUT_OF_MEMORY);
    heap.failAll = false;
    // The failed calls must leave the earlier texts whole, neither emptied nor partly overwritten.
    EXPECT_EQ(session.text(TESSELT_DATA_TITLE), text);
    EXPECT_EQ(session.text(TESSELT_DATA_PWD), text);
    // An empty value keeps the storage.
    session.set(TESSELT_OPT_TITLE, nullptr);
    EXPECT_EQ(session.text(TESSELT_DATA_TITLE), "");
    EXPECT_EQ(session.term->terminal.title.capacity(), 11u + 5 + 128);
}

TEST(OscTitlePwdShape, FullResetForgetsTitlePwdAndShape) {
    OscSession session;
    // ESC c is the full reset. The values are set first in the same feed, so that the reset has
    // something to clear.
    session.feed(osc("2;t") + osc("7;/p") + osc("22;grab") + ESC + "c");
    const OscOutcome outcome = session.outcome();
    EXPECT_EQ(outcome.title, "");
    EXPECT_EQ(outcome.pwd, "");
    EXPECT_EQ(outcome.pointerShape, 0u);
}

// Hostile payloads: random bytes (valid UTF-8 or not) in every command of this family leave a
// title that is valid UTF-8 within its limit, and huge payloads take no memory beyond the
// parser's fixed buffer.
TEST(OscTitlePwdShape, HostilePayloadsStayBounded) {
    // The fixed seed gives the same payloads on each run, so a failing round can be repeated.
    std::mt19937 random(20261216);
    const char* const numbers[] = {"0", "1", "2", "7", "9;9", "22", "1337;CurrentDir="};
    OscSession session;
    for (int round = 0; round < 400; ++round) {
        // Up to 2,099 bytes, so lengths fall on both sides of the 1,024-byte title limit and the
        // parser's 2,048-byte buffer.
        const size_t length = random() % 2100;
        std::string payload;
        if (round % 2 == 0) {
            // Mostly high bytes and a few C0 controls, ESC, CAN, BEL and ';'.
            while (payload.size() < length) {
                const uint32_t r = random() % 256;
                payload += static_cast<char>(r < 200 ? 0x80 + r % 0x80 : r % 0x40);
            }
        } else {
            // Well-formed UTF-8 of every length, so that cuts meet characters of every size.
            while (payload.size() < length) {
                uint32_t cp = random() % 0x110000;
                // encodeUtf8 would turn a surrogate into invalid UTF-8, and a control character
                // could end the sequence early, so both become 'a'.
                if (cp < 0x20 || cp == 0x7F || (cp >= 0xD800 && cp < 0xE000)) cp = 'a';
                char bytes[4];
                payload.append(bytes, encodeUtf8(cp, bytes));
            }
        }
        const std::string number = numbers[random() % std::size(numbers)];
        session.feed(osc(number + ";" + payload, random() % 2 ? "\x07" : ST));
        const std::string title = session.text(TESSELT_DATA_TITLE);
        // Checked after each round whichever command was sent, because the session carries its
        // state through all 400. The first bad round stops the test.
        ASSERT_LE(title.size(), 1024u);
        ASSERT_TRUE(validateUtf8(title));
        ASSERT_LE(session.text(TESSELT_DATA_PWD).size(), 4096u);
        uint32_t shape = 0;
        ASSERT_EQ(tesselt_terminal_get(session.term, TESSELT_DATA_POINTER_SHAPE, &shape), 0);
        // 33 is the highest shape number in the table of recorded streams, given by "zoom-out".
        ASSERT_LE(shape, 33u);
    }

    CountingHeap heap;
    const TesseltAllocator table = heap.table();
    OscSession bounded(&table);
    bounded.feed(osc("2;kept"));
    // The peak never falls, so measuring from here leaves out what setting up the session and
    // storing "kept" cost.
    const uint64_t base = heap.peakBytes;
    const std::string chunk(64 * 1024, 'h');
    for (const char* number : {"2;", "7;", "22;"}) {
        // The sequence stays open over 32 separate feeds of 64 KiB, and only the BEL after the
        // loop ends it.
        bounded.feed(ESC + "]" + number);
        for (int i = 0; i < 32; ++i) bounded.feed(chunk);  // 2 MiB
        bounded.feed("\x07");
    }
    EXPECT_EQ(bounded.text(TESSELT_DATA_TITLE), "kept");
    // The oversized title and directory are dropped whole, not cut to their limits, so neither
    // causes a callback.
    EXPECT_EQ(bounded.events, std::vector<std::string>{"title kept"});
    // Less than a single chunk of extra memory, so holding even one of the 32 chunks in this heap
    // would fail.
    EXPECT_LT(heap.peakBytes - base, 64u * 1024);
}

}  // namespace
}  // namespace zaririrovi::testing
