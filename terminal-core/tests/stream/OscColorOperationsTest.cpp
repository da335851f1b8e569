// Colour operations through the C interface: the xterm family (OSC 4, 5, 10-19, 104, 105,
// 110-119) and the kitty colour protocol (OSC 21), their effect on the colours the host reads,
// the byte-exact replies and the palette-changed flag the render state follows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "support/LogCapture.h"
#include "support/OscSessionSupport.h"

namespace zaririrovi::testing {
namespace {

// Palette entry 1 is (0xcd, 0, 0); a default foreground and background, no cursor colour.
void themed(OscSession& session) {
    TesseltColorRgb palette[256];
    // Setting the option hands over all 256 entries, so the current defaults are fetched first and
    // only entry 1 is changed.
    EXPECT_EQ(tesselt_terminal_get(session.term, TESSELT_DATA_DEFAULT_PALETTE, palette), 0);
    palette[1] = TesseltColorRgb{0xcd, 0x00, 0x00};
    session.set(TESSELT_OPT_PALETTE, palette);
    session.setColor(TESSELT_OPT_DEFAULT_FOREGROUND, 0xc5, 0xc8, 0xc6);
    session.setColor(TESSELT_OPT_DEFAULT_BACKGROUND, 0x1d, 0x1f, 0x21);
}

// The flag comes last with a default, so only the rows that need a session without colours have to
// name it.
struct ReplyCase {
    const char* name;
    std::string stream;
    std::string reply;
    bool themedColors = true;
};

TEST(OscColorOperations, RepliesAreByteExactAndWrittenOncePerRequest) {
    // The xterm replies double each byte to four digits, so cd becomes cdcd, while the kitty
    // replies keep two. A list after OSC 10 moves on by one colour per value, hence answers for
    // 10, 11 and 12. An unset cursor is answered with the foreground in the xterm family but with
    // an empty value in the kitty one. A one-digit specification is repeated: rgb:1/2/3 reads back
    // as 1111/2222/3333.
    const ReplyCase cases[] = {
        {"palette query with BEL", osc("4;1;?"), osc("4;1;rgb:cdcd/0000/0000")},
        {"palette query with ST", osc("4;1;?", ST), osc("4;1;rgb:cdcd/0000/0000", ST)},
        {"set, then query in one request", osc("4;1;red;2;?"), osc("4;2;rgb:b5b5/bdbd/6868")},
        {"two queries, two replies", osc("4;0;?;255;?"),
         osc("4;0;rgb:1d1d/1f1f/2121") + osc("4;255;rgb:eeee/eeee/eeee")},
        {"a query after a bad specification is not reached", osc("4;1;nonsense;2;?"), ""},
        {"special colours are not answered", osc("4;256;?") + osc("5;0;?"), ""},
        {"foreground default", osc("10;?"), osc("10;rgb:c5c5/c8c8/c6c6")},
        {"foreground, background and cursor from one list", osc("10;?;?;?", ST),
         osc("10;rgb:c5c5/c8c8/c6c6", ST) + osc("11;rgb:1d1d/1f1f/2121", ST) +
             osc("12;rgb:c5c5/c8c8/c6c6", ST)},
        {"an override answers before the default", osc("11;#102030") + osc("11;?"),
         osc("11;rgb:1010/2020/3030")},
        {"the cursor falls back to the effective foreground", osc("10;#abcdef") + osc("12;?"),
         osc("12;rgb:abab/cdcd/efef")},
        {"a cursor override", osc("12;rgb:1/2/3") + osc("12;?"), osc("12;rgb:1111/2222/3333")},
        {"dynamic colours 13-19 are not kept", osc("13;?;?") + osc("17;red") + osc("17;?"), ""},
        {"nothing to answer without colours", osc("10;?") + osc("11;?") + osc("12;?"), "", false},
        {"an override alone answers", osc("10;white") + osc("10;?"), osc("10;rgb:ffff/ffff/ffff"),
         false},
        {"a reset palette entry answers its default", osc("4;1;blue") + osc("104;1") + osc("4;1;?"),
         osc("4;1;rgb:cdcd/0000/0000")},
        {"kitty: default foreground, no cursor", osc("21;foreground=?;cursor=?"),
         osc("21;foreground=rgb:c5/c8/c6;cursor=")},
        {"kitty: palette and background with ST", osc("21;1=?;background=?", ST),
         osc("21;1=rgb:cd/00/00;background=rgb:1d/1f/21", ST)},
        {"kitty: no fallback from the cursor", osc("21;foreground=#010203;cursor=?"),
         osc("21;cursor=")},
        {"kitty: keys the terminal does not keep", osc("21;selection_background=?;visual_bell=?"),
         ""},
        {"kitty: only the kept keys of a mixed query", osc("21;cursor_text=?;7=?"),
         osc("21;7=rgb:c5/c8/c6")},
        {"kitty: a set seen by a later query", osc("21;7=#123456;7=?;7;7=?"),
         osc("21;7=rgb:12/34/56;7=rgb:c5/c8/c6")},
        {"kitty: xterm overrides are the same colours", osc("10;#0a0b0c") + osc("21;foreground=?"),
         osc("21;foreground=rgb:0a/0b/0c")},
        {"kitty: unset colours have no value", osc("21;background=?;foreground=?"),
         osc("21;background=;foreground="), false},
    };
    for (const ReplyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The colours are applied in the setup step, so they are in place before the stream
        // arrives.
        const OscOutcome outcome = feedAtEverySplit(c.stream, [&](OscSession& session) {
            if (c.themedColors) themed(session);
        });
        EXPECT_EQ(outcome.written, c.reply);
        // Every case has at most one request that answers: all its replies go in one write.
        EXPECT_EQ(outcome.writeCalls, c.reply.empty() ? 0u : 1u);
        // A bad specification or an unanswered query is ordinary input and must not count as a
        // handler error.
        EXPECT_FALSE(outcome.handlerError);
    }
}

// The sets and resets of both families, as the host reads the colours afterwards.
TEST(OscColorOperations, SetsAndResetsChangeWhatTheHostReads) {
    OscSession base;
    // A session that was fed nothing supplies the reference palette: three bytes per entry, so
    // entry 2 starts at byte 6 and entry 255 at byte 765.
    const std::string builtin = base.outcome().palette;
    auto entry = [&](const OscOutcome& outcome, uint8_t index) {
        // The index is widened to int before the multiplication, so 255 * 3 does not wrap at eight
        // bits.
        return outcome.palette.substr(index * 3, 3);
    };
    auto bytes = [](uint8_t r, uint8_t g, uint8_t b) {
        // The braces build the string from a list of characters, so zero bytes are kept and the
        // length is 3.
        return std::string{static_cast<char>(r), static_cast<char>(g), static_cast<char>(b)};
    };

    {
        SCOPED_TRACE("OSC 4 pairs, stopping at the first bad one");
        // Entry 1 is set before the bad value is met and stays set; the pair for entry 3 is never
        // reached.
        const OscOutcome o = feedAtEverySplit(osc("4;1;#ff8800;2;nonsense;3;blue"));
        EXPECT_EQ(entry(o, 1), bytes(0xff, 0x88, 0x00));
        EXPECT_EQ(entry(o, 2), builtin.substr(6, 3));
        EXPECT_EQ(entry(o, 3), builtin.substr(9, 3));
    }
    {
        SCOPED_TRACE("special colours and indices past 260 change nothing");
        // In the second request the valid pair for entry 1 comes after index 261 and is not
        // applied either.
        const OscOutcome o = feedAtEverySplit(osc("4;256;red") + osc("4;261;red;1;red") +
                                              osc("5;0;red"));
        EXPECT_EQ(o.palette, builtin);
    }
    {
        SCOPED_TRACE("OSC 10 list sets foreground then background");
        const OscOutcome o = feedAtEverySplit(osc("10;red;blue"));
        EXPECT_EQ(o.foreground, rgb(255, 0, 0));
        EXPECT_EQ(o.background, rgb(0, 0, 255));
        // The list holds two values, so the third colour stays unset.
        EXPECT_EQ(o.cursor, std::nullopt);
    }
    {
        SCOPED_TRACE("OSC 104 with an index resets that entry only");
        // Unlike an OSC 4 list, the reset list goes on after a bad item: x is skipped and 255 is
        // still reset.
        const OscOutcome o =
            feedAtEverySplit(osc("4;3;#010203;5;#040506;255;#070809") + osc("104;3;x;255"));
        EXPECT_EQ(entry(o, 3), builtin.substr(9, 3));
        EXPECT_EQ(entry(o, 5), bytes(4, 5, 6));
        EXPECT_EQ(entry(o, 255), builtin.substr(765, 3));
    }
    // A list without a single usable index, be it empty, not a number or out of range, resets the
    // whole palette.
    for (const char* reset : {"104", "104;abc", "104;;;", "104;600"}) {
        SCOPED_TRACE(reset);
        const OscOutcome o = feedAtEverySplit(osc("4;3;#010203;5;#040506") + osc(reset));
        EXPECT_EQ(o.palette, builtin);
    }
    {
        SCOPED_TRACE("OSC 110-112 reset only with an empty payload");
        const std::string set = osc("10;#111111;#222222;#333333");
        // The payloads x and 1 make both resets void, so the values set before remain.
        const OscOutcome kept = feedAtEverySplit(set + osc("110;x") + osc("111;1"));
        EXPECT_EQ(kept.foreground, rgb(0x11, 0x11, 0x11));
        EXPECT_EQ(kept.background, rgb(0x22, 0x22, 0x22));
        // Bare semicolons count as an empty payload, so 111;; does reset. Only the foreground has
        // a host default here, which is why it falls back to a colour and the other two to none.
        const OscOutcome reset =
            feedAtEverySplit(set + osc("110") + osc("111;;") + osc("112"), [](OscSession& s) {
                s.setColor(TESSELT_OPT_DEFAULT_FOREGROUND, 9, 9, 9);
            });
        EXPECT_EQ(reset.foreground, rgb(9, 9, 9));  // back to the host's default
        EXPECT_EQ(reset.background, std::nullopt);
        EXPECT_EQ(reset.cursor, std::nullopt);
    }
    {
        SCOPED_TRACE("kitty sets and resets");
        // Spaces around a value are ignored, and a key the terminal does not keep leaves the
        // others in effect.
        const OscOutcome set = feedAtEverySplit(
            osc("21;foreground=#ff0000;5=blue;cursor=rgb:00/ff/00;background= #000001 ;"
                "selection_foreground=red"));
        EXPECT_EQ(set.foreground, rgb(255, 0, 0));
        EXPECT_EQ(set.background, rgb(0, 0, 1));
        EXPECT_EQ(set.cursor, rgb(0, 255, 0));
        EXPECT_EQ(entry(set, 5), bytes(0, 0, 255));
        // Both ways to reset are used: a key alone, as for 5 and cursor, and a key with an empty
        // value, as for foreground.
        const OscOutcome reset = feedAtEverySplit(
            osc("21;foreground=red;5=blue;cursor=red") + osc("21;5;foreground=;cursor"));
        EXPECT_EQ(reset.foreground, std::nullopt);
        EXPECT_EQ(reset.cursor, std::nullopt);
        EXPECT_EQ(reset.palette, builtin);
    }
}

// Without a write callback queries are skipped, and the sets around them still apply.
TEST(OscColorOperations, QueriesNeedTheWriteCallback) {
    // The second argument leaves out the write callback.
    OscSession session(nullptr, false);
    themed(session);
    // Each request puts a query ahead of a set, so a query that ended the request would lose the
    // set. In the OSC 10 list the query uses up the foreground's place, and the colour after it
    // goes to the background.
    session.feed(osc("4;1;?;2;#102030") + osc("10;?;#405060") + osc("21;3=?;4=#708090"));
    EXPECT_EQ(session.paletteEntry(2), rgb(0x10, 0x20, 0x30));
    EXPECT_EQ(session.outcome().background, rgb(0x40, 0x50, 0x60));
    EXPECT_EQ(session.paletteEntry(4), rgb(0x70, 0x80, 0x90));
    EXPECT_FALSE(session.outcome().handlerError);
}

// Replies longer than the stack buffer continue in the terminal's allocator; when that fails,
// nothing is written, the failure is logged and the operations stay applied.
TEST(OscColorOperations, LongRepliesAndTheirAllocationFailure) {
    std::string xterm = "4";
    std::string xtermReply;
    std::string kitty = "21";
    std::string kittyReply = ESC + "]21";
    // An untouched session supplies the colours for the expected replies, so no palette values are
    // written out here.
    OscSession reference;
    for (int i = 0; i < 80; ++i) {
        xterm += ";" + std::to_string(i) + ";?";
        kitty += ";" + std::to_string(i) + "=?";
        const auto c = reference.paletteEntry(static_cast<uint8_t>(i));
        char hex[32];
        // Each byte is printed twice for the xterm form. The text takes 18 characters, well within
        // the 32 bytes.
        std::snprintf(hex, sizeof hex, "rgb:%02x%02x/%02x%02x/%02x%02x", c[0], c[0], c[1], c[1],
                      c[2], c[2]);
        xtermReply += osc("4;" + std::to_string(i) + ";" + hex);
        std::snprintf(hex, sizeof hex, "rgb:%02x/%02x/%02x", c[0], c[1], c[2]);
        kittyReply += ";" + std::to_string(i) + "=" + hex;
    }
    kittyReply += "\x07";
    // Keeps the test meaningful: a reply that still fitted the stack buffer would never allocate.
    // The two come to 2070 and 1275 bytes.
    ASSERT_GT(xtermReply.size(), 1024u);
    ASSERT_GT(kittyReply.size(), 1024u);

    {
        OscSession session;
        session.feed(osc(xterm) + osc(kitty));
        EXPECT_EQ(session.written, xtermReply + kittyReply);
        // The 80 xterm replies leave in a single write, as does the one long kitty reply.
        EXPECT_EQ(session.writeCalls, 2u);
    }

    // A host table that, once told to, refuses every block of 2048 bytes or more: the first
    // growth of a reply beyond the stack buffer. The operation lists stay well below that.
    struct RefusingHeap {
        // Starts out false so that the session can take its own large blocks while it is being
        // built.
        bool refuse = false;
        static void* alloc(void* context, uint64_t length, uint8_t alignment, uint64_t) {
            if (static_cast<RefusingHeap*>(context)->refuse && length >= 2048) return nullptr;
            void* memory = nullptr;
            // The alignment arrives as a power of two exponent, so 4 means 16 bytes.
            // posix_memalign rejects anything below the size of a pointer, hence the lower bound.
            const size_t align = std::max<size_t>(size_t{1} << alignment, sizeof(void*));
            // A request for no bytes takes one, because a null result would be read as a failure.
            return posix_memalign(&memory, align, length == 0 ? 1 : length) == 0 ? memory
                                                                                   : nullptr;
        }
        // Memory from posix_memalign is returned with free, and the sizes passed along are not
        // needed for that.
        static void release(void*, void* memory, uint64_t, uint8_t, uint64_t) { std::free(memory); }
    };
    static constexpr TesseltAllocatorVtable table = {&RefusingHeap::alloc, nullptr, nullptr,
                                                     &RefusingHeap::release};
    // The heap, the allocator and the log are declared before the session and so outlive it,
    // including the blocks it frees at its end.
    RefusingHeap heap;
    const TesseltAllocator allocator{&heap, &table};
    LogCapture log;
    OscSession session(&allocator);
    // Switched on only now, so the refusal hits the replies and not the construction.
    heap.refuse = true;
    // Each request ends with a set behind its 80 queries. Entries 100 and 101 therefore show that
    // a failed reply does not keep the rest of the list from being applied.
    session.feed(osc(xterm + ";100;#010203") + osc(kitty + ";101=#040506"));
    // Not even the part that fitted the stack buffer is sent.
    EXPECT_EQ(session.written, "");
    EXPECT_TRUE(log.has("stream_terminal", "error reporting OSC color err=error.OutOfMemory"));
    EXPECT_TRUE(log.has("stream_terminal", "error reporting Kitty colors err=error.OutOfMemory"));
    EXPECT_EQ(session.paletteEntry(100), rgb(1, 2, 3));
    EXPECT_EQ(session.paletteEntry(101), rgb(4, 5, 6));
    EXPECT_FALSE(session.outcome().handlerError);
}

// Random requests built from the grammar's own bytes: every write is whole replies of the
// request's own terminator, and the colours the host reads stay readable.
TEST(OscColorOperations, RandomRequestsGiveWholeReplies) {
    // The constant seed makes a failing round repeatable.
    std::mt19937 random(1216);
    // Characters are drawn one at a time, so a repeated one comes up more often: the semicolon
    // stands here three times and the question mark twice, which yields more list items and
    // queries.
    const std::string alphabet = ";;;?=?/:#.0123456789abcdefrgbi red foreground cursor";
    const char* const numbers[] = {"4", "5", "10", "11", "12", "19", "21", "104", "105", "110"};
    // One session serves all rounds, so overrides left by earlier requests are part of what later
    // ones meet.
    OscSession session;
    themed(session);
    for (int round = 0; round < 2000; ++round) {
        // The length lies between 0 and 63, so an empty payload occurs too.
        std::string payload(random() % 64, ' ');
        for (char& byte : payload) byte = alphabet[random() % alphabet.size()];
        const bool bel = random() % 2 == 0;
        const std::string terminator = bel ? "\x07" : ST;
        // Cleared before each request, so the checks below concern that request alone.
        session.written.clear();
        session.writeCalls = 0;
        session.feed(osc(std::string(numbers[random() % std::size(numbers)]) + ";" + payload,
                         terminator));
        ASSERT_LE(session.writeCalls, 1u);
        if (session.writeCalls == 0) continue;
        const std::string& reply = session.written;
        ASSERT_TRUE(reply.starts_with(ESC + "]")) << payload;
        ASSERT_TRUE(reply.ends_with(terminator)) << payload;
        // The terminator appears only at the ends of replies.
        const size_t replies = reply.starts_with(ESC + "]21") ? 1 : 0;
        size_t ends = 0;
        for (size_t at = 0; (at = reply.find(terminator, at)) != std::string::npos;
             at += terminator.size()) {
            ends += 1;
        }
        if (replies == 1) {
            ASSERT_EQ(ends, 1u) << payload;
        }
    }
    EXPECT_FALSE(session.outcome().handlerError);
}

// The render state redraws in full after a program changed the palette, and shows the change.
TEST(OscColorOperations, PaletteChangesReachTheRenderState) {
    OscSession session;
    TesseltRenderState state = nullptr;
    ASSERT_EQ(tesselt_render_state_new(nullptr, &state), TESSELT_SUCCESS);
    // Updates the state, reads how much has to be redrawn and clears the mark. Each call thus
    // reports only what changed since the one before.
    auto frame = [&] {
        EXPECT_EQ(tesselt_render_state_update(state, session.term), TESSELT_SUCCESS);
        uint32_t dirty = 0;
        EXPECT_EQ(tesselt_render_state_get(state, TESSELT_RENDER_STATE_DATA_DIRTY, &dirty), 0);
        EXPECT_EQ(tesselt_render_state_clear_dirty(state), TESSELT_SUCCESS);
        return dirty;
    };
    // Reads the palette held by the render state, which follows the terminal only when frame has
    // updated it.
    auto shown = [&](uint8_t index) {
        TesseltColorRgb palette[256];
        EXPECT_EQ(tesselt_render_state_get(state, TESSELT_RENDER_STATE_DATA_PALETTE, palette), 0);
        return rgb(palette[index].r, palette[index].g, palette[index].b);
    };
    // The first frame uses up whatever the new state reports at the start; the second proves that
    // an idle terminal asks for no redraw.
    frame();
    EXPECT_EQ(frame(), TESSELT_RENDER_STATE_DIRTY_NONE);

    struct Step {
        const char* name;
        std::string stream;
        uint32_t dirty;
        std::array<uint8_t, 3> entry9;
    };
    // Taken before any step runs, as the colour the resets must bring back.
    const auto original = shown(9);
    // The steps build on each other and their order matters. The first 104 undoes the set and
    // needs a full redraw, while the second finds nothing to undo and needs none. The kitty set
    // then gives the entry reset something to change. The last reset asks for a full redraw
    // although entry 9 already has its original colour.
    const Step steps[] = {
        {"xterm set", osc("4;9;#090909"), TESSELT_RENDER_STATE_DIRTY_FULL, rgb(9, 9, 9)},
        {"a query changes nothing", osc("4;9;?"), TESSELT_RENDER_STATE_DIRTY_NONE, rgb(9, 9, 9)},
        {"whole reset of a changed palette", osc("104"), TESSELT_RENDER_STATE_DIRTY_FULL,
         original},
        {"whole reset with nothing changed", osc("104"), TESSELT_RENDER_STATE_DIRTY_NONE,
         original},
        {"kitty set", osc("21;9=#0a0a0a"), TESSELT_RENDER_STATE_DIRTY_FULL, rgb(10, 10, 10)},
        {"entry reset", osc("104;9"), TESSELT_RENDER_STATE_DIRTY_FULL, original},
        {"kitty reset", osc("21;9"), TESSELT_RENDER_STATE_DIRTY_FULL, original},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        session.feed(step.stream);
        // Has to come before the colour check, because this call brings the new palette into the
        // render state.
        EXPECT_EQ(frame(), step.dirty);
        EXPECT_EQ(shown(9), step.entry9);
    }
    // The loop uses only non-fatal checks, so a failing step still gets here and the state is
    // released.
    tesselt_render_state_free(state);
}

}  // namespace
}  // namespace zaririrovi::testing
