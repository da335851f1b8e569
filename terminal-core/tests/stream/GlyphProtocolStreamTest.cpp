// The glyph-registration protocol end to end: APC strings through tesselt_terminal_vt_write,
// replies through the write callback, failures through the log.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/GlyphTestSupport.h"
#include "support/ApcTestSupport.h"
#include "support/LogCapture.h"

namespace zaririrovi {
namespace {

using testing::ApcTerminal;
using testing::base64;
using testing::GlyfBytes;

// The outline has four points, which later tests use to recognise it in the registry.
const std::string squarePayload = base64(GlyfBytes::square(500).bytes);

std::string reply(std::string_view body) { return "\x1b_25a1;" + std::string(body) + "\x1b\\"; }

// The protocol has to be switched on before a command is sent, since commands are ignored as a
// whole while it is off; the constructor does this for each test.
class GlyphProtocolStreamTest : public ::testing::Test {
protected:
    GlyphProtocolStreamTest() { t.setBool(TESSELT_OPT_GLYPH_REGISTRATION, true); }

    // Taking the replies empties the queue, so a result belongs to this one command and an empty
    // string means that nothing was answered.
    std::string send(std::string_view command) {
        t.apc("25a1;" + std::string(command));
        return t.takeReplies();
    }
    // The extra options are inserted between the codepoint and the payload, so a non-empty value
    // must begin with its own semicolon.
    std::string registerCp(std::string_view cp, std::string_view extra = "") {
        return send("r;cp=" + std::string(cp) + std::string(extra) + ";" + squarePayload);
    }

    ApcTerminal t;
};

// The steps share one terminal and depend on their order: e000 is unknown, then registered and
// reported as glossary, then unknown again after the clear. Moving a step can change the answers
// of later ones.
TEST_F(GlyphProtocolStreamTest, VerbsAnswerExactly) {
    struct Step {
        std::string command;
        std::string answer;  // empty: nothing written
    };
    // With reply=0 nothing is answered, with reply=2 just failures are, and the values 7 and 11
    // behave as if the option were absent. Codepoints may have a sign and inner underscores, so
    // +e_004 is e004, but a leading or trailing underscore is malformed and reported as cp=0. The
    // two rows with payloads for cp=41 show the order of checks: a bad payload is reported before
    // a codepoint outside the allowed range.
    const Step steps[] = {
        {"s", reply("s;fmt=glyf")},
        {"s;", reply("s;fmt=glyf")},
        {"q;cp=e000", reply("q;cp=e000;status=")},
        {"r;cp=e000;" + squarePayload, reply("r;cp=e000;status=0")},
        {"q;cp=E000", reply("q;cp=e000;status=glossary")},
        {"q;cp=41", reply("q;cp=41;status=")},
        {"q;", ""},
        {"q;cp=xyz", ""},
        {"c;cp=e000", reply("c;status=0")},
        {"q;cp=e000", reply("q;cp=e000;status=")},
        {"c;cp=e000", reply("c;status=0")},
        {"c;cp=41", reply("c;status=1;reason=out_of_namespace")},
        {"c;cp=", reply("c;status=1;reason=malformed_payload")},
        {"c", reply("c;status=0")},
        {"r;reply=1;" + squarePayload, reply("r;cp=0;status=1;reason=malformed_payload")},
        {"r;reply=0;" + squarePayload, ""},
        {"r;cp=e001;reply=2;" + squarePayload, ""},
        {"r;cp=e001;reply=2;upm=0;" + squarePayload, reply("r;cp=e001;status=1;reason=malformed_payload")},
        {"r;cp=e002;reply=7;" + squarePayload, reply("r;cp=e002;status=0")},
        {"r;cp=e003;reply=11;" + squarePayload, reply("r;cp=e003;status=0")},
        {"r;cp=+e_004;" + squarePayload, reply("r;cp=e004;status=0")},
        {"r;cp=-0;" + squarePayload, reply("r;cp=0;status=1;reason=out_of_namespace")},
        {"r;cp=_e000;" + squarePayload, reply("r;cp=0;status=1;reason=malformed_payload")},
        {"r;cp=e000_;" + squarePayload, reply("r;cp=0;status=1;reason=malformed_payload")},
        {"r;cp=200000;" + squarePayload, reply("r;cp=0;status=1;reason=malformed_payload")},
        {"r;cp=41;" + squarePayload, reply("r;cp=41;status=1;reason=out_of_namespace")},
        {"r;cp=41;AAAA", reply("r;cp=41;status=1;reason=malformed_payload")},
        {"r;cp=e005;fmt=colrv1;" + squarePayload, reply("r;cp=e005;status=1;reason=malformed_payload")},
        {"r;cp=e005;fmt=svg;" + squarePayload, reply("r;cp=e005;status=1;reason=malformed_payload")},
        {"r;cp=e005;align=center;" + squarePayload, reply("r;cp=e005;status=1;reason=malformed_payload")},
        {"r;cp=e005;align=end,baseline;" + squarePayload, reply("r;cp=e005;status=0")},
        {"r;cp=e005;align=start,start,;" + squarePayload, reply("r;cp=e005;status=1;reason=malformed_payload")},
        {"r;cp=e005;pad=0.5,0,0.5,0;" + squarePayload, reply("r;cp=e005;status=0")},
        {"r;cp=e005;pad=0,0,0;" + squarePayload, reply("r;cp=e005;status=1;reason=malformed_payload")},
        {"r;cp=e005;pad=0,0,0,0,;" + squarePayload, reply("r;cp=e005;status=1;reason=malformed_payload")},
        {"r;cp=e005;pad=1.5,0,0,0;" + squarePayload, reply("r;cp=e005;status=1;reason=malformed_payload")},
        {"r;cp=e005;pad=.5,1.,-0,0.25;" + squarePayload, reply("r;cp=e005;status=0")},
        {"r;cp=e005;width=3;" + squarePayload, reply("r;cp=e005;status=1;reason=malformed_payload")},
        {"r;cp=e005;size=cover;width=2;" + squarePayload, reply("r;cp=e005;status=0")},
        {"r;cp=e005;size=huge;" + squarePayload, reply("r;cp=e005;status=1;reason=malformed_payload")},
        {"r;cp=e006;" + base64(GlyfBytes().i16(-1).bytes + std::string(8, '\0')),
         reply("r;cp=e006;status=1;reason=composite_unsupported")},
        {"r;cp=e006;" + base64(GlyfBytes().header(0).u16(4).bytes),
         reply("r;cp=e006;status=1;reason=hinting_unsupported")},
        {"r;cp=e006;" + squarePayload.substr(1), reply("r;cp=e006;status=1;reason=malformed_payload")},
        {"r;cp=e006;" + squarePayload + "=", reply("r;cp=e006;status=1;reason=malformed_payload")},
    };
    for (const Step& step : steps) {
        // Payloads make some commands very long, so the trace keeps the first 60 characters,
        // enough to tell which step failed.
        SCOPED_TRACE(step.command.substr(0, 60));
        EXPECT_EQ(send(step.command), step.answer);
    }
}

TEST_F(GlyphProtocolStreamTest, RegistrationMetricsAndPadding) {
    ASSERT_EQ(registerCp("e010", ";upm=2048;pad=0.5,0,0.5,0"), reply("r;cp=e010;status=0"));
    const RegisteredGlyph* glyph = t.core().glyphs.get(0xE010);
    ASSERT_NE(glyph, nullptr);
    EXPECT_EQ(glyph->upm, 2048u);
    // Neither the advance width nor the line height was given in the command, and both take the
    // value of upm.
    EXPECT_EQ(glyph->advanceWidth, 2048u);
    EXPECT_EQ(glyph->lineHeight, 2048u);
    for (double p : glyph->pad) EXPECT_EQ(p, 0.0);  // p1 + p3 >= 1 resets all four
    EXPECT_EQ(glyph->outline.pointCount, 4u);
}

TEST_F(GlyphProtocolStreamTest, PayloadSizeLimits) {
    // 87,384 characters without padding decode to 65,538 bytes; 87,380 to 65,535.
    EXPECT_EQ(send("r;cp=e000;" + std::string(87384, 'A')),
              reply("r;cp=e000;status=1;reason=payload_too_large"));
    // Passes the size step; the zero bytes are an empty glyph, so it is stored.
    EXPECT_EQ(send("r;cp=e000;" + std::string(87380, 'A')), reply("r;cp=e000;status=0"));
    // 87,381 is 4 x 21,845 + 1, and base64 text cannot have a single character left over, so this
    // fails as malformed and not as too large.
    EXPECT_EQ(send("r;cp=e000;" + std::string(87381, 'A')),
              reply("r;cp=e000;status=1;reason=malformed_payload"));
}

// These commands fail before a verb's fields are read, so there is no answer to build and the log
// is the one trace. A bad field inside a well-framed command is answered instead.
TEST_F(GlyphProtocolStreamTest, FramingFailuresAreLoggedAndUnanswered) {
    testing::LogCapture log;
    for (std::string_view command : {"x;", "r;cp=e000", "", "ab"}) {
        SCOPED_TRACE(std::string(command));
        // Cleared for each command, as otherwise a line logged by an earlier one would satisfy the
        // check.
        log.clear();
        EXPECT_EQ(send(command), "");
        EXPECT_TRUE(log.has("terminal_apc", "glyph protocol error: error.InvalidFormat"))
            << ::testing::PrintToString(log.lines);
    }
    // Over the glyph payload limit: logged as OutOfMemory, the rest ignored.
    t.setU64(TESSELT_OPT_APC_PAYLOAD_LIMITS, 16);
    log.clear();
    EXPECT_EQ(send("r;cp=e000;" + squarePayload), "");
    EXPECT_TRUE(log.has("terminal_apc", "glyph protocol error: error.OutOfMemory"));
    // A short command still fits under the limit of 16, which shows that the failure ended with
    // its own string.
    EXPECT_EQ(send("s"), reply("s;fmt=glyf"));
    // A null value restores the default limits, so the registration on the next line, which is
    // longer than 16 bytes, is accepted again.
    EXPECT_EQ(tesselt_terminal_set(t.term, TESSELT_OPT_APC_PAYLOAD_LIMITS, nullptr), TESSELT_SUCCESS);
    EXPECT_EQ(registerCp("e000"), reply("r;cp=e000;status=0"));
    // Option 21 changes the kitty limit only.
    t.setU64(TESSELT_OPT_KITTY_PAYLOAD_LIMIT, 4);
    EXPECT_EQ(registerCp("e001"), reply("r;cp=e001;status=0"));
}

TEST_F(GlyphProtocolStreamTest, CancelledAndSwitchedOff) {
    // CAN cancels: nothing runs, nothing is answered.
    t.write("\x1b_25a1;r;cp=e000;" + squarePayload + "\x18");
    EXPECT_EQ(t.takeReplies(), "");
    // The registry is checked directly because the missing reply alone would not show that nothing
    // was stored.
    EXPECT_FALSE(t.core().glyphs.contains(0xE000));
    t.write("\x1b_25a1;s\x1a");
    EXPECT_EQ(t.takeReplies(), "");

    ASSERT_EQ(registerCp("e000"), reply("r;cp=e000;status=0"));
    t.setBool(TESSELT_OPT_GLYPH_REGISTRATION, true);  // on again: entries kept
    EXPECT_TRUE(t.core().glyphs.contains(0xE000));
    t.setBool(TESSELT_OPT_GLYPH_REGISTRATION, false);
    EXPECT_EQ(send("s"), "");  // off: ignored as a whole
    t.setBool(TESSELT_OPT_GLYPH_REGISTRATION, true);
    // The empty status shows that switching the option off discarded the registrations; switching
    // it on again does not bring them back.
    EXPECT_EQ(send("q;cp=e000"), reply("q;cp=e000;status="));

    ASSERT_EQ(registerCp("e000"), reply("r;cp=e000;status=0"));
    // The literal is split because c is a hex digit, and "\x1bc" would be read as one longer
    // escape instead of ESC followed by c.
    t.write("\x1b" "c");  // full reset
    EXPECT_EQ(t.core().glyphs.size(), 0u);
}

TEST_F(GlyphProtocolStreamTest, RegistrationsAndClearsAskForAFullRedraw) {
    TesseltRenderState state = nullptr;
    ASSERT_EQ(tesselt_render_state_new(nullptr, &state), TESSELT_SUCCESS);
    // The first update and clear absorb changes left by earlier commands, so the flag read after
    // the second update comes from this command alone. A failing ASSERT inside a lambda leaves
    // just the lambda, so the state is still freed at the end of the test.
    const auto dirtyAfter = [&](std::string_view command) {
        ASSERT_EQ(tesselt_render_state_update(state, t.term), TESSELT_SUCCESS);
        ASSERT_EQ(tesselt_render_state_clear_dirty(state), TESSELT_SUCCESS);
        send(command);
        ASSERT_EQ(tesselt_render_state_update(state, t.term), TESSELT_SUCCESS);
        TesseltRenderStateDirty dirty = 0;
        ASSERT_EQ(tesselt_render_state_get(state, TESSELT_RENDER_STATE_DATA_DIRTY, &dirty),
                  TESSELT_SUCCESS);
        EXPECT_EQ(dirty, command[0] == 'r' || command[0] == 'c' ? TESSELT_RENDER_STATE_DIRTY_FULL
                                                                : TESSELT_RENDER_STATE_DIRTY_NONE)
            << command;
    };
    dirtyAfter("r;cp=41;AAAA");  // a failing registration too
    // Nothing is registered under e000 at this point, so a clear asks for the redraw even when it
    // removes no glyph.
    dirtyAfter("c;cp=e000");
    dirtyAfter("q;cp=e000");
    dirtyAfter("s");
    tesselt_render_state_free(state);
}

TEST(GlyphRegistryTest, OrderReplacementAndEviction) {
    GlyphRegistry registry;
    Allocator& a = heapAllocator();
    // Each glyph carries an allocated array, so replacement, eviction, removal and clearing all
    // have memory to release. The registry is cleared with the same allocator before it is reused
    // and before it goes out of scope.
    const auto glyph = [&] {
        RegisteredGlyph g;
        g.outline.contourEnds = a.allocateArray<uint16_t>(1);
        g.outline.contourCount = 1;
        return g;
    };
    ASSERT_TRUE(registry.put(a, 0xE000, glyph()));
    ASSERT_TRUE(registry.put(a, 0xE001, glyph()));
    ASSERT_TRUE(registry.put(a, 0xE000, glyph()));
    ASSERT_EQ(registry.size(), 2u);
    // Registering E000 again moved it to the newest end, so the order went from E000, E001 to
    // E001, E000 without growing.
    EXPECT_EQ(registry.codepointAt(0), 0xE001u);
    EXPECT_EQ(registry.codepointAt(1), 0xE000u);
    registry.clear(a);

    for (uint32_t i = 0; i < GlyphRegistry::maxGlyphs; ++i) {
        ASSERT_TRUE(registry.put(a, 0xF0000 + i, glyph()));
    }
    // The replaced entry moves to the end, but F0000 stays the oldest and is the one dropped by
    // the next new codepoint.
    ASSERT_TRUE(registry.put(a, 0xF0000 + 5, glyph()));  // a re-registration evicts nothing
    EXPECT_EQ(registry.size(), GlyphRegistry::maxGlyphs);
    EXPECT_TRUE(registry.contains(0xF0000));
    ASSERT_TRUE(registry.put(a, 0xE000, glyph()));  // the 1,025th codepoint drops the oldest
    EXPECT_EQ(registry.size(), GlyphRegistry::maxGlyphs);
    EXPECT_FALSE(registry.contains(0xF0000));
    EXPECT_EQ(registry.codepointAt(0), 0xF0001u);
    registry.remove(a, 0xF0002);
    // Removal closes the gap: F0001, F0002, F0003 becomes F0001, F0003, so index 1 now holds
    // F0003.
    EXPECT_EQ(registry.codepointAt(1), 0xF0003u);
    registry.clear(a);
}

TEST_F(GlyphProtocolStreamTest, FailedRegistrationKeepsTheEarlierGlyph) {
    ASSERT_EQ(registerCp("e000"), reply("r;cp=e000;status=0"));
    EXPECT_EQ(send("r;cp=e000;AAAA"), reply("r;cp=e000;status=1;reason=malformed_payload"));
    // The payload is decoded and checked before the old entry is touched, so the four points of
    // the square are still there.
    EXPECT_EQ(t.core().glyphs.get(0xE000)->outline.pointCount, 4u);
    // After 1,024 newer registrations the first is gone from the answers too.
    for (uint32_t i = 0; i < GlyphRegistry::maxGlyphs; ++i) {
        // The largest value has five hex digits, which fits the buffer together with the
        // terminating NUL.
        char cp[8];
        std::snprintf(cp, sizeof cp, "%x", 0xF0000 + i);
        ASSERT_EQ(registerCp(cp), reply("r;cp=" + std::string(cp) + ";status=0"));
    }
    // The first 1,023 new glyphs fit beside e000; the last one exceeds the capacity and pushes it
    // out as the oldest.
    EXPECT_EQ(send("q;cp=e000"), reply("q;cp=e000;status="));
}

}  // namespace
}  // namespace zaririrovi
